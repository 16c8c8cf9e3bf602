// Change-list lines: stored form, strict reading of rows, display form and copying.
#include <gtest/gtest.h>

#include "drawing/change_line.h"
#include "support/demo_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::HostedPage;

// Exactly 128 characters, the longest identifier the rows below get accepted with; appending one
// more character makes the refused 129-character case.
const std::string k128(128, 'a');

// Writes a line, reads the row back and writes it again. The second row must equal the first, so
// neither direction may lose or reorder a field.
TEST(ChangeLine, SegmentLineStoredFormRoundTrip) {
    CSegTermMov line;
    line.time = 4000;
    line.cells.segmentId = "{S}";
    line.cells.xCellName = "EndX";
    line.firstAt.kind = kEndGlued;
    line.firstAt.toShapeId = "{H}";
    line.firstAt.toCellName = "Connections.X1";
    line.movedTo.kind = kEndFree;
    line.movedTo.xFormula = "2.5 in";
    line.movedTo.yFormula = "3 in";
    CString row;
    line.WriteLine(row);
    // Fields are separated by single blanks, so a blank inside a value is stored as '#': "2.5 in"
    // becomes 2.5#in. A glued end is stored as 1, shape id, cell name; a free end as 2, x formula,
    // y formula.
    EXPECT_EQ(row, "\"1 1 4000 {S} EndX 1 {H} Connections.X1 2 2.5#in 3#in\"");

    const std::unique_ptr<CLine> read = LineFromStoredRow(row);
    // The cast gives null both for a refused row and for a line of another kind, so the one
    // assertion below covers both. The pointer borrows from read, which must outlive it.
    const auto* back = dynamic_cast<const CSegTermMov*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->time, 4000);
    EXPECT_EQ(back->cells.segmentId, "{S}");
    EXPECT_EQ(back->firstAt.toCellName, "Connections.X1");
    EXPECT_EQ(back->movedTo.xFormula, "2.5 in");
    EXPECT_EQ(back->movedTo.yFormula, "3 in");
    CString again;
    back->WriteLine(again);
    EXPECT_EQ(again, row);
}

// Both power states are stored as their numbers, here 1 for pow_ON and 3 for pow_OFF; renumbering
// the enum would change the meaning of stored rows.
TEST(ChangeLine, PowerLineStoredForm) {
    CPowChg line;
    line.time = 1500;
    line.ibridgeId = "{B}";
    line.powerBefore = pow_ON;
    line.powerAfter = pow_OFF;
    CString row;
    line.WriteLine(row);
    EXPECT_EQ(row, "\"2 1 1500 {B} 1 3\"");
    // Only the first three fields: an empty identifier and both states pow_notused.
    const std::unique_ptr<CLine> read = LineFromStoredRow("\"2 1 700\"");
    const auto* shortRow = dynamic_cast<const CPowChg*>(read.get());
    ASSERT_TRUE(shortRow);
    EXPECT_EQ(shortRow->time, 700);
    EXPECT_EQ(shortRow->ibridgeId, "");
    EXPECT_EQ(shortRow->powerBefore, pow_notused);
    EXPECT_EQ(shortRow->powerAfter, pow_notused);
}

