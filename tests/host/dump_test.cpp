// Dumps are deterministic and masks hide what changes from run to run;
// script lines split into words as documented.
#include <gtest/gtest.h>

#include "host/dump.h"
#include "host/session.h"
#include "host_test_util.h"

namespace {

// Compares the page dump, the string escaper and the script word splitter with literal expected
// text. The first test tries the mask on single strings, then plants a mark and an elapsed time in
// the small drawing and dumps that one page masked and plain. The other two tests need no host.
TEST(Dump, MasksWalkMarksAndTheElapsedTime) {
    struct Case {
        const char* text;
        const char* masked;
    } cases[] = {
        {"0f1e2d3c-4b5a-4000-8000-0123456789ab", "<mark>"},
        {"x 0f1e2d3c-4b5a-4000-8000-0123456789ab y", "x <mark> y"},
        {"0F1E2D3C-4B5A-4000-8000-0123456789AB",
         "0F1E2D3C-4B5A-4000-8000-0123456789AB"},  // unique ids stay
        {"0f1e2d3c-4b5a-4000-8000-0123456789a",
         "0f1e2d3c-4b5a-4000-8000-0123456789a"},  // too short
        {"0f1e2d3c_4b5a-4000-8000-0123456789ab", "0f1e2d3c_4b5a-4000-8000-0123456789ab"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vhost::MaskMarks(c.text), c.masked) << c.text;

    vhost::Host host;
    vhost::Document* d = vhost_test::OpenSmall(host);
    ASSERT_NE(d, nullptr);
    vhost::Page& p = *d->pages[0];
    // The index counts from 0 but the dump labels from 1, so data[2] is looked for below as data3.
    p.FindTop("Seg.A")->data[2] = "0f1e2d3c-4b5a-4000-8000-0123456789ab";
    auto elapsed = std::make_unique<vhost::Shape>();
    elapsed->name = "RealElapsedTime";
    elapsed->text = "0.27";
    // Ids must be assigned before the push_back, since the move leaves elapsed null.
    p.AssignIds(elapsed.get());
    p.shapes.push_back(std::move(elapsed));
    const std::string masked = vhost::DumpPage(p, true);
    EXPECT_NE(masked.find("data3 \"<mark>\""), std::string::npos);
    EXPECT_NE(masked.find("shape RealElapsedTime (2d)\n    text <elapsed>"), std::string::npos)
        << masked;
    const std::string plain = vhost::DumpPage(p, false);
    EXPECT_NE(plain.find("0f1e2d3c-4b5a-4000-8000-0123456789ab"), std::string::npos);
    // A second dump of the unchanged page must match the first byte for byte.
    EXPECT_EQ(vhost::DumpPage(p, false), plain);
    EXPECT_NE(plain.find("connects (2)\n  Seg.A BeginX -> Bridge.1/IBridge Connections.X2\n"),
              std::string::npos);
}

TEST(Dump, TextsAreEscaped) {
    // Eight characters become fifteen: three letters, five two-character escapes and the enclosing
    // quotes.
    EXPECT_EQ(vhost::Escape("a\nb\t\"c\"\\"), "\"a\\nb\\t\\\"c\\\"\\\\\"");
}

TEST(ScriptWords, SplitAsDocumented) {
    // Quotes keep blanks inside a word and "" still yields an empty word, while a line of only
    // blanks succeeds with no words.
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"select a  b", {"select", "a", "b"}},
        {"set-text X \"two words\"", {"set-text", "X", "two words"}},
        {"set-text X \"a\\nb \\\"q\\\" \\\\\"", {"set-text", "X", "a\nb \"q\" \\"}},
        {"echo \"\"", {"echo", ""}},
        {"  \t", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(vhost::SplitWords(c.line, &words, &error)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(vhost::SplitWords("echo \"open", &words, &error));
    EXPECT_EQ(error, "unclosed quote");
}

}  // namespace
