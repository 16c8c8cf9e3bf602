// The Activity List's window over the display lines and the framing of its lines.
#include "drawing/activity_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ActivityText, Window) {
    struct Case {
        int32_t height, lastMarked, first, end;
    };
    const Case cases[] = {
        {8, 0, 0, 8},     // nothing marked: the first lines
        {8, 5, 0, 8},     // an early step: starts at the first line, continues after it
        {8, 30, 22, 30},  // ends just before the step's separator
        {38, 38, 0, 38},
    };
    for (const Case& c : cases) {
        const ActivityWindow w = ActivityWindowFor(c.height, c.lastMarked);
        EXPECT_EQ(w.first, c.first);
        EXPECT_EQ(w.end, c.end);
    }
}

TEST(ActivityText, PadsAndCutsEveryLine) {
    EXPECT_EQ(FrameActivityText("ab\n\nabcdefgh\n", 4), "ab  .\n    .\nabcd.\n");
    EXPECT_EQ(FrameActivityText("last", 5), "last .\n");
    EXPECT_EQ(FrameActivityText("", 5), "");
}

}  // namespace
