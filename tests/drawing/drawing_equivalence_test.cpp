// Drawn networks calculated to stability against the same networks built in code: the same
// final roles and states and the same Activity List lines. The code side builds each network
// by hand in the order the drawing reader walks the drawing (bridges as first reached, a port
// made once its segment's walk returns), so that a port on the wrong LAN, a lost option or a
// LAN joined in another order shows up as a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/calculation.h"
#include "drawn_page.h"
#include "engine/demo_network.h"
#include "engine/net_harness.h"
#include "engine/scenario_harness.h"

namespace {

using drawn::Network;
using drawn::Port;

constexpr int32_t kStabilitySecs = 20;
constexpr int32_t kBackstopSecs = 120;

Network WithSettings(Network net) {
    net.Setting("StabilitySecs", std::to_string(kStabilitySecs))
        .Setting("BackstopSecs", std::to_string(kBackstopSecs));
    return net;
}

NetPortOptions At(int32_t n) {
    NetPortOptions o;
    o.number = n;
    o.autoEdge = 1;  // the AutoEdge setting's default
    return o;
}

// The start-up power lines' times, drawn from the run time's generator independently: the
// seed, two numbers discarded, then one number per bridge in number order; r * 2000 / 32768
// ms, never before 1 ms.
std::vector<int32_t> PowerUpTimes(uint32_t seed, int32_t bridges) {
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    };
    next();
    next();
    std::vector<int32_t> times;
    for (int32_t i = 0; i < bridges; ++i) times.push_back(std::max(1, next() * 2000 / 32768));
    return times;
}

