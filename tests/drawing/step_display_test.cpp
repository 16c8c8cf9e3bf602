// Showing steps of the demo drawing: what each cell and text gets, and that a display writes
// only what changed.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>

#include "drawing/calculation.h"
#include "drawing/step_display.h"
#include "drawn_page.h"
#include "engine/pdu.h"
#include "engine/rst_print.h"

namespace {

using drawn::Network;

Network Demo() {
    return Network::Demo().Setting("StabilitySecs", "20").Setting("BackstopSecs", "120");
}

void Show(DrawnPage& p, SimWorld* step) {
    p.Scenario().SetDisplayPosition(step);
    Redisplay(p.page);
}

// The arrow a port's end of its segment shows, by the drawing contract: role and state.
std::string ExpectedNearArrow(const RstPort& port) {
    if (!port.portEnabled) return "9";
    const int32_t state = port.forwarding ? (port.operEdge ? 3 : 2) : port.learning ? 1 : 0;
    static const std::map<int32_t, std::array<const char*, 4>> arrows = {
        {UnknownPort, {{"0", "0", "0", "0"}}},     {DisabledPort, {{"23", "23", "23", "23"}}},
        {RootPort, {{"32", "31", "41", "41"}}},    {DesignatedPort, {{"36", "35", "42", "38"}}},
        {AlternatePort, {{"25", "24", "0", "0"}}}, {BackupPort, {{"26", "27", "28", "28"}}},
    };
    return arrows.at(port.selectedRole)[state];
}

// The demo's segment ends at bridge ports: segment, its end cell, bridge number, port.
struct PortEnd {
    const char* segment;
    const char* arrowCell;
    uint32_t bridge;
    int32_t port;
};
const PortEnd kPortEnds[] = {
    {"Seg.6", "BeginArrow", 1, 10}, {"Seg.6", "EndArrow", 3, 1},   {"Seg.7", "BeginArrow", 2, 6},
    {"Seg.7", "EndArrow", 3, 5},    {"Seg.8", "BeginArrow", 1, 7}, {"Seg.9", "BeginArrow", 2, 9},
    {"Seg.10", "BeginArrow", 3, 8},
};

TEST(StepDisplay, PortEndsShowRoleAndStateAtEveryStep) {
    DrawnPage p(Demo());
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    SimScenario& s = p.Scenario();
    for (int32_t n = 1; n <= s.GetSnapshotCount(); n += 7) {
        SimWorld* step = s.GetStep(n);
        Show(p, step);
        for (const PortEnd& e : kPortEnds) {
            const RstPort& port = *step->FindBridge(e.bridge)->FindPort(e.port);
            EXPECT_EQ(p.Formula(e.segment, e.arrowCell), ExpectedNearArrow(port))
                << "step " << n << " " << e.segment << " " << e.arrowCell;
        }
    }
    // The last step: the root's ports designated and forwarding.
    Show(p, s.GetNewestStep());
    EXPECT_EQ(p.Formula("Seg.6", "BeginArrow"), "42");
    EXPECT_EQ(p.Formula("Seg.6", "EndArrow"), "25");  // Bridge.3 reaches the root across the hub
    EXPECT_EQ(p.Text("Bridge.1/RootId_PathCost"), "  1, 0");
    EXPECT_EQ(p.Text("Bridge.3/RootId_PathCost"), "  1, 10");
    EXPECT_EQ(p.Text("Bridge.2/IdOfBridge"), "2");
    EXPECT_EQ(p.Text("Bridge.2/PortNumb9"), "9");
    EXPECT_EQ(p.Formula("Bridge.1/IBridge", "LineWeight"), "1.2pt");
    EXPECT_EQ(p.Formula("Seg.6", "LineWeight"), "1.0pt");
}

TEST(StepDisplay, FarEndShowsTheBpduSentInTheStep) {
    DrawnPage p(Demo());
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    SimScenario& s = p.Scenario();
    // Seg.8 runs from Bridge.1's port 7 to the hub: its hub end shows what that port sent.
    int32_t sentSteps = 0;
    for (int32_t n = 1; n <= s.GetSnapshotCount(); ++n) {
        SimWorld* step = s.GetStep(n);
        Show(p, step);
        const RstBridge& bridge = *step->FindBridge(1);
        const RstPort& port = *bridge.FindPort(7);
        std::string expected = "0";
        if (const Pdu* sent = bridge.SentRecords(port).Last()) {
            ++sentSteps;
            const uint8_t role = (sent->flags >> 2) & 3;
            if (role == 3)
                expected = (sent->flags & 0x02) ? "39" : "4";
            else if (role == 1 || role == 2)
                expected = (sent->flags & 0x40) ? "40" : "16";
            else
                expected = "19";
        }
        EXPECT_EQ(p.Formula("Seg.8", "EndArrow"), expected) << "step " << n;
    }
    EXPECT_GT(sentSteps, 3);
}

TEST(StepDisplay, LanLooksByColourMode) {
    struct Case {
        const char* mode;
        std::pair<const char*, const char*> lan1, lan3;
    };
    // LAN 1 is Seg.6 (drawn by its ports), LAN 3 the hub's, with Seg.11 drawn by its record.
    const Case cases[] = {
        {"No", {"1", "0"}, {"1", "0"}},
        {"Pat", {"3", "0"}, {"5", "0"}},
        {"Col", {"1", "3"}, {"1", "6"}},
        {"Both", {"1", "4"}, {"1", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        DrawnPage p(Demo().Setting("PatColBoth", c.mode).Setting("ShowLanIDs", "Yes"));
        ASSERT_EQ(p.BuildAndCalculate(), 0);
        Show(p, p.Scenario().GetNewestStep());
        EXPECT_EQ(p.Formula("Seg.6", "LinePattern"), c.lan1.first);
        EXPECT_EQ(p.Formula("Seg.6", "LineColor"), c.lan1.second);
        for (const char* seg : {"Seg.8", "Seg.11"}) {
            EXPECT_EQ(p.Formula(seg, "LinePattern"), c.lan3.first) << seg;
            EXPECT_EQ(p.Formula(seg, "LineColor"), c.lan3.second) << seg;
            EXPECT_EQ(p.Text(seg), "3") << seg;
        }
        EXPECT_EQ(p.Text("Seg.6"), "1");
    }
}

TEST(StepDisplay, ReshowingAStepWritesOnlyTheAlwaysWrittenBoxes) {
    DrawnPage p(Demo());
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    SimScenario& s = p.Scenario();
    // A step with role changes after an earlier one.
    SimWorld* changed = nullptr;
    for (int32_t n = 2; n <= s.GetSnapshotCount() && changed == nullptr; ++n)
        if (s.GetStep(n)->roleChanged) changed = s.GetStep(n);
    ASSERT_NE(changed, nullptr);
    Show(p, s.GetFirstStep());
    p.CountWrites();
    Show(p, changed);
    EXPECT_GT(p.Writes(), 3);
    p.CountWrites();
    Show(p, changed);
    // The step counter, the TIME box, the Activity List and the Port Probe's output.
    EXPECT_EQ(p.Writes(), 4);
    EXPECT_EQ(p.hosted.host.callCounts["Shape.put_Text"], 4);
}

TEST(StepDisplay, SegmentNumbersComeFromTheNames) {
    DrawnPage p(Demo());
    p.page.showSegmentNumbers = true;
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    Show(p, p.Scenario().GetNewestStep());
    // Segments at ports and the one the hub joins alike.
    for (const char* seg : {"Seg.6", "Seg.7", "Seg.10", "Seg.11"})
        EXPECT_EQ(p.Text(seg), std::string(seg).substr(4)) << seg;
    p.page.showSegmentNumbers = false;
    ToggleSegmentNumbers(p.page);
    for (const char* seg : {"Seg.6", "Seg.11"}) EXPECT_EQ(p.Text(seg), "") << seg;
    p.page.showSegmentNumbers = true;
    ToggleSegmentNumbers(p.page);
    EXPECT_EQ(p.Text("Seg.11"), "11");
}

}  // namespace
