/*
 * Checks conversion between ANSI bytes and UTF-16 text in both directions, first through the
 * string and single-character helpers, then through the Win32-shaped calls. The helpers are held
 * to a one-to-one mapping of the 256 byte values, so text read as bytes can be written back
 * unchanged. A character with no byte gives -1 from the single-character helper and a question
 * mark in a string. The Win32 forms add terminator counting, buffer limits and a substitute chosen
 * by the caller.
 */
#include "platform/win/win_codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WinCodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u16string wide = AnsiToWide(all);
    // The first byte is zero, so a size of 256 also shows that the helper goes by length and does
    // not stop at a terminator.
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(WideToAnsi(wide), all);
}

TEST(WinCodePage, MapsTheWindows1252Range) {
    struct Case {
        // Unsigned, so that 0xE9 compares as 233 and cannot be mixed up with the -1 that
        // WideCharToAnsi gives for no match.
        unsigned char byte;
        char16_t wide;
    };
    const Case cases[] = {
        {0x41, u'A'},
        {0x80, 0x20AC},
        {0x82, 0x201A},
        {0x85, 0x2026},
        {0x8A, 0x0160},
        {0x8C, 0x0152},
        {0x8E, 0x017D},
        {0x91, 0x2018},
        {0x92, 0x2019},
        {0x93, 0x201C},
        {0x94, 0x201D},
        {0x96, 0x2013},
        {0x97, 0x2014},
        {0x99, 0x2122},
        {0x9C, 0x0153},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xE9, 0x00E9},
        {0xFF, 0x00FF},
        // The five bytes the code page leaves undefined keep their own code point.
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiCharToWide(c.byte), c.wide) << std::hex << int(c.byte);
        EXPECT_EQ(WideCharToAnsi(c.wide), c.byte) << std::hex << int(c.byte);
    }
}

TEST(WinCodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(WideCharToAnsi(0x0080), -1);  // C1 control that 0x80 does not stand for
    EXPECT_EQ(WideCharToAnsi(0x4E2D), -1);
    EXPECT_EQ(WideToAnsi(u"a\u4E2Db"), "a?b");
    EXPECT_EQ(WideToAnsi(u"ab\u0080c\u20AC"), "ab?c\x80");  // the first character past ASCII
    EXPECT_EQ(WideToAnsi(u"x\U0001F600y"), "x?y");  // a surrogate pair is one character
    // A literal may not name a surrogate by its code point, so the string is built from the
    // number.
    EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xD800)) + u"z"), "?z");  // lone surrogate
}

TEST(WinCodePage, QuotedLabelKeepsOneBytePerQuote) {
    // A hex escape runs on as long as hex digits follow; the m after \x91 ends it, while a letter
    // such as a would be swallowed.
    std::string label = "Play step \x91ms\x92 =   ";
    std::u16string wide = AnsiToWide(label);
    EXPECT_EQ(wide, u"Play step \u2018ms\u2019 =   ");
    EXPECT_EQ(WideToAnsi(wide).size(), label.size());
}

TEST(WinCodePage, Win32FormsCountSizeAndRefuseSmallBuffers) {
    const char* text = "a\x80";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 3);  // terminator included
    WCHAR wide[3] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 3);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], char16_t(0x20AC));
    EXPECT_EQ(wide[2], 0);
    // Three units are needed and two are offered: the call answers 0, not a shortened count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 2), 0);
    // With an explicit length of 1 no terminator is added, so the count is 1.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 1, wide, 3), 1);
    EXPECT_EQ(MultiByteToWideChar(65001, 0, text, -1, wide, 3), 0);  // only the ANSI code page

    // The quote has the byte 0x92; the second character has none, so it takes the substitute and
    // sets the flag.
    const WCHAR in[] = {u'\u2019', u'\u4E2D', 0};
    char out[3] = {};
    BOOL usedDefault = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_1252, 0, in, -1, nullptr, 0, nullptr, nullptr), 3);
    ASSERT_EQ(WideCharToMultiByte(CP_1252, 0, in, -1, out, 3, "#", &usedDefault), 3);
    EXPECT_EQ(out[0], '\x92');
    EXPECT_EQ(out[1], '#');
    EXPECT_EQ(out[2], '\0');
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, in, 2, out, 1, nullptr, nullptr), 0);
}

}  // namespace
