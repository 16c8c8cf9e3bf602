// VBstr and VVariant: null/empty texts, code-page and UTF-8 conversions, variant kinds.
#include <gtest/gtest.h>

#include "platform/visio/vbstr.h"
#include "platform/visio/vvariant.h"
#include "tests/platform/visio_fake_model.h"

namespace {

TEST(VisioText, NullAndEmptyAreDifferent) {
    VBstr null;
    VBstr empty(u"");
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(VBstr::FromAnsi("").IsEmpty());
    EXPECT_FALSE(VBstr::FromAnsi("").IsNull());
    VBstr t(u"x");
    t.Clear();
    EXPECT_TRUE(t.IsNull());
}

TEST(VisioText, EveryAnsiByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    VBstr wide = VBstr::FromAnsi(all);
    ASSERT_EQ(wide.Length(), all.size());  // one character per byte
    EXPECT_EQ(wide.ToAnsi(), all);
    // ... and through UTF-8, the way texts travel in drawing files and over the socket.
    EXPECT_EQ(VBstr::FromUtf8(wide.ToUtf8()).ToAnsi(), all);
}

TEST(VisioText, CodePageCharacters) {
    struct Case {
        const char* ansi;
        std::u16string wide;
        const char* utf8;
    };
    const Case cases[] = {
        {"\x91"
         "Fwd\x92",
         u"\u2018Fwd\u2019",
         "\xE2\x80\x98"
         "Fwd"
         "\xE2\x80\x99"},                                      // typographic quotes
        {"\x80", u"\u20AC", "\xE2\x82\xAC"},                   // euro sign
        {"\xE9t\xE9", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},  // Latin-1 range
        {"Quorin", u"Quorin", "Quorin"},
    };
    for (const Case& c : cases) {
        VBstr w = VBstr::FromAnsi(c.ansi);
        EXPECT_EQ(w.Text(), c.wide) << c.ansi;
        EXPECT_EQ(w.ToUtf8(), c.utf8) << c.ansi;
        EXPECT_EQ(VBstr::FromUtf8(c.utf8).ToAnsi(), c.ansi) << c.ansi;
    }
}

TEST(VisioText, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(VBstr(u"a\u4E2Db").ToAnsi(), "a?b");
    EXPECT_EQ(VBstr(u"\U0001F600").ToAnsi(), "?");  // a surrogate pair is one character
}

TEST(VisioText, Utf8Conversions) {
    // Astral characters go through surrogate pairs both ways.
    VBstr smile = VBstr::FromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(smile.Text(), std::u16string(u"\U0001F600"));
    EXPECT_EQ(smile.ToUtf8(), "\xF0\x9F\x98\x80");
    // Malformed input: each bad byte becomes U+FFFD, the rest is kept.
    const std::pair<const char*, std::u16string> bad[] = {
        {"a\xFFz", u"a\uFFFDz"},
        {"ab\x80\xBF", u"ab\uFFFD\uFFFD"},                  // continuation bytes on their own
        {"\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong NUL
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xE2\x82", u"\uFFFD\uFFFD"},                      // cut sequence
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    };
    for (const auto& [in, want] : bad) EXPECT_EQ(VBstr::FromUtf8(in).Text(), want) << in;
    // A lone surrogate cannot be written as UTF-8.
    std::u16string lone;
    lone.push_back(static_cast<char16_t>(0xD800));
    lone.push_back(u'x');
    EXPECT_EQ(VBstr(lone).ToUtf8(), "\xEF\xBF\xBDx");
    // Plain ASCII before a character that needs more than one byte.
    EXPECT_EQ(VBstr(u"ab\u0080").ToUtf8(), "ab\xC2\x80");
}

TEST(VisioVariant, Kinds) {
    std::int32_t i = 0;
    EXPECT_TRUE(VVariant().IsEmpty());
    EXPECT_FALSE(VVariant().GetInteger(&i));
    VVariant i2 = VVariant::MakeI2(-5);
    EXPECT_EQ(i2.Type(), VVarType::I2);
    EXPECT_TRUE(i2.GetInteger(&i));
    EXPECT_EQ(i, -5);
    VVariant i4 = VVariant::MakeI4(70000);
    EXPECT_TRUE(i4.GetInteger(&i));
    EXPECT_EQ(i, 70000);
    EXPECT_EQ(i4.AsI2(), 0);  // no silent narrowing of another kind
    EXPECT_TRUE(VVariant::MakeBool(true).AsBool());
    VVariant s = VVariant::MakeBstr(VBstr(u"*{ID}"));
    EXPECT_EQ(s.AsBstr().Text(), u"*{ID}");
    EXPECT_FALSE(s.GetInteger(&i));
    EXPECT_TRUE(i4.AsBstr().IsNull());
    EXPECT_TRUE(VVariant::MakeUnknown(nullptr).IsEmpty());
}

TEST(VisioVariant, HoldsItsOwnReferenceToAnObject) {
    auto* obj = new fake::Application();
    {
        VVariant v = VVariant::MakeUnknown(obj);
        EXPECT_EQ(obj->refs, 2u);
        VVariant copy = v;
        EXPECT_EQ(obj->refs, 3u);
        EXPECT_EQ(copy.AsUnknown(), static_cast<IUnknown*>(obj));
        VVariant moved = std::move(copy);
        EXPECT_EQ(obj->refs, 3u);
        EXPECT_TRUE(copy.IsEmpty());
        moved = VVariant::MakeI2(1);  // replacing the object releases it
        EXPECT_EQ(obj->refs, 2u);
        v = v;
        EXPECT_EQ(obj->refs, 2u);
    }
    EXPECT_EQ(obj->refs, 1u);
    obj->Release();
}

}  // namespace
