// Reading drawings: the LANs, ports and flags a walk makes, the numbers it writes into the
// drawing, and the drawings it refuses with their codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/calculation.h"
#include "drawing/display_bindings.h"
#include "drawing/shape_access.h"
#include "drawn_page.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "shared/error_codes.h"

namespace {

using drawn::At;
using drawn::Network;
using drawn::Port;

// The ports on a LAN's ring in ring order, as "bridge.port".
std::vector<std::string> RingOf(const SimLan& lan) {
    std::vector<std::string> out;
    for (Node* n = lan.hub->next; n != lan.hub; n = n->next) {
        const RstPort* p = static_cast<const RstPort*>(n->owner);
        char text[32];
        std::snprintf(text, sizeof text, "%x.%d", p->bridge->number, p->connectionIndex);
        out.push_back(text);
    }
    return out;
}

// The LAN id of a bridge's port at a connection point.
int32_t LanAt(const SimWorld& world, uint32_t bridge, int32_t point) {
    return world.FindBridge(bridge)->FindPort(point)->lanId;
}

TEST(DrawingReader, WalkOrderLansAndFlags) {
    // G1's body: S1 to G2's body, then S2 to a hub H, which also has S3 to an end station.
    Network n;
    n.Bridge("Bridge.G1").Bridge("Bridge.G2").Hub("Hub.H").EndStation("EndStation.E");
    n.Segment("Seg.S1", Port("Bridge.G1", 1), Port("Bridge.G2", 6))
        .Segment("Seg.S2", Port("Bridge.G1", 2), At("Hub.H", 1))
        .Segment("Seg.S3", At("Hub.H", 2), At("EndStation.E", 1))
        .Segment("Seg.Loose", drawn::Free(), drawn::Free());
    DrawnPage p(n);
    ASSERT_GE(BuildScenario(p.page), 0);
    const SimWorld& built = *p.Scenario().GetBuiltWorld();
    EXPECT_EQ(p.Data("Bridge.G1/IdOfBridge", 3), "111");
    EXPECT_EQ(p.Data("Bridge.G2/IdOfBridge", 3), "222");
    const SimLan* lan1 = built.FindLan(1);
    const SimLan* lan2 = built.FindLan(2);
    ASSERT_TRUE(lan1 && lan2);
    EXPECT_EQ(built.LanCount(), 2);
    // G2, reached through S1, makes its port first.
    EXPECT_EQ(RingOf(*lan1), (std::vector<std::string>{"222.6", "111.1"}));
    EXPECT_EQ(RingOf(*lan2), (std::vector<std::string>{"111.2"}));
    EXPECT_EQ(lan1->sharedHub, 0);
    EXPECT_EQ(lan2->endStation, 1);
    EXPECT_EQ(lan2->sharedHub, 1);
    EXPECT_EQ(lan2->attached, 1);
    // S3 is drawn by its own record; S2 by its port.
    ASSERT_EQ(lan2->segments.GetSize(), 1);
    EXPECT_EQ(lan2->segments.GetAt(0)->name, "Seg.S3");
    EXPECT_EQ(p.Data("Seg.S1", 1), "1");
    EXPECT_EQ(p.Data("Seg.S2", 1), "2");
    EXPECT_EQ(p.Data("Seg.S3", 1), "2");
    // The loose segment has a record but belongs to no LAN and keeps its Data fields.
    EXPECT_NE(p.Scenario().FindSimSeg("Seg.Loose"), nullptr);
    EXPECT_EQ(p.Data("Seg.Loose", 1), "");
    // Far ends: on a bridge 0, on a hub 1.
    EXPECT_EQ(built.FindBridge(0x111)->FindPort(1)->farEndFree, 0);
    EXPECT_EQ(built.FindBridge(0x111)->FindPort(2)->farEndFree, 1);
    EXPECT_EQ(built.FindBridge(0x111)->portCount, 2);
}

TEST(DrawingReader, TheWalkAsksTheHostOnceForWhatItReadsOfAShape) {
    // A ring of 12 bridges with chords: 36 segments, each between two bridges, so 72 ports.
    // The walk comes by every segment from both its bridges and crosses it twice, and comes
    // by every body again from each of its segments; what it reads of them it asks the host
    // for once.
    constexpr int64_t kBridges = 12;
    constexpr int64_t kSegments = 36;
    constexpr int64_t kPorts = 2 * kSegments;
    DrawnPage p(Network::Mesh(kBridges, 3));
    p.hosted.host.countCalls = true;
    ASSERT_GE(BuildScenario(p.page), 0);
    struct Case {
        const char* method;
        int64_t calls;
    };
    const Case cases[] = {
        // A segment's glued ends, and the shape at each.
        {"Shape.Connects", kSegments},
        {"Connect.ToSheet", 2 * kSegments},
        // Each end of a segment, once: a port's own end is one of its segment's ends.
        {"Connect.FromCell", 2 * kSegments},
        // The name of each port's connection point and of each segment end's cell.
        {"Cell.Name", kPorts + 2 * kSegments},
        // The visit mark of a body and of a segment when first met; each port box's priority.
        {"Shape.Data3", kBridges + kSegments + kPorts},
        // A segment's hub mark when first met; each port box's options.
        {"Shape.Data2", kSegments + kPorts},
        // Each segment's arrows at both ends and its three line cells, shared by its two
        // ports; each body's three; and the activation icon's size and place.
        {"Shape.Cells", 7 * kSegments + 3 * kBridges + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(p.hosted.host.callCounts[c.method], c.calls);
    }
}

TEST(DrawingReader, EachPortDrawsTheEndOfItsSegmentItIsGluedAt) {
    // Seg.Loop has both its ends on Bridge.1's body; Seg.1 goes from Bridge.1 to Bridge.2.
    Network n;
    n.Bridge("Bridge.1").Bridge("Bridge.2");
    n.Segment("Seg.Loop", Port("Bridge.1", 1), Port("Bridge.1", 2))
        .Segment("Seg.1", Port("Bridge.1", 3), Port("Bridge.2", 1));
    DrawnPage p(n);
    ASSERT_GE(BuildScenario(p.page), 0);
    const SimWorld& built = *p.Scenario().GetBuiltWorld();
    struct Case {
        uint32_t bridge;
        int32_t point;
        const char* arrow;  // the segment's arrow cell at the port's end
        const char* size;
    };
    const Case cases[] = {
        {0x111, 1, "BeginArrow", "BeginArrowSize"},
        {0x111, 2, "EndArrow", "EndArrowSize"},
        {0x111, 3, "BeginArrow", "BeginArrowSize"},
        {0x222, 1, "EndArrow", "EndArrowSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bridge << "." << c.point);
        const RstBridge* bridge = built.FindBridge(c.bridge);
        ASSERT_NE(bridge, nullptr);
        const RstPort* port = bridge->FindPort(c.point);
        ASSERT_NE(port, nullptr);
        const RstPortDisplay* d = PortDisplay(*port);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(CellName(d->nearArrow), c.arrow);
        EXPECT_EQ(CellName(d->nearArrowSize), c.size);
        // The far end is on a bridge, whose port draws it.
        EXPECT_FALSE(d->farArrow.IsSet());
        EXPECT_EQ(port->farEndFree, 0);
    }
    // The loop's two ports are one LAN, Seg.1's another.
    EXPECT_EQ(LanAt(built, 0x111, 1), LanAt(built, 0x111, 2));
    EXPECT_NE(LanAt(built, 0x111, 1), LanAt(built, 0x111, 3));
    EXPECT_EQ(LanAt(built, 0x111, 3), LanAt(built, 0x222, 1));
}

TEST(DrawingReader, NumbersFromTheBoxes) {
    Network n;
    // A request above 0xfff would alias another bridge's address: it asks for nothing.
    n.Bridge("Bridge.1", "1000").Bridge("Bridge.2", "1ab");
    // Two boxes asking for ff: 255, then 256, whose port keeps its low 8 bits, 0.
    n.PortBox("Bridge.1", 1, "ff").PortBox("Bridge.1", 2, "ff");
    n.Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6))
        .Segment("Seg.2", Port("Bridge.1", 2), Port("Bridge.2", 7));
    DrawnPage p(n);
    ASSERT_GE(BuildScenario(p.page), 0);
    EXPECT_EQ(p.Data("Bridge.1/IdOfBridge", 3), "111");
    EXPECT_EQ(p.Data("Bridge.2/IdOfBridge", 3), "1ab");
    const RstBridge* b1 = p.Scenario().GetBuiltWorld()->FindBridge(0x111);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->FindPort(1)->number, 255);
    EXPECT_EQ(b1->FindPort(2)->number, 0);
    ASSERT_EQ(Calculate(p.page, CalcMode_Stable, 0), 0);
}