// Rows from a drawing made elsewhere: what is read, and what is refused.
TEST(ChangeLine, HostileRowsAreRefused) {
    // Rows come in pairs around a limit where there is one: an identifier of 128 characters passes
    // and 129 fails, a cell name of 80 passes and 81 fails. The time 99999999999 has only digits
    // but exceeds 32 bits. A formula that is not a plain constant is refused even in an end of
    // kind 0.
    struct Case {
        std::string row;  // quotes already blanks
        bool accepted;
    } segmentRows[] = {
        {" 1 1 4000 {S} EndX 1 {H} Connections.X1 2 2.5#in 3#in ", true},
        {" 1 7 4000 {S} EndX 1 {H} Connections.X1 2 2.5#in 3#in ", true},  // field 2 unused
        {" 1 1 4000 " + k128 + " BeginX 2 1#in 2#in 2 1#in 2#in ", true},
        {" 1 1 4000 " + k128 + "b BeginX 2 1#in 2#in 2 1#in 2#in ", false},  // id over 128
        {" 1 1 4000 {S} EndX 1 {H} " + std::string(81, 'c') + " 2 1#in 2#in ", false},
        {" 1 1 4000 {S} EndX 1 {H} " + std::string(80, 'c') + " 2 1#in 2#in ", true},
        {" 1 1 4000 {S} EndX 5 {H} Connections.X1 2 1#in 2#in ", false},  // kind 5
        {" 1 1 4000 {S} EndX -1 {H} Connections.X1 2 1#in 2#in ", false},
        {" 1 1 40x0 {S} EndX 1 {H} Connections.X1 2 1#in 2#in ", false},  // time not a number
        {" 1 1 99999999999 {S} EndX 1 {H} Connections.X1 2 1#in 2#in ", false},
        {" 1 1 4000 {S} EndX 1 {H} Connections.X1 2 GUARD(1) 2#in ", false},
        {" 1 1 4000 {S} EndX 1 {H} Connections.X1 2 1#in Width*2 ", false},
        {" 1 1 4000 {S} EndX 0 1#in RUNADDON(\"x\") 1 {H} Connections.X1 ", false},
        {" 1 1 4000 {S} PinX 1 {H} Connections.X1 2 1#in 2#in ", false},  // not an end's cell
        {" 1 1 4000 ", true},  // missing fields keep their defaults
    };
    for (const Case& c : segmentRows) {
        const std::unique_ptr<CLine> line = LineFromStoredRow(c.row.c_str());
        EXPECT_EQ(line != nullptr, c.accepted) << c.row;
        // A failed EXPECT does not end the test, so a row refused by mistake would otherwise be
        // dereferenced as null here.
        if (line) {
            EXPECT_EQ(line->Kind(), LineKind::SegmentEnd) << c.row;
        }
    }
    // State 3 is accepted and 4 refused, in either position, and the identifier has the same limit
    // of 128 characters as in a segment row.
    Case powerRows[] = {
        {" 2 1 1500 {B} 1 3 ", true},
        {" 2 1 1500 {B} 1 9 ", false},
        {" 2 1 1500 {B} 4 1 ", false},
        {" 2 1 1500 {B} -1 1 ", false},
        {" 2 1 1500 " + k128 + "x 1 3 ", false},
        {" 2 1 15q0 {B} 1 3 ", false},
    };
    for (const Case& c : powerRows) {
        const std::unique_ptr<CLine> line = LineFromStoredRow(c.row.c_str());
        EXPECT_EQ(line != nullptr, c.accepted) << c.row;
        if (line) {
            EXPECT_EQ(line->Kind(), LineKind::Power) << c.row;
        }
    }
}

