// The display tables against the values the drawing contract gives for each role, state,
// far-end code, LAN id and colour mode.
#include "drawing/display_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_world.h"

namespace {

// One row of the port-end table test: the port fields to set, the line end size to look up, and
// the arrow and size expected back. The expected values are strings because the tables hold cell
// formulas, not numbers.
struct PortCase {
    int32_t selectedRole;
    // When false this outranks the role and the other flags: the row with RootPort, learning and
    // forwarding still expects arrow 9.
    bool enabled;
    bool learning;
    bool forwarding;
    bool edge;
    int32_t lineEndSize;
    const char* arrow;
    const char* size;
};

// Each row goes through two lookups: PortEndRow reduces the port's fields to a table row, then
// PortEndArrow picks that row's entry for the size. The number runs noted beside some rows are the
// size formulas for line end sizes 1 to 6, so 1 2 3 4 4 5 gives "1" at size 1 and "4" at size 5.
TEST(DisplayTables, PortEndArrowByRoleStateAndSize) {
    const PortCase cases[] = {
        {RootPort, true, true, true, false, 5, "41", "4"},  // Root forwarding
        {RootPort, true, true, true, false, 6, "41", "5"},
        {RootPort, true, false, false, false, 5, "32", "4"},      // Root discarding
        {RootPort, true, true, false, false, 5, "31", "4"},       // Root learning
        {DesignatedPort, true, true, true, false, 5, "42", "4"},  // forwarding: 1 2 3 4 4 5
        {DesignatedPort, true, true, true, false, 1, "42", "1"},
        {DesignatedPort, true, true, true, true, 5, "38", "3"},  // on an edge: 1 1 2 2 3 4
        {DesignatedPort, true, true, true, true, 2, "38", "1"},
        {DesignatedPort, true, false, false, false, 3, "36", "2"},
        {AlternatePort, true, false, false, false, 5, "25", "4"},
        {AlternatePort, true, true, false, false, 5, "24", "4"},
        {BackupPort, true, false, false, false, 4, "26", "3"},
        {BackupPort, true, true, true, false, 4, "28", "3"},
        {DisabledPort, true, false, false, false, 6, "23", "4"},  // 0 0 1 1 2 4
        {DisabledPort, true, false, false, false, 3, "23", "1"},
        {UnknownPort, true, true, true, true, 6, "0", "4"},
        {RootPort, false, true, true, false, 5, "9", "0"},  // not enabled: 0 0 0 0 0 2
        {DesignatedPort, false, false, false, false, 6, "9", "2"},
        {RootPort, true, true, true, false, 9, "41", "5"},  // size held to 1..6
    };
    std::unique_ptr<SimWorld> world(new SimWorld());
    RstBridge* bridge = new RstBridge(world.get(), 0x111, 6, 20000, 2000, 15000);
    RstPort* port = new RstPort(bridge, 1, nullptr, 0, 0, Auto);
    // One port serves all the rows, so each pass sets all five fields; a field left out would
    // carry over from the row before. No protocol machinery runs here: the state is written
    // straight into the port.
    for (const PortCase& c : cases) {
        port->selectedRole = c.selectedRole;
        port->portEnabled = c.enabled;
        port->learning = c.learning;
        port->forwarding = c.forwarding;
        port->operEdge = c.edge;
        const ArrowLook look = PortEndArrow(PortEndRow(*port), c.lineEndSize);
        EXPECT_EQ(look.arrow.text, c.arrow)
            << "role " << c.selectedRole << " size " << c.lineEndSize;
        EXPECT_EQ(look.size.text, c.size) << "role " << c.selectedRole << " size " << c.lineEndSize;
    }
}

TEST(DisplayTables, FarEndArrowFromTheSentBpdu) {
    struct Case {
        uint8_t role;
        uint8_t flags;
        int32_t code;
        const char* arrow;
        const char* size6;
    };
    // The rows also fix which input wins. Agreement outranks proposal, as a root port with both
    // flags gives code 4, while an unknown role outranks agreement and gives code 5.
    const Case cases[] = {
        {Pdu::kRoleDesignated, 0, 1, "4", "4"},
        {Pdu::kRoleDesignated, Pdu::kFlagProposal, 2, "39", "4"},
        {Pdu::kRoleRoot, 0, 3, "16", "4"},
        {Pdu::kRoleAlternateOrBackup, Pdu::kFlagAgreement, 4, "40", "4"},
        {Pdu::kRoleRoot, Pdu::kFlagAgreement | Pdu::kFlagProposal, 4, "40", "4"},
        {Pdu::kRoleUnknown, Pdu::kFlagAgreement, 5, "19", "4"},
    };
    for (const Case& c : cases) {
        Pdu bpdu;
        // The flags go in before the role because an RST BPDU carries the role inside the flags
        // octet; assigning the whole octet afterwards could wipe it.
        bpdu.flags = c.flags;
        bpdu.SetRole(c.role);
        EXPECT_EQ(PortStateCode(bpdu), c.code);
        EXPECT_EQ(LookupKeyedRow(c.code, 6).arrow.text, c.arrow);
        EXPECT_EQ(LookupKeyedRow(c.code, 6).size.text, c.size6);
    }
    // Code 0: nothing sent; its sizes run 0 to 5, the others 0 1 1 2 3 4.
    EXPECT_EQ(LookupKeyedRow(0, 6).arrow.text, "0");
    EXPECT_EQ(LookupKeyedRow(0, 6).size.text, "5");
    // Size 3 takes the third entry of each run: "1" from 0 1 1 2 3 4 here, "2" from 0 to 5 for
    // code 0 below.
    EXPECT_EQ(LookupKeyedRow(2, 3).size.text, "1");
    EXPECT_EQ(LookupKeyedRow(0, 3).size.text, "2");
}

TEST(DisplayTables, LanLooksRepeatByMode) {
    struct Case {
        int32_t lanId;
        int32_t mode;
        const char* pattern;
        const char* color;
    };
    // Mode 0 gives one look, mode 1 varies the pattern, mode 2 the colour and mode 3 both: LANs 5,
    // 10 and 15 share colour 3 there but differ in pattern. The last two rows cover a negative id
    // and a mode outside 0 to 3, which must still give a look.
    const Case cases[] = {
        {1, 0, "1", "0"},  {5, 0, "1", "0"},  {1, 1, "3", "0"}, {8, 1, "2", "0"},
        {7, 1, "9", "0"},  {9, 2, "1", "3"},  {8, 2, "1", "2"}, {6, 2, "1", "10"},
        {15, 3, "1", "3"}, {16, 3, "1", "4"}, {5, 3, "2", "3"}, {14, 3, "9", "2"},
        {10, 3, "9", "3"}, {-4, 2, "1", "2"}, {3, 7, "1", "0"},
    };
    for (const Case& c : cases) {
        const LanLook look = LanLookFor(c.lanId, c.mode);
        EXPECT_EQ(look.pattern.text, c.pattern) << c.lanId << " mode " << c.mode;
        EXPECT_EQ(look.color.text, c.color) << c.lanId << " mode " << c.mode;
    }
}

TEST(DisplayTables, LineWeightsBySize) {
    // Sizes count from 1 and the arrays from 0, hence size - 1 below: size 3 expects 0.72pt for a
    // bridge and 0.6pt for a segment.
    const char* bridge[] = {"0.5pt", "0.5pt", "0.72pt", "0.9pt", "1.2pt", "3pt"};
    const char* seg[] = {"0.5pt", "0.5pt", "0.6pt", "0.72pt", "1.0pt", "2pt"};
    for (int32_t size = 1; size <= 6; ++size) {
        EXPECT_EQ(BridgeLineWeight(size).text, bridge[size - 1]);
        EXPECT_EQ(SegLineWeight(size).text, seg[size - 1]);
    }
}

// The display writes a formula in the wide form the table keeps beside its text: the two must
// be the same formula in every row of every table.
TEST(DisplayTables, WideFormOfEveryFormulaIsItsText) {
    const auto expectSame = [](const TableFormula& f) {
        // Checked separately because an entry with both forms empty would pass the comparison
        // below.
        EXPECT_FALSE(f.text.empty());
        EXPECT_EQ(f.wide, VBstr::FromAnsi(f.text)) << f.text;
    };
    for (int32_t size = 1; size <= 6; ++size) {
        expectSame(BridgeLineWeight(size));
        expectSame(SegLineWeight(size));
        // Row numbers are passed in directly, without a port, since the 19 port cases above cannot
        // reach all 28 rows.
        for (int32_t row = 0; row < 28; ++row) {
            expectSame(PortEndArrow(row, size).arrow);
            expectSame(PortEndArrow(row, size).size);
        }
        // Codes 1 to 5 are those PortStateCode is expected to return above; 0 stands for nothing
        // sent.
        for (int32_t code = 0; code <= 5; ++code) {
            expectSame(LookupKeyedRow(code, size).arrow);
            expectSame(LookupKeyedRow(code, size).size);
        }
    }
    // LAN looks take no size, so they are walked once, outside the size loop.
    for (int32_t mode = 0; mode <= 3; ++mode) {
        for (int32_t lanId = 0; lanId < 15; ++lanId) {
            expectSame(LanLookFor(lanId, mode).pattern);
            expectSame(LanLookFor(lanId, mode).color);
        }
    }
}

}  // namespace
