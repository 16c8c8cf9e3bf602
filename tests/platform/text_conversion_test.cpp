// Every route a text takes across the host's interfaces, on one table of texts: narrow (ANSI)
// to wide and back, wide to UTF-8 and back, for plain ASCII and for texts with a character
// that is not ASCII, at every place of the runs that the conversions copy as they are. And a
// wide text held in its object or beside it, through copies and moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/vbstr.h"
#include "platform/win/win_codepage.h"

namespace {

// One text in its three forms.
struct Forms {
    std::string ansi;
    std::u16string wide;
    std::string utf8;
};

// ASCII of the length, with `other` (in its three forms) at `at` when at >= 0.
Forms Text(std::size_t length, int at = -1, const Forms& other = {}) {
    Forms f;
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<int>(i) == at) {
            f.ansi += other.ansi;
            f.wide += other.wide;
            f.utf8 += other.utf8;
        }
        const char c = static_cast<char>('a' + i % 26);
        f.ansi += c;
        f.wide += static_cast<char16_t>(c);
        f.utf8 += c;
    }
    if (at >= 0 && static_cast<std::size_t>(at) >= length) {
        f.ansi += other.ansi;
        f.wide += other.wide;
        f.utf8 += other.utf8;
    }
    return f;
}

std::vector<Forms> Table() {
    const Forms eAcute{"\xE9", u"\u00E9", "\xC3\xA9"};    // Latin-1 range
    const Forms euro{"\x80", u"\u20AC", "\xE2\x82\xAC"};  // the code page's own range
    const Forms del{"\x7F", u"\u007F", "\x7F"};           // the last ASCII character
    std::vector<Forms> table;
    // Plain ASCII on either side of every step the copies take (4 characters), and of the
    // longest text a wide text holds in its own object (40).
    for (std::size_t n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 39, 40, 41, 100})
        table.push_back(Text(n));
    // One character that is not ASCII at the start, inside or at the end of a step, and last.
    for (std::size_t n : {1, 4, 8, 12, 45}) {
        for (int at : {0, 1, 3, 4, 5, static_cast<int>(n)}) {
            if (at > static_cast<int>(n)) continue;
            table.push_back(Text(n, at, eAcute));
            table.push_back(Text(n, at, euro));
        }
    }
    table.push_back(Text(9, 2, del));
    table.push_back(Forms{"\xE9\x80\xE9\x80\xE9", u"\u00E9\u20AC\u00E9\u20AC\u00E9",
                          "\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\xC3\xA9"});
    return table;
}

TEST(TextConversion, EveryRouteGivesTheSameText) {
    for (const Forms& f : Table()) {
        SCOPED_TRACE(f.utf8);
        EXPECT_EQ(AnsiToWide(f.ansi), f.wide);
        EXPECT_EQ(WideToAnsi(f.wide), f.ansi);
        EXPECT_EQ(CString(f.ansi).ToWide(), f.wide);
        EXPECT_EQ(CString::FromWide(f.wide), CString(f.ansi));
        const VBstr fromAnsi = VBstr::FromAnsi(f.ansi);
        EXPECT_EQ(fromAnsi.Text(), f.wide);
        EXPECT_EQ(fromAnsi.Length(), f.wide.size());
        EXPECT_FALSE(fromAnsi.IsNull());
        EXPECT_EQ(fromAnsi.ToUtf8(), f.utf8);
        EXPECT_EQ(fromAnsi.ToAnsi(), f.ansi);
        const VBstr fromUtf8 = VBstr::FromUtf8(f.utf8);
        EXPECT_EQ(fromUtf8.Text(), f.wide);
        EXPECT_EQ(fromUtf8.Length(), f.wide.size());
        EXPECT_FALSE(fromUtf8.IsNull());
        EXPECT_EQ(fromUtf8, VBstr(f.wide));
    }
}

