// A stored change list replayed by the calculation: segment ends moved between hubs and into
// free space, and a bridge powered off, each at its time. The live ports move between LANs,
// the drawing shows the old end before a line's time and the new one after it, playing back
// and forth; a calculation restarted from a checkpoint gives the same later steps; and a
// drawing edited by hand so that it no longer matches the calculated network is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/calculation.h"
#include "drawing/relink.h"
#include "drawing/step_display.h"
#include "drawn_page.h"
#include "engine/class_pool.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_scenario.h"
#include "shared/error_codes.h"

namespace {

using drawn::At;
using drawn::Network;
using drawn::Port;

const char* const kHubA = "{00000000-0000-4000-8000-00000000000A}";
const char* const kHubB = "{00000000-0000-4000-8000-00000000000B}";
const char* const kHubletC = "{00000000-0000-4000-8000-00000000000C}";
const char* const kSeg1 = "{00000000-0000-4000-8000-000000000001}";
const char* const kSeg2 = "{00000000-0000-4000-8000-000000000002}";
const char* const kBody4 = "{00000000-0000-4000-8000-000000000044}";

// Four bridges: B1 and B2 meet B3 and B4 through point-to-point segments; B1's port 1 sits
// alone on Hub.A, B2's port 6 shares Hublet.C with B4's port 6, B3's port 6 sits on Hub.B.
// At 5 s Seg.2 moves from Hublet.C to Hub.B, at 8 s B4 powers off, at 9 s Seg.1 leaves
// Hub.A for free space.
Network ReplayNetwork() {
    Network n;
    n.Bridge("Bridge.1").Bridge("Bridge.2").Bridge("Bridge.3").Bridge("Bridge.4");
    n.Hub("Hub.A").Hub("Hub.B").Hublet("Hublet.C");
    n.Segment("Seg.1", Port("Bridge.1", 1), At("Hub.A", 1))
        .Segment("Seg.2", Port("Bridge.2", 6), At("Hublet.C", 1))
        .Segment("Seg.3", Port("Bridge.4", 6), At("Hublet.C", 2))
        .Segment("Seg.4", Port("Bridge.3", 6), At("Hub.B", 1))
        .Segment("Seg.5", Port("Bridge.1", 2), Port("Bridge.3", 1))
        .Segment("Seg.6", Port("Bridge.2", 1), Port("Bridge.1", 3))
        .Segment("Seg.7", Port("Bridge.4", 1), Port("Bridge.3", 2));
    n.UniqueId("Hub.A", kHubA).UniqueId("Hub.B", kHubB).UniqueId("Hublet.C", kHubletC);
    n.UniqueId("Seg.1", kSeg1).UniqueId("Seg.2", kSeg2).UniqueId("Bridge.4/IBridge", kBody4);
    n.ChangeRow(std::string("1 1 5000 ") + kSeg2 + " EndX 1 " + kHubletC + " Connections.X1 1 " +
                kHubB + " Connections.X2");
    n.ChangeRow(std::string("2 1 8000 ") + kBody4 + " 1 3");
    n.ChangeRow(std::string("1 1 9000 ") + kSeg1 + " EndX 1 " + kHubA +
                " Connections.X1 2 9#in 1#in");
    n.Setting("StabilitySecs", "20").Setting("BackstopSecs", "120");
    return n;
}

const RstPort& PortOf(const SimWorld& step, uint32_t bridge, int32_t connectionIndex) {
    const RstBridge* b = step.FindBridge(bridge);
    if (b == nullptr || b->FindPort(connectionIndex) == nullptr)
        throw std::runtime_error("no such port");
    return *b->FindPort(connectionIndex);
}

// Where a segment end is glued now ("" when free).
std::string GluedTo(const DrawnPage& p, const std::string& segment, const std::string& end) {
    const vhost::Connect* c = p.hosted.ModelPage()->GlueOf(p.Shape(segment), end);
    return c == nullptr ? std::string() : c->to->name + " " + c->toCell;
}

void Show(DrawnPage& p, int32_t clock) {
    p.Scenario().SetDisplayPosition(p.Scenario().FindSnapshotAt(clock));
    Redisplay(p.page);
}

// The number a build gave a bridge group (its bridge-ID box's Data3).
uint32_t NumberOf(const DrawnPage& p, int32_t bridge) {
    return static_cast<uint32_t>(
        std::stoul(p.Data("Bridge." + std::to_string(bridge) + "/IdOfBridge", 3), nullptr, 16));
}

TEST(ChangeReplay, LinesMovePortsAndPowerAtTheirTimes) {
    DrawnPage p(ReplayNetwork());
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    ASSERT_TRUE(p.hosted.boxes.empty());
    SimScenario& s = p.Scenario();
    ASSERT_EQ(p.page.changeList.GetSize(), 3);
    const uint32_t kB1 = NumberOf(p, 1), kB2 = NumberOf(p, 2), kB3 = NumberOf(p, 3),
                   kB4 = NumberOf(p, 4);

    // A step just before each line's time and one just after it.
    for (int32_t t : {5000, 5001, 8000, 8001, 9000, 9001})
        ASSERT_EQ(s.FindSnapshotAt(t)->Clock(), t) << t;

    const SimWorld& before = *s.FindSnapshotAt(5000);
    const SimWorld& after = *s.FindSnapshotAt(5001);
    // Seg.2's port leaves the hublet it shared with B4 for Hub.B, B3's LAN.
    EXPECT_EQ(PortOf(before, kB2, 6).lanId, PortOf(before, kB4, 6).lanId);
    EXPECT_NE(PortOf(before, kB2, 6).lanId, PortOf(before, kB3, 6).lanId);
    EXPECT_EQ(PortOf(after, kB2, 6).lanId, PortOf(after, kB3, 6).lanId);
    EXPECT_NE(PortOf(after, kB2, 6).lanId, PortOf(after, kB4, 6).lanId);
    // On the hublet it was point to point; on the shared hub it is not, though its link
    // stayed up through the move.
    EXPECT_EQ(PortOf(before, kB2, 6).operPointToPointMAC, 1);
    EXPECT_EQ(PortOf(after, kB2, 6).portEnabled, 1);
    EXPECT_EQ(PortOf(after, kB2, 6).operPointToPointMAC, 0);

    // B4 powers off at 8 s; its port on the hublet goes down, and so does nothing else's.
    EXPECT_EQ(s.FindSnapshotAt(8000)->FindBridge(kB4)->power, pow_ON);
    EXPECT_EQ(s.FindSnapshotAt(8001)->FindBridge(kB4)->power, pow_OFF);
    EXPECT_EQ(PortOf(*s.FindSnapshotAt(8001), kB4, 6).portEnabled, 0);

    // Seg.1 pulled off Hub.A at 9 s: B1's port 1 is alone and its link goes down.
    EXPECT_EQ(PortOf(*s.FindSnapshotAt(9000), kB1, 1).portEnabled, 1);
    EXPECT_EQ(PortOf(*s.FindSnapshotAt(9001), kB1, 1).portEnabled, 0);
    // A checkpoint follows every applied line.
    for (int32_t t : {5001, 8001, 9001}) EXPECT_EQ(s.FindCheckpointAt(t)->Clock(), t) << t;
    // The live world took the re-read LANs with their ring's tail, where the next LAN joins.
    const SimWorld& live = *s.GetLiveWorld();
    EXPECT_EQ(live.lastLan->next, live.lanRing);
}

TEST(ChangeReplay, PlaybackMovesTheDrawingBackAndForth) {
    DrawnPage p(ReplayNetwork());
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    struct Expect {
        int32_t clock;
        std::string seg2End;
        std::string body4Pattern;
        std::string seg1End;
    };
    // A step's drawing holds every line of its time or earlier (the step at a line's own
    // time already shows it; its network state is the one before).
    const Expect table[] = {
        {9500, "Hub.B Connections.X2", "3", ""},
        {0, "Hublet.C Connections.X1", "1", "Hub.A Connections.X1"},
        {5001, "Hub.B Connections.X2", "1", "Hub.A Connections.X1"},
        {4999, "Hublet.C Connections.X1", "1", "Hub.A Connections.X1"},
        {5000, "Hub.B Connections.X2", "1", "Hub.A Connections.X1"},
        {8001, "Hub.B Connections.X2", "3", "Hub.A Connections.X1"},
        {9001, "Hub.B Connections.X2", "3", ""},
        {8999, "Hub.B Connections.X2", "3", "Hub.A Connections.X1"},
        {7999, "Hub.B Connections.X2", "1", "Hub.A Connections.X1"},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.clock);
        Show(p, e.clock);
        EXPECT_EQ(GluedTo(p, "Seg.2", "EndX"), e.seg2End);
        EXPECT_EQ(p.Formula("Bridge.4/IBridge", "LinePattern"), e.body4Pattern);
        EXPECT_EQ(GluedTo(p, "Seg.1", "EndX"), e.seg1End);
        if (e.seg1End.empty()) {
            EXPECT_EQ(p.Formula("Seg.1", "EndX"), "9 in");
        }
    }
}

