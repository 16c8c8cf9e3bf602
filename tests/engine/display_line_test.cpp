/*
 * Pins the exact columns in which one display line prints, and how an array of such lines marks
 * steps, grows and empties. Line fills a value field by field and Print streams it to a string, so
 * the tests compare plain text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/display_line.h"

namespace {

std::string Print(const CDisplayLine& line) {
    std::ostringstream os;
    os << line;
    return os.str();
}

CDisplayLine Line(int32_t kind, uint8_t marked, uint8_t first, int32_t step, int32_t clock,
                  const char* text) {
    CDisplayLine l;
    l.kind = kind;
    l.marked = marked;
    l.firstOfStep = first;
    l.step = step;
    l.clock = clock;
    l.text = text;
    return l;
}

TEST(DisplayLine, PrintsTimeStepMarkAndIndent) {
    // Time takes 8 columns, a blank 1 and the step number 4, after the mark's own column.
    const std::string indent(13, ' ');
    struct Case {
        CDisplayLine line;
        std::string expected;
    } cases[] = {
        // first line of step 12 at 1005 ms: three blanks and 1.005, a blank, two blanks and 12
        {Line(3, 0, 1, 12, 1005, "text"), "    1.005   12  text"},
        {Line(3, 1, 1, 12, 1005, "text"), "#   1.005   12  text"},
        // other lines of a step: 13 blanks where time and step stand
        {Line(2, 0, 0, 12, 1005, "R f"), " " + indent + "  R f"},
        {Line(1, 1, 0, 12, 1005, " "), "#" + indent + "   "},
        {Line(2, 0, 1, 1, 0, "x"), "    0.000    1  x"},
        {Line(2, 0, 1, 1234, 98765, "x"), "   98.765 1234  x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Print(c.line), c.expected);
}

TEST(DisplayLine, PrintingLeavesTheStreamFillAsDefault) {
    std::ostringstream os;
    os << Line(3, 0, 1, 2, 7, "a");
    // The 7 ms above print as 0.007, zero-padded; a '0' fill left behind would turn this 5 into
    // "005".
    os.width(3);
    os << 5;
    EXPECT_EQ(os.str(), "    0.007    2  a  5");
}

TEST(DisplayLineArray, MarkStepMarksOnlyThatStepAndKeepsOtherMarks) {
    CDisplayLineArray a;
    a.Add(Line(3, 0, 1, 1, 0, "a"));
    a.Add(Line(1, 0, 0, 1, 0, " "));
    a.Add(Line(2, 0, 1, 2, 5, "b"));
    a.Add(Line(1, 0, 0, 2, 5, " "));
    a.Add(Line(2, 0, 1, 3, 9, "c"));
    a.MarkStep(2);
    // Elements 2 and 3 (step 2) must stay marked when element 4 (step 3) is.
    a.MarkStep(3);
    const uint8_t expected[] = {0, 0, 1, 1, 1};
    // ASSERT stops here on a short array, before the loops index past its end.
    ASSERT_EQ(a.GetSize(), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(a[i].marked, expected[i]) << i;
    a.ClearMarks();
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(a[i].marked, 0) << i;
}

TEST(DisplayLineArray, GrowsPastTheGrowStepAndEmpties) {
    CDisplayLineArray a;
    a.SetGrowStep(3);
    for (int32_t i = 0; i < 100; ++i) a.Add(Line(4, 0, 0, i, i, "line"));
    ASSERT_EQ(a.GetSize(), 100);
    EXPECT_EQ(a[99].step, 99);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    // Refilled so that FreeAll has a line to drop.
    a.Add(Line(4, 0, 0, 1, 1, "again"));
    a.FreeAll();
    EXPECT_EQ(a.GetSize(), 0);
}

}  // namespace