// A plain constant is an optional sign, a decimal number and an optional unit, which may end in
// one full stop. Exponents, operators, quotes and calls are refused. So is "1#in", although stored
// rows carry that form: '#' stands for a blank only in a row.
TEST(ChangeLine, PlainConstantFormulas) {
    struct Case {
        const char* formula;
        bool plain;
    } cases[] = {
        {"2.5 in", true},   {"63.5 mm", true},  {"3", true},         {"-0.25in", true},
        {".5 in", true},    {"", false},        {"in", false},       {"1 in 2", false},
        {"Width*2", false}, {"2.5 in)", false}, {"GUARD(1)", false}, {"1e5", false},
        {"\"2\"", false},   {"1#in", false},    {"9 in.", true},     {"9in.", true},
        {"9.", true},       {"9 .", false},     {"in.", false},      {"9 in..", false},
        {"9 in.x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainConstantFormula(c.formula), c.plain) << c.formula;
}

TEST(ChangeLine, StringConstantDoublesQuotes) {
    CSegTermMov line;
    line.cells.segmentId = "{a\"b}";
    CString row;
    line.WriteLine(row);
    // Empty fields keep their separating blanks, so later fields stay in position: the two blanks
    // before the first 0 enclose the empty cell name. The time and both end kinds default to 0.
    EXPECT_EQ(row, "\"1 1 0 {a\"\"b}  0   0  \"");
}

TEST(ChangeLine, DescribeSegmentAndPowerLines) {
    HostedPage host(DemoDrawing{});
    CSegTermMov line;
    line.cells.segment = host.Wrap("Seg.8");
    line.firstAt.kind = kEndGlued;
    line.firstAt.toShape = host.Wrap("Hub.4");
    line.firstAt.toCellName = "Connections.X1";
    line.movedTo.kind = kEndFree;
    line.movedTo.xFormula = "1.25 in";
    line.movedTo.yFormula = "3 in";
    CString text;
    // The name is padded to 25 characters and the first end to 23, each followed by one blank:
    // "Hub.4 X1" has 8 characters, hence 15 of padding. "Connections." is dropped from the cell
    // name, and x loses its unit while y keeps it.
    EXPECT_EQ(line.Describe(text), "Seg.8" + std::string(20, ' ') + " Hub.4 X1" +
                                       std::string(15, ' ') + " x=1.25 y=3 in");
    // An end on a bridge body is named by its group.
    line.movedTo.kind = kEndGlued;
    line.movedTo.toShape = host.Wrap("Bridge.1/IBridge");
    line.movedTo.toCellName = "Connections.X7";
    EXPECT_EQ(line.Describe(text),
              "Seg.8" + std::string(20, ' ') + " Hub.4 X1" + std::string(15, ' ') + " Bridge.1 X7");
    // A segment name longer than its column is not cut.
    CSegTermMov gone;
    // With nothing set, the name column is all blanks and both ends, of kind 0, are shown as empty
    // coordinates; "x= y=" has 5 characters, so 18 blanks fill its column.
    EXPECT_EQ(gone.Describe(text),
              std::string(25, ' ') + " x= y=" + std::string(18, ' ') + " x= y=");

    CPowChg power;
    power.displayName = "Bridge.3  222";
    power.powerBefore = pow_ON;
    power.powerAfter = pow_OFF;
    // The first state starts at offset 29 (13 characters and 16 blanks) and the second at offset
    // 54, so the columns differ from those of a segment line.
    EXPECT_EQ(power.Describe(text),
              "Bridge.3  222" + std::string(16, ' ') + "pow_ON" + std::string(19, ' ') + "pow_OFF");
}

// The constructor is given the bridge group; Fill derives the rest from it. The display name joins
// the group's name and data3 of its IdOfBridge shape with two blanks, and data1 is not used.
TEST(ChangeLine, FillFromTheBridgeGroup) {
    DemoDrawing drawing;
    drawing.Set("Bridge.3", "override", {{"IdOfBridge", {{"data1", "3"}, {"data3", "222"}}}});
    HostedPage host(drawing);
    CPowChg line(900, true, host.Wrap("Bridge.3"), pow_OFF, pow_ON);
    line.Fill();
    EXPECT_EQ(line.displayName, "Bridge.3  222");
    // Wrap makes a separate wrapper, so the underlying objects are compared: the line must refer
    // to the group's IBridge child, not to the group itself.
    EXPECT_EQ(line.ibridge.GetUnknown(), host.Wrap("Bridge.3/IBridge").GetUnknown());
    EXPECT_EQ(line.ibridgeId.Str(), host.Find("Bridge.3/IBridge")->uniqueId);
    // Two empty identifiers would satisfy the comparison above, so this proves that one was really
    // obtained.
    EXPECT_FALSE(line.ibridgeId.IsEmpty());
    EXPECT_TRUE(line.autoGenerated);
}

TEST(ChangeLine, AssignmentKeepsArrowCellAndFlag) {
    CSegTermMov from, to;
    from.time = 5;
    from.autoGenerated = true;
    from.cells.segmentId = "{S}";
    from.cells.arrowCellName = "EndArrow";
    from.movedTo.xFormula = "1 in";
    to.cells.arrowCellName = "BeginArrow";
    to = from;
    EXPECT_EQ(to.time, 5);
    EXPECT_EQ(to.cells.segmentId, "{S}");
    EXPECT_EQ(to.movedTo.xFormula, "1 in");
    EXPECT_EQ(to.cells.arrowCellName, "BeginArrow");
    EXPECT_FALSE(to.autoGenerated);
}

// The width is a minimum: shorter text is filled with blanks, longer text is returned whole and
// pushes later columns to the right.
TEST(ChangeLine, PadRightNeverCuts) {
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
}

}  // namespace
