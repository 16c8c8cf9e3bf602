/*
 * Pins down the prefix tests that the shared names are matched with, one on CString bytes and one
 * on a BSTR that is first converted to the ANSI code page. Both run tables of text, expected
 * prefix and wanted answer, and the two agree that an empty prefix matches whatever the text is,
 * even empty or absent.
 */
#include "shared/prefix.h"

#include <gtest/gtest.h>

#include "shared/names.h"

namespace {

TEST(Prefix, StartsWithComparesTheExpectedBytes) {
    struct Case {
        const char* name;
        // A reference, so rows point at the shared constants instead of copying them.
        const CString& expected;
        bool want;
    };
    const CString none;
    const Case cases[] = {
        {"Bridge.12", names::Bridge, true},
        {"Bridge", names::Bridge, true},
        {"bridge.12", names::Bridge, false},  // case-sensitive
        {"Brid", names::Bridge, false},       // shorter than the constant
        {"", names::Bridge, false},
        {" Bridge", names::Bridge, false},  // no trimming
        {"Hublet.3", names::Hub, true},     // a longer constant's names match the shorter
        {"Hublet.3", names::Hublet, true},
        {"Hub.3", names::Hublet, false},
        {"InterestingTimeStab", names::InterestingTime, true},
        {"anything", none, true},
        {"", none, true},
        {"", names::EmptyText, true},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ does not stop the test, so the remaining rows still run; the streamed pair
        // identifies the failing one.
        EXPECT_EQ(StartsWith(CString(c.name), c.expected), c.want) << c.name << " / " << c.expected;
    }
}

TEST(Prefix, StartsWithHandlesBytesAboveAscii) {
    EXPECT_TRUE(StartsWith(CString("\x91q\x92 x"), CString("\x91q\x92")));
    // Equal lengths that differ only in the first byte, 0x91 against 0x92, so high bytes must not
    // be treated as alike.
    EXPECT_FALSE(StartsWith(CString("\x91q"), CString("\x92q")));
}

TEST(Prefix, BstrStartsWithConvertsToTheAnsiCodePage) {
    struct Case {
        VBstr text;
        // Binding a temporary such as CString("?Seg") is fine here: brace initialization of the
        // aggregate extends its life to that of the array.
        const CString& expected;
        bool want;
    };
    const CString none;
    const CString quoted(
        "\x91"
        "Seg");
    // Positions count converted bytes, not UTF-16 units: U+1F600 followed by "Seg" is five units
    // but four bytes, so 'S' moves from index 2 to index 1.
    const Case cases[] = {
        {VBstr(u"Seg.4"), names::Seg, true},
        {VBstr(u"Seg"), names::Seg, true},  // only the expected name
        {VBstr(u"Se"), names::Seg, false},
        {VBstr(u"seg.4"), names::Seg, false},
        {VBstr(), names::Seg, false},  // absent text
        {VBstr(), none, true},
        {VBstr(u""), none, true},
        {VBstr(u"x"), none, true},
        {VBstr(u"\u2018Seg.1"), quoted, true},  // U+2018 is the byte 0x91
        {VBstr(u"\u4E2DSeg"), names::Seg, false},
        {VBstr(u"\u4E2DSeg"), CString("?Seg"), true},      // a character the code page lacks is '?'
        {VBstr(u"\U0001F600Seg"), CString("?Seg"), true},  // a surrogate pair is one '?'
        {VBstr(u"\U0001F600Seg"), CString("??Seg"), false},
        {VBstr(u"Seg\u4E2D"), names::Seg, true},  // beyond the expected name: not looked at
        {VBstr(u"Se\u00e9"), CString("Se\xe9"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(BstrStartsWith(c.text, c.expected), c.want) << c.expected;
}

}  // namespace