TEST(DrawingReader, RefusedDrawings) {
    struct Case {
        const char* name;
        Network drawing;
        int32_t code;
    };
    Network twoAtOnePoint;
    twoAtOnePoint.Bridge("Bridge.1").Bridge("Bridge.2").Bridge("Bridge.3");
    twoAtOnePoint.Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6))
        .Segment("Seg.2", Port("Bridge.3", 1), Port("Bridge.2", 6));
    Network noBox;
    noBox.Bridge("Bridge.1")
        .Bridge("Bridge.2")
        .Segment("Seg.1", Port("Bridge.1", 7), Port("Bridge.2", 6));
    Network noBody;
    noBody.Bridge("Bridge.1");
    Network badBox;
    badBox.Bridge("Bridge.1")
        .Bridge("Bridge.2")
        .Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6));
    Network notAPoint;
    notAPoint.Bridge("Bridge.1")
        .Bridge("Bridge.2")
        .Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6));
    const Case cases[] = {
        {"two segments at one point", twoAtOnePoint, ERR_PORT_TWO_SEGMENTS},
        {"no port box for the point", noBox, ERR_DRAW_PORTNUMB_MISSING},
        {"a bridge group without a body", noBody, ERR_DRAW_NO_IBRIDGE},
        {"a port box numbered 11", badBox, ERR_DRAW_PORTNUMB_RANGE},
        {"glued to the body's pin", notAPoint, ERR_DRAW_NOT_CONNECTION_POINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnPage p(c.drawing);
        const std::string name = c.name;
        if (name == "no port box for the point") p.Shape("Bridge.1/PortNumb7")->name = "Label7";
        if (name == "a bridge group without a body") p.Shape("Bridge.1/IBridge")->name = "Body";
        if (name == "a port box numbered 11") p.Shape("Bridge.1/PortNumb3")->name = "PortNumb11";
        if (name == "glued to the body's pin") {
            p.hosted.host.app.Unglue(p.Shape("Seg.1"), "EndX");
            p.hosted.host.app.Glue(p.Shape("Seg.1"), "EndX", p.Shape("Bridge.2/IBridge"), "PinX");
        }
        EXPECT_EQ(BuildScenario(p.page), c.code);
        EXPECT_EQ(p.hosted.boxes.size(), 1u);
    }
}

