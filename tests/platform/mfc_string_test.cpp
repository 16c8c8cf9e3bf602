/*
 * CString is checked through its results: building, comparing, cutting, searching, editing,
 * formatting and converting to wide text. Positions and counts outside the text are given on
 * purpose, because the class clamps or ignores them and does not fail. The larger groups are
 * tables of result and expected text, compared in one loop, so a new case is one more row.
 */
#include "platform/mfc/mfc_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(MfcString, BasicsAndComparisons) {
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetLength(), 0);
    CString s("Bridge.12");
    EXPECT_EQ(s.GetLength(), 9);
    EXPECT_TRUE(s == "Bridge.12");
    EXPECT_TRUE("Bridge.12" == s);
    EXPECT_TRUE(s != CString("bridge.12"));  // case-sensitive
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CString('-', 3), "---");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(s.GetAt(0), 'B');
    // The position equal to the length reads as the terminator, and a position before the start
    // also gives NUL.
    EXPECT_EQ(s.GetAt(9), '\0');
    EXPECT_EQ(s[-1], '\0');
    EXPECT_STREQ(static_cast<const char*>(s), "Bridge.12");
    EXPECT_EQ(CString("a") + "b" + 'c' + CString("d"), "abcd");
    CString t = "x";
    t += "y";
    t += 'z';
    t += CString("!");
    EXPECT_EQ(t, "xyz!");
    // The result is the sign of the first difference: 'c' sorts before 'd', which gives -1.
    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    EXPECT_EQ(CString("QUORIN").CompareNoCase("quorin"), 0);
}