TEST(ChangeReplay, RestartFromACheckpointGivesTheSameLaterSteps) {
    DrawnPage whole(ReplayNetwork().Setting("CheckpointEvery", "50"));
    ASSERT_EQ(whole.BuildAndCalculate(), 0);
    const std::string expected = AllLines(whole.Scenario());

    DrawnPage p(ReplayNetwork().Setting("CheckpointEvery", "50"));
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    SimScenario& s = p.Scenario();
    // A checkpoint between the lines: the later lines are due again after the restart.
    SimWorld* checkpoint = s.FindCheckpointAt(7999);
    ASSERT_GT(checkpoint->Clock(), 5000);
    ASSERT_LT(checkpoint->Clock(), 8000);
    const int32_t t0 = checkpoint->Clock();
    s.ReplaceLiveWorld(checkpoint);
    s.TruncateAfter(t0);
    Show(p, t0);
    ASSERT_EQ(Calculate(p.page, CalcMode_Stable, 0), 0);
    EXPECT_EQ(AllLines(s), expected);
}

TEST(ChangeReplay, ADrawingThatNoLongerMatchesIsRefused) {
    // A walk that reads the drawing but finds other bridges than the scenario's says so; a
    // walk that cannot read it gives the walk's own message.
    const char* const kChanged = "A bridge or port was added or removed since the build";
    struct Edit {
        const char* name;
        void (*apply)(DrawnPage&);
        int32_t refusal;  // 0: accepted
        const char* message;
    };
    const Edit edits[] = {
        {"bridge number in Data3",
         [](DrawnPage& p) { p.Shape("Bridge.3/IdOfBridge")->data[2] = "999"; },
         ERR_CALC_BRIDGES_CHANGED, kChanged},
        {"Data3 emptied", [](DrawnPage& p) { p.Shape("Bridge.3/IdOfBridge")->data[2] = ""; },
         ERR_DRAW_BRIDGE_NOT_IN_DATA3, "Sys err, Bridge Number not in data3 on subsequent walk"},
        {"two bridges with one number",
         [](DrawnPage& p) {
             p.Shape("Bridge.3/IdOfBridge")->data[2] = p.Data("Bridge.2/IdOfBridge", 3);
         },
         ERR_CALC_BRIDGES_CHANGED, kChanged},
        // The port keeps its number in the scenario; it is found by its connection point.
        {"a port box's requested number",
         [](DrawnPage& p) { p.Shape("Bridge.2/PortNumb6")->data[0] = "3"; }, 0, ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        DrawnPage p(ReplayNetwork());
        ASSERT_EQ(p.BuildAndCalculate(), 0);
        SimScenario& s = p.Scenario();
        const uint32_t kB2 = NumberOf(p, 2), kB3 = NumberOf(p, 3), kB4 = NumberOf(p, 4);
        // Restart from the start, as a calculation asked for at time 0 does.
        s.ReplaceLiveWorld(s.FindCheckpointAt(0));
        s.TruncateAfter(0);
        Show(p, 0);
        e.apply(p);
        const int32_t r = Calculate(p.page, CalcMode_Stable, 0);
        if (e.refusal != 0) {
            EXPECT_EQ(r, e.refusal);
            ASSERT_EQ(p.hosted.boxes.size(), 1u);
            EXPECT_EQ(p.hosted.boxes[0].text, e.message);
            // The steps so far stay, up to the line's own time; the live world keeps its LANs.
            EXPECT_EQ(s.GetNewestStep()->Clock(), 5000);
            // That step is the one the drawing shows, with the line its time puts on it.
            EXPECT_EQ(s.GetShownPosition(), s.GetNewestStep());
            EXPECT_EQ(GluedTo(p, "Seg.2", "EndX"), "Hub.B Connections.X2");
            EXPECT_EQ(PortOf(*s.GetLiveWorld(), kB2, 6).lanId,
                      PortOf(*s.GetLiveWorld(), kB4, 6).lanId);
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(p.hosted.boxes.empty());
            EXPECT_EQ(PortOf(*s.FindSnapshotAt(5001), kB2, 6).lanId,
                      PortOf(*s.FindSnapshotAt(5001), kB3, 6).lanId);
        }
    }
}

TEST(ChangeReplay, AnExtraBridgeIsRefusedWithoutWalkingPastTheRing) {
    DrawnPage p(ReplayNetwork());
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    SimScenario& s = p.Scenario();
    s.ReplaceLiveWorld(s.FindCheckpointAt(0));
    s.TruncateAfter(0);
    Show(p, 0);
    // A fifth bridge glued to Hub.B appears in the drawing: the re-walk finds one bridge more.
    std::string error;
    Network extra;
    extra.Bridge("Bridge.9");
    auto doc = vhost::ParseDrawing(extra.Text(), "extra.json", &error);
    ASSERT_TRUE(doc) << error;
    std::unique_ptr<vhost::Shape> bridge = std::move(doc->pages[0]->shapes[0]);
    vhost::Shape* added = p.hosted.host.app.AddShape(p.hosted.ModelPage(), std::move(bridge), 0);
    p.hosted.host.app.Glue(p.Shape("Seg.4"), "EndX", added->FindChild("IBridge"), "Connections.X1");
    // The new bridge has no number in its Data3 yet: the walk itself stops there.
    const int32_t r = Calculate(p.page, CalcMode_Stable, 0);
    EXPECT_EQ(r, ERR_DRAW_BRIDGE_NOT_IN_DATA3);
    EXPECT_EQ(p.hosted.boxes.size(), 1u);
}

}  // namespace