TEST(TextConversion, TheAsciiRunIsCopiedUpToTheFirstOtherCharacter) {
    for (const Forms& f : Table()) {
        SCOPED_TRACE(f.utf8);
        const std::size_t ascii =
            f.wide.find_first_not_of(std::u16string_view(u"abcdefghijklmnopqrstuvwxyz\u007F"));
        const std::size_t want = ascii == std::u16string::npos ? f.wide.size() : ascii;
        std::u16string wide(f.ansi.size(), u'#');
        EXPECT_EQ(CopyAscii(f.ansi, wide.data()), want);
        EXPECT_EQ(wide.substr(0, want), f.wide.substr(0, want));
        std::string narrow(f.wide.size(), '#');
        EXPECT_EQ(CopyAscii(f.wide, narrow.data()), want);
        EXPECT_EQ(narrow.substr(0, want), f.ansi.substr(0, want));
        // Nothing is written past the run.
        EXPECT_EQ(wide.find_first_not_of(u'#', want), std::u16string::npos);
        EXPECT_EQ(narrow.find_first_not_of('#', want), std::string::npos);
    }
}

TEST(TextConversion, TheFirstCharacterPastAsciiIsConvertedNotCopied) {
    // U+0080 has no byte in the code page, and byte 0x80 is the euro sign: neither may pass
    // for ASCII, wherever it stands.
    for (std::size_t n : {0, 3, 4, 7, 8, 41}) {
        for (std::size_t at = 0; at <= n; ++at) {
            SCOPED_TRACE(testing::Message() << n << " at " << at);
            const Forms plain = Text(n);
            std::u16string wide = plain.wide;
            wide.insert(at, 1, u'\u0080');
            std::string ansi = plain.ansi;
            ansi.insert(at, 1, '?');
            std::string utf8 = plain.utf8;
            utf8.insert(at, "\xC2\x80");
            EXPECT_EQ(WideToAnsi(wide), ansi);
            EXPECT_EQ(CString::FromWide(wide), CString(ansi));
            EXPECT_EQ(VBstr(wide).ToUtf8(), utf8);
            EXPECT_EQ(VBstr::FromUtf8(utf8).Text(), wide);
            std::string euro = plain.ansi;
            euro.insert(at, 1, '\x80');
            std::u16string euroWide = plain.wide;
            euroWide.insert(at, 1, u'\u20AC');
            EXPECT_EQ(VBstr::FromAnsi(euro).Text(), euroWide);
            EXPECT_EQ(AnsiToWide(euro), euroWide);
        }
    }
}

TEST(TextConversion, AWideTextKeepsItsTextThroughCopiesAndMoves) {
    for (const Forms& f : {Text(0), Text(5), Text(40), Text(41), Text(200)}) {
        SCOPED_TRACE(f.wide.size());
        VBstr original(f.wide);
        VBstr copy(original);
        EXPECT_EQ(copy.Text(), f.wide);
        copy.Assign(u"changed");
        EXPECT_EQ(original.Text(), f.wide);  // a copy has storage of its own
        VBstr assigned;
        assigned = original;
        EXPECT_EQ(assigned, original);
        VBstr moved(std::move(assigned));
        EXPECT_EQ(moved.Text(), f.wide);
        EXPECT_TRUE(assigned.IsNull());  // NOLINT: the moved-from text is null
        VBstr target(u"something else, longer than any text a wide text holds in itself.");
        target = std::move(moved);
        EXPECT_EQ(target.Text(), f.wide);
        target = target;  // NOLINT: assigning a text to itself keeps it
        EXPECT_EQ(target.Text(), f.wide);
        target.Assign(target.Text().substr(f.wide.size() / 2));  // a part of its own text
        EXPECT_EQ(target.Text(), f.wide.substr(f.wide.size() / 2));
    }
    VBstr null;
    VBstr nullCopy(null);
    EXPECT_TRUE(nullCopy.IsNull());
    VBstr empty(u"");
    VBstr emptyMoved(std::move(empty));
    EXPECT_FALSE(emptyMoved.IsNull());
    EXPECT_TRUE(emptyMoved.IsEmpty());
}

}  // namespace
