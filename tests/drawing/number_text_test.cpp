// Numbers read from user-edited texts: time texts, leading integers and decimals.
#include <gtest/gtest.h>

#include "drawing/number_text.h"

#include <string>
#include <string_view>

#include "platform/mfc/mfc_string.h"

namespace {

// Written times read back as the same times, negative ones included (the sign once, before
// the seconds), right-aligned as the Change List lines them up.
TEST(NumberText, TimeTextWritesWhatParseTimeTextReads) {
    struct Case {
        std::int32_t ms;
        int width;
        const char* text;
    } cases[] = {
        {0, 0, "0.000"},
        {7, 0, "0.007"},
        {12500, 0, "12.500"},
        {-1500, 0, "-1.500"},
        {-250, 0, "-0.250"},
        {2147483647, 0, "2147483.647"},
        {-2147483647 - 1, 0, "-2147483.648"},
        {1500, 3, "  1.500"},
        {-1500, 3, " -1.500"},
        {123456, 3, "123.456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeText(c.ms, c.width), c.text) << c.ms;
        EXPECT_EQ(ParseTimeText(TimeText(c.ms, c.width)), c.ms) << c.ms;
    }
}

TEST(NumberText, TimeTexts) {
    struct Case {
        const char* text;
        std::int32_t ms;
        bool fits;
    } cases[] = {
        {"12.5", 12500, true},
        {"12.50", 12500, true},
        {"12.005", 12005, true},
        {"7", 7000, true},
        {"3,25", 3250, true},
        {".5", 500, true},
        {"2.5", 2500, true},
        {"2.05", 2050, true},
        {"2.", 2000, true},
        {"0.000", 0, true},
        {"", 0, true},
        {"abc", 0, true},
        // The fraction's first three digits count; later ones are not added on.
        {"1.2345", 1234, true},
        // Only digits right after the separator are the fraction.
        {"1. 5", 1000, true},
        {"1.-5", 1000, true},
        // The sign belongs to the whole value.
        {"-1.5", -1500, true},
        {"  12.5   Seg.6 ...", 12500, true},
        {"2147483.647", 2147483647, true},
        {"2147483.648", 2147483647, false},
        {"99999999999999999999.5", 2147483647, false},
        {"-2147483.648", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        std::int32_t ms = -7;
        EXPECT_EQ(ParseTimeTextChecked(c.text, &ms), c.fits) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text;
        EXPECT_EQ(ParseTimeText(c.text), c.ms) << c.text;
    }
}

TEST(NumberText, LeadingNumbers) {
    EXPECT_EQ(LeadingInteger("  -17 of 230"), -17);
    EXPECT_EQ(LeadingInteger("17  of  230"), 17);
    EXPECT_EQ(LeadingInteger("x17"), 0);
    EXPECT_EQ(LeadingInteger("99999999999"), 2147483647);
    EXPECT_EQ(LeadingInteger("-99999999999"), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(LeadingDecimal("0.75 in"), 0.75);
    EXPECT_DOUBLE_EQ(LeadingDecimal("-.5mm"), -0.5);
    EXPECT_DOUBLE_EQ(LeadingDecimal("Width*0.5"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingDecimal("inf"), 0.0);
    std::int32_t v = 0;
    EXPECT_TRUE(ParseWholeInteger("-42", &v));
    EXPECT_EQ(v, -42);
    EXPECT_FALSE(ParseWholeInteger("4x", &v));
    EXPECT_FALSE(ParseWholeInteger("-", &v));
    EXPECT_FALSE(ParseWholeInteger("2147483648", &v));
    EXPECT_TRUE(ParseWholeInteger("-2147483648", &v));
}

// Numbers in the drawing's data fields: LAN, bridge and port numbers, port priorities.
TEST(NumberText, LeadingHex) {
    struct Case {
        const char* text;
        int64_t value;
        bool found;
    };
    const Case cases[] = {
        {"ff", 255, true},      {"  1ff", 511, true},
        {"A", 10, true},        {"-5", -5, true},
        {"", 0, false},         {"xyz", 0, false},
        {"12 ab", 0x12, true},  {"fffffffffff", 0x7FFFFFFF, true},
        {" \t-ff", -255, true}, {"+", 0, false},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(LeadingHex(c.text, &found), c.value) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

// A data field or name read in the wide form it arrives in gives the number its text in the
// ANSI code page gives: characters beyond ASCII (a non-breaking space, an accented letter, a
// full-width digit, a surrogate pair, a code page character) end a number or stand before none.
TEST(NumberText, WideTextsReadAsTheirAnsiText) {
    const std::u16string_view texts[] = {
        u"ff",          u" \t-1ff",     u"1\u00e9",  u"\u00a05", u"\uff11",
        u"2\U0001F600", u"\U0001F6003", u"a\u20acb", u"",        u"-",
        u"12 ab",       u"fffffffffff", u"\u00b2",   u"+\u0660",
    };
    for (const std::u16string_view text : texts) {
        const std::string ansi = CString::FromWide(text).Str();
        bool wideFound = false;
        bool ansiFound = false;
        EXPECT_EQ(LeadingHex(text, &wideFound), LeadingHex(ansi, &ansiFound)) << ansi;
        EXPECT_EQ(wideFound, ansiFound) << ansi;
    }
    const std::u16string_view names[] = {u"PortNumb3", u"PortNumb12x",     u"PortNumb\u0663",
                                         u"PortNumb",  u"PortNumb7\u00e9", u"Port"};
    for (const std::u16string_view name : names) {
        const std::string ansi = CString::FromWide(name).Str();
        EXPECT_EQ(DigitsAfter(name, 8), DigitsAfter(ansi, 8)) << ansi;
    }
    EXPECT_EQ(LeadingHex(u"1f\u00e9"), 0x1f);
    EXPECT_EQ(DigitsAfter(u"Connections.X10", 13), 10);
}

TEST(NumberText, DigitsAfterAPrefixAndHexText) {
    EXPECT_EQ(DigitsAfter("Connections.X10", 13), 10);
    EXPECT_EQ(DigitsAfter("PortNumb3x", 8), 3);
    EXPECT_EQ(DigitsAfter("PortNumb", 8), -1);
    EXPECT_EQ(DigitsAfter("PortNumb 3", 8), -1);
    EXPECT_EQ(DigitsAfter("Port", 8), -1);
    EXPECT_EQ(HexText(0), "0");
    EXPECT_EQ(HexText(0x1ab), "1ab");
    EXPECT_EQ(HexText(16), "10");
    EXPECT_EQ(HexText(0xFFFFFFFFu), "ffffffff");
}

// A segment shows its name after the last ".", or the whole name when it has none.
TEST(NumberText, SegmentNumberTexts) {
    const struct {
        std::string_view name;
        std::string_view text;
    } kCases[] = {
        {"Seg.7", "7"}, {"Seg.12.3", "3"}, {"Seg", "Seg"}, {"Seg.", ""}, {"", ""}, {".5", "5"},
    };
    for (const auto& c : kCases) EXPECT_EQ(SegmentNumberText(c.name), c.text) << c.name;
}

}  // namespace