// Powers bridges on at their times, as the change list's power lines do. Bridges are named
// by number: the live world is a copy of the one the network was built into.
class PowerUpSchedule final : public ChangeSchedule {
  public:
    PowerUpSchedule(NetHarness& net, std::vector<std::pair<int32_t, uint32_t>> ups)
        : net_(net), ups_(std::move(ups)) {
        std::stable_sort(ups_.begin(), ups_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    bool Start(int32_t clock) override { return Advance(clock); }
    bool Advance(int32_t clock) override {
        for (const auto& up : ups_)
            if (up.first == clock) return true;
        return false;
    }
    int32_t ApplyDue() override {
        std::vector<RstBridge*> due;
        for (const auto& up : ups_)
            if (up.first == net_.Clock()) due.push_back(net_.world->FindBridge(up.second));
        net_.PowerOn(due);
        return 0;
    }

  private:
    NetHarness& net_;
    std::vector<std::pair<int32_t, uint32_t>> ups_;
};

struct Case {
    const char* name;
    std::function<Network()> drawing;
    // Builds the network into the harness; returns the start-up power lines (none unseeded).
    std::function<std::vector<std::pair<int32_t, uint32_t>>(NetHarness&)> code;
};

std::vector<std::pair<int32_t, uint32_t>> NoPowerUps() { return {}; }

// Ring of three bridges with automatic numbers; see the walk order in the comments.
std::vector<RstBridge*> BuildRingOfThree(NetHarness& net, int32_t power) {
    RstBridge* b1 = net.AddBridge(0x111);
    b1->power = power;
    SimLan* lan1 = net.AddLan();  // Seg.R1: Bridge.1 point 1 - Bridge.2 point 6
    RstBridge* b2 = net.AddBridge(0x222);
    b2->power = power;
    net.AddPort(b2, lan1, At(6));
    SimLan* lan2 = net.AddLan();  // Seg.R2, reached from Bridge.2
    RstBridge* b3 = net.AddBridge(0x333);
    b3->power = power;
    net.AddPort(b3, lan2, At(6));
    SimLan* lan3 = net.AddLan();  // Seg.R3, reached from Bridge.3
    net.AddPort(b3, lan3, At(1));
    net.AddPort(b2, lan2, At(1));
    net.AddPort(b1, lan1, At(1));
    net.AddPort(b1, lan3, At(6));
    return {b1, b2, b3};
}

const Case kCases[] = {
    {"two bridges, one segment",
     [] {
         Network n;
         n.Bridge("Bridge.1")
             .Bridge("Bridge.2")
             .Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6));
         return n;
     },
     [](NetHarness& net) {
         RstBridge* b1 = net.AddBridge(0x111);
         SimLan* lan = net.AddLan();
         RstBridge* b2 = net.AddBridge(0x222);  // reached through Seg.1: its port comes first
         net.AddPort(b2, lan, At(6));
         net.AddPort(b1, lan, At(1));
         return NoPowerUps();
     }},
    {"ring of three", [] { return Network::Ring(3); },
     [](NetHarness& net) {
         BuildRingOfThree(net, pow_ON);
         return NoPowerUps();
     }},
    {"bridge, hub, bridge and end station",
     [] {
         Network n;
         n.Bridge("Bridge.1").Bridge("Bridge.2").Hub("Hub.H").EndStation("EndStation.E");
         n.Segment("Seg.1", Port("Bridge.1", 1), drawn::At("Hub.H", 1))
             .Segment("Seg.2", Port("Bridge.2", 6), drawn::At("Hub.H", 2))
             .Segment("Seg.3", drawn::At("Hub.H", 3), drawn::At("EndStation.E", 1));
         return n;
     },
     [](NetHarness& net) {
         RstBridge* b1 = net.AddBridge(0x111);
         SimLan* lan = net.AddLan(true);  // the hub joins all three segments
         lan->endStation = 1;
         RstBridge* b2 = net.AddBridge(0x222);  // reached across the hub
         net.AddPort(b2, lan, At(6));
         net.AddPort(b1, lan, At(1));
         return NoPowerUps();
     }},
    {"seeded start", [] { return Network::Ring(3).Setting("RandomSeed", "7"); },
     [](NetHarness& net) {
         const std::vector<RstBridge*> b = BuildRingOfThree(net, pow_Starting);
         const std::vector<int32_t> t = PowerUpTimes(7, 3);
         return std::vector<std::pair<int32_t, uint32_t>>{
             {t[0], b[0]->number}, {t[1], b[1]->number}, {t[2], b[2]->number}};
     }},
    {"per-port options",
     [] {
         Network n;
         n.Bridge("Bridge.1", "a").Bridge("Bridge.2");
         n.PortBox("Bridge.1", 1, "5", "30 AdminEdge_False autoedge_false adminptpm_forcefalse",
                   "40");
         n.PortBox("Bridge.2", 6, "", "2000 adminedge_true", "f0");
         n.Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6));
         return n;
     },
     [](NetHarness& net) {
         RstBridge* b1 = net.AddBridge(0xA);
         SimLan* lan = net.AddLan();
         RstBridge* b2 = net.AddBridge(0x111);  // the first automatic number
         NetPortOptions o2 = At(6);
         o2.pathCost = 2000;
         o2.adminEdge = 1;
         o2.priority = 0xF0;
         net.AddPort(b2, lan, o2);
         NetPortOptions o1 = At(5);  // box 1 asks for port number 5
         o1.pathCost = 30;
         o1.autoEdge = 0;
         o1.adminPointToPointMAC = ForceFalse;
         o1.priority = 0x40;
         net.AddPort(b1, lan, o1);
         return NoPowerUps();
     }},
    {"older protocol on one bridge",
     [] {
         Network n;
         n.Bridge("Bridge.1").Bridge("Bridge.2").Body("Bridge.2", "LineColor", "4");
         n.Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6));
         return n;
     },
     [](NetHarness& net) {
         RstBridge* b1 = net.AddBridge(0x111);
         SimLan* lan = net.AddLan();
         RstBridge* b2 = net.AddBridge(0x222, 0);
         net.AddPort(b2, lan, At(6));
         net.AddPort(b1, lan, At(1));
         return NoPowerUps();
     }},
    {"demo drawing", [] { return Network::Demo(); },
     [](NetHarness& net) {
         BuildDemoNetwork(net);
         return NoPowerUps();
     }},
};

TEST(DrawingEquivalence, DrawnAndCodedNetworksCalculateAlike) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DrawnPage drawn(WithSettings(c.drawing()));
        ASSERT_EQ(drawn.BuildAndCalculate(), 0);
        EXPECT_TRUE(drawn.hosted.boxes.empty());

        ScenarioNet coded("results");
        const auto ups = c.code(coded.net);
        coded.Build();
        PowerUpSchedule schedule(coded.net, ups);
        CalcLimits limits;
        limits.stabilityMs = kStabilitySecs * 1000;
        limits.backstopMs = kBackstopSecs * 1000;
        limits.longLimitMs = kBackstopSecs * 2000;
        const CalcOutcome outcome = RunCalculation(coded.scenario, CalcMode_Stable, 0, limits,
                                                   ups.empty() ? nullptr : &schedule);
        EXPECT_TRUE(outcome.stable);

        EXPECT_EQ(RolesAndStates(*drawn.Scenario().GetNewestStep()),
                  RolesAndStates(*coded.scenario.GetNewestStep()));
        EXPECT_EQ(drawn.Scenario().GetSnapshotCount(), coded.scenario.GetSnapshotCount());
        EXPECT_EQ(AllLines(drawn.Scenario()), AllLines(coded.scenario));
    }
}

}  // namespace