TEST(MfcString, ExtractionClampsOutOfRangePositions) {
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    };
    // A negative count acts as zero, a negative start as the beginning, and a count that is too
    // large stops at the end. Mid(4, 99) on six characters therefore leaves the two from position
    // 4, "ef".
    const Case cases[] = {
        {s.Left(2), "ab"},   {s.Left(0), ""},       {s.Left(-1), ""},  {s.Left(99), "abcdef"},
        {s.Mid(2), "cdef"},  {s.Mid(-3), "abcdef"}, {s.Mid(6), ""},    {s.Mid(99), ""},
        {s.Mid(1, 2), "bc"}, {s.Mid(4, 99), "ef"},  {s.Mid(1, 0), ""}, {s.Mid(1, -2), ""},
        {s.Right(2), "ef"},  {s.Right(0), ""},      {s.Right(-4), ""}, {s.Right(99), "abcdef"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(MfcString, FindAndReverseFind) {
    // The equals signs stand at positions 1 and 4. A search from 2 finds the one at 4, a search
    // from 5 finds none, and a negative start searches from the beginning.
    const CString s("a=b = c");
    EXPECT_EQ(s.Find('='), 1);
    EXPECT_EQ(s.Find('=', 2), 4);
    EXPECT_EQ(s.Find('=', 5), -1);
    EXPECT_EQ(s.Find('=', -5), 1);
    EXPECT_EQ(s.Find('=', 100), -1);
    EXPECT_EQ(s.Find("b ="), 2);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find("zz"), -1);
    EXPECT_EQ(s.ReverseFind('='), 4);
    EXPECT_EQ(s.ReverseFind('#'), -1);
    EXPECT_EQ(CString("ports.vsd").ReverseFind('.'), 5);
}

TEST(MfcString, TrimReplaceAndEdit) {
    CString s(" \t value  \r\n");
    // Trimming changes the object it is called on, so each check works on a copy and s keeps its
    // blanks for the next one.
    EXPECT_EQ(CString(s).TrimLeft(), "value  \r\n");
    EXPECT_EQ(CString(s).TrimRight(), " \t value");
    EXPECT_EQ(CString(s).Trim(), "value");
    EXPECT_EQ(CString("   ").TrimLeft(), "");
    EXPECT_EQ(CString("xxabxx").TrimLeft("x"), "abxx");
    EXPECT_EQ(CString("xxabxx").TrimRight("x"), "xxab");

    CString q("\"a b\" c");
    EXPECT_EQ(q.Replace('"', ' '), 2);
    EXPECT_EQ(q, " a b  c");
    EXPECT_EQ(q.Replace(' ', '#'), 4);
    EXPECT_EQ(q, "#a#b##c");
    CString w("one two one");
    EXPECT_EQ(w.Replace("one", "1"), 2);
    EXPECT_EQ(w, "1 two 1");
    // An empty search text matches nowhere, so nothing is replaced and the count is 0.
    EXPECT_EQ(w.Replace("", "x"), 0);
    EXPECT_EQ(w.Remove(' '), 2);
    EXPECT_EQ(w, "1two1");
    // Insert and Delete return the new length, while Replace and Remove return how many places
    // changed. "1two1" grows from 5 to 6, a position past the end appends to give 7, and deleting
    // the four characters "-two" leaves 3.
    EXPECT_EQ(w.Insert(1, '-'), 6);
    EXPECT_EQ(w.Insert(99, "!"), 7);
    EXPECT_EQ(w, "1-two1!");
    EXPECT_EQ(w.Delete(1, 4), 3);
    EXPECT_EQ(w, "11!");
    EXPECT_EQ(w.Delete(10, 4), 3);
    w.SetAt(0, 'X');
    w.SetAt(50, 'Y');  // ignored
    EXPECT_EQ(w, "X1!");
}

TEST(MfcString, CaseChangesTouchAsciiOnly) {
    // The two last bytes are an upper and a lower case letter in the ANSI code page; both must
    // come through unchanged in either direction.
    CString s("Quorin DOC \xC4\xE4");
    EXPECT_EQ(CString(s).MakeLower(), "quorin doc \xC4\xE4");
    EXPECT_EQ(CString(s).MakeUpper(), "QUORIN DOC \xC4\xE4");
}

TEST(MfcString, FormatTakesEachArgumentWithItsType) {
    struct Case {
        CString got;
        const char* want;
    };
    // The arguments stay typed up to Format, so a CString or std::string can be passed directly,
    // which a C variadic call could not handle.
    auto F = [](const char* format, const auto&... args) {
        CString s;
        s.Format(format, args...);
        return s;
    };
    const std::int32_t code = static_cast<std::int32_t>(0xB0007701u);
    // The argument's type sets how many bits are read: a 64-bit value prints whole under a plain
    // %x. A length prefix still narrows it, so 70000 under %hd becomes 70000 - 65536 = 4464. A
    // star takes its width from an argument of its own, and %n uses up its argument without
    // printing, which is why the 6 follows.
    const Case cases[] = {
        {F("%d", 42), "42"},
        {F("%d   %08x", code, code), "-1342146815   b0007701"},
        {F("%08x", std::int32_t{-1}), "ffffffff"},
        {F("%08x", std::uint32_t{0xAB}), "000000ab"},
        {F("%x", std::uint64_t{0x123456789}), "123456789"},
        {F("%d", std::uint32_t{0xFFFFFFFFu}), "-1"},
        {F("%u", std::int32_t{-1}), "4294967295"},
        {F("%3d.%03d", 7, 5), "  7.005"},
        {F("%d.%02d", 12, 3), "12.03"},
        {F("%d  of  %d", 3, 17), "3  of  17"},
        {F("%s|%s", CString("cs"), "lit"), "cs|lit"},
        {F("%s", std::string("std")), "std"},
        {F("[%5s|%-5s]", "ab", "cd"), "[   ab|cd   ]"},
        {F("%.2s", "abcdef"), "ab"},
        {F("%c%c", 'o', 'k'), "ok"},
        {F("%.2f", 2.5), "2.50"},
        {F("%*d", 4, 9), "   9"},
        {F("%-*d|", 3, 9), "9  |"},
        {F("100%%"), "100%"},
        {F("%s", static_cast<const char*>(nullptr)), "(null)"},
        {F("%hd", 70000), "4464"},
        {F("%lld", std::int64_t{-5000000000}), "-5000000000"},
        {F("%I64d", std::int64_t{5000000000}), "5000000000"},
        // Wrong or missing arguments give a defined text.
        {F("%s", 17), "17"},
        {F("%d", "text"), "0"},
        {F("%d and %s"), "0 and "},
        {F("%n%d", 5, 6), "6"},
        {F("50%"), "50%"},
        {F("%q"), "%q"},
        {F("%y"), "%y"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(MfcString, AppendFormatAddsToTheText) {
    CString s("t=");
    s.AppendFormat("%d", 5);
    s.AppendFormat("%s", "ms");
    EXPECT_EQ(s, "t=5ms");
}

TEST(MfcString, WideConversionUsesTheAnsiCodePage) {
    CString s("\x91quoted\x92 \x80");
    // Bytes 0x91, 0x92 and 0x80 are the curly quotes and the euro sign in code page 1252, not the
    // Unicode characters with those numbers.
    EXPECT_EQ(s.ToWide(), u"\u2018quoted\u2019 \u20AC");
    EXPECT_EQ(CString::FromWide(u"\u2018quoted\u2019 \u20AC"), s);
    // A character without a byte in the code page becomes a question mark.
    EXPECT_EQ(CString::FromWide(u"\u4E2D"), "?");
}

}  // namespace