TEST(DrawingReader, AStaleLanNumberIsRefused) {
    // The walk's write of a segment's LAN number fails, so Data1 still holds what the file
    // gave it: a LAN this walk never made.
    Network n;
    n.Bridge("Bridge.1")
        .Bridge("Bridge.2")
        .Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6));
    n.SetPageObject("Seg.1", "data1", "ff");
    DrawnPage p(n);
    p.hosted.host.app.injections["Shape.put_Data1"] = {-1, 0};
    EXPECT_EQ(BuildScenario(p.page), ERR_DRAW_LAN_NOT_ALLOCATED);
    EXPECT_EQ(p.hosted.boxes.size(), 1u);
}

TEST(DrawingReader, PowerAndVersionFromTheBody) {
    Network n;
    n.Bridge("Bridge.1").Bridge("Bridge.2").Bridge("Bridge.3");
    n.Body("Bridge.1", "LinePattern", "3")
        .Body("Bridge.2", "LinePattern", "7")
        .Body("Bridge.2", "LineColor", "");
    n.Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6))
        .Segment("Seg.2", Port("Bridge.2", 1), Port("Bridge.3", 6));
    {
        DrawnPage p(n);
        ASSERT_GE(BuildScenario(p.page), 0);
        const SimWorld& w = *p.Scenario().GetBuiltWorld();
        EXPECT_EQ(w.FindBridge(0x111)->power, pow_OFF);
        EXPECT_EQ(p.Formula("Bridge.1/IBridge", "LinePattern"), "3");
        EXPECT_EQ(w.FindBridge(0x222)->power, pow_ON);
        EXPECT_EQ(p.Formula("Bridge.2/IBridge", "LinePattern"), "1");
        EXPECT_EQ(w.FindBridge(0x222)->ForceProtocolVersion, 0);
        EXPECT_EQ(w.FindBridge(0x333)->ForceProtocolVersion, 2);
        // The port of an off bridge is attached but not powered.
        EXPECT_EQ(w.FindLan(1)->attached, 2);
        EXPECT_EQ(w.FindLan(1)->powered, 1);
    }
    {
        // With a seed every bridge that is not off starts, and powers up by a line of its own.
        DrawnPage p(n.Setting("RandomSeed", "7"));
        ASSERT_GE(BuildScenario(p.page), 0);
        EXPECT_EQ(p.Formula("Bridge.2/IBridge", "LinePattern"), "2");
        EXPECT_EQ(p.Scenario().GetBuiltWorld()->FindBridge(0x222)->power, pow_Starting);
        EXPECT_EQ(p.page.changeList.GetSize(), 2);
        for (int32_t i = 0; i < p.page.changeList.GetSize(); ++i) {
            EXPECT_TRUE(p.page.changeList.GetAt(i)->autoGenerated);
            EXPECT_GE(p.page.changeList.GetAt(i)->time, 1);
            EXPECT_LT(p.page.changeList.GetAt(i)->time, 2000);
        }
    }
}

}  // namespace