namespace {

// Memory that runs out while a line's move is read back in: in the temporary scenario itself
// (the first allocation) or anywhere in its walk. The calculation ends with one message and
// the steps so far; the page keeps its own scenario, whose live ports stay on their LANs. A
// bridge's own block that cannot be had is the drawing reader's failure to create the bridge,
// with that message.
TEST(ChangeReplay, MemoryRunningOutInTheRereadEndsTheCalculationAndKeepsTheScenario) {
    const std::int64_t counts[] = {1, 2, 10, 60};
    for (std::int64_t count : counts) {
        SCOPED_TRACE(count);
        DrawnPage p(ReplayNetwork());
        ASSERT_GE(BuildScenario(p.page), 0);
        SimScenario& s = p.Scenario();
        ASSERT_EQ(Calculate(p.page, CalcMode_ToTime, 5000), 0);
        const uint32_t kB2 = NumberOf(p, 2), kB4 = NumberOf(p, 4);
        const int32_t steps = s.GetSnapshotCount();
        // The next iteration applies the move of Seg.2 and reads the drawing again.
        ClassPool::FailAllocationAfter(count);
        const int32_t r = Calculate(p.page, CalcMode_Stable, 0);
        ClassPool::FailAllocationAfter(0);
        ASSERT_EQ(p.hosted.boxes.size(), 1u);
        if (r == ERR_DRAW_BRIDGE_NOT_CREATED) {
            EXPECT_NE(count, 1);
            EXPECT_EQ(p.hosted.boxes[0].text, "Sys err, the RstBridge was not created!");
        } else {
            EXPECT_EQ(r, ERR_CALC_OUT_OF_MEMORY);
            EXPECT_EQ(p.hosted.boxes[0].text,
                      "The calculation stopped for want of memory; steps so far shown");
        }
        EXPECT_EQ(p.page.scenario, &s);
        EXPECT_EQ(s.GetSnapshotCount(), steps);
        EXPECT_EQ(s.GetNewestStep()->Clock(), 5000);
        EXPECT_EQ(s.GetShownPosition(), s.GetNewestStep());
        EXPECT_EQ(GluedTo(p, "Seg.2", "EndX"), "Hub.B Connections.X2");
        EXPECT_EQ(PortOf(*s.GetLiveWorld(), kB2, 6).lanId, PortOf(*s.GetLiveWorld(), kB4, 6).lanId);
    }
}

}  // namespace
