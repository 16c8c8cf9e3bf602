// Exact timing of start-up on two bridges: the proposal/agreement handshake on a
// point-to-point LAN, the timer waits on a shared LAN and in the older protocol mode, and
// the edge detection of a port that hears nothing.
//
// The common start (clock 0: bridges built, started, links up; default times 20/2/15 s):
//  tick 1  the bridge task runs (starts the tick timer, due at 1001); Port Information
//          leaves DISABLED for AGED and asks for a reselection.
//  tick 2  the bridge task selects DesignatedPort (UPDATE); DESIGNATED_PROPOSE sets
//          proposing, and edgeDelayWhile (MigrateTime 3000 on a point-to-point LAN, else
//          Max Age); fdWhile still holds the Max Age that INIT_PORT gave it.
//  tick 3  the machine task finds something to send and asks the transmit task.
//  tick 4  both ports send a proposal; tick 5 both receive.
// Port timers count one second at 1002, 2002, ... (the bridge task after each tick timer).
#include <gtest/gtest.h>

#include <map>

#include "net_harness.h"

namespace {

struct Pair {
    NetHarness net;
    RstBridge* a;  // 0x111, becomes root
    RstBridge* b;  // 0x222
    RstPort* pa;
    RstPort* pb;
    std::map<const RstPort*, int32_t> learnAt, forwardAt;

    Pair(bool sharedHub, int32_t forceVersion, NetPortOptions oa = {},
         bool endStationOnly = false) {
        a = net.AddBridge(0x111, forceVersion);
        b = net.AddBridge(0x222, forceVersion);
        SimLan* lan = net.AddLan(sharedHub);
        pa = net.AddPort(a, lan, oa);
        if (endStationOnly) {
            lan->endStation = 1;
            pb = nullptr;
        } else {
            pb = net.AddPort(b, lan);
        }
        net.Start();
    }

    void Run(int32_t ms) {
        net.RunFor(ms, [this] {
            for (RstPort* p : {pa, pb}) {
                if (p == nullptr) continue;
                if (p->learning && !learnAt.count(p)) learnAt[p] = net.Clock();
                if (p->forwarding && !forwardAt.count(p)) forwardAt[p] = net.Clock();
            }
        });
    }
};

TEST(StartTiming, PointToPointHandshakeForwardsWithinTenTicks) {
    Pair t(false, 2);
    t.Run(40000);
    ASSERT_EQ(t.pa->operPointToPointMAC, 1);
    // Tick 5: b hears a's better proposal (SUPERIOR_DESIGNATED, proposed). Tick 6: b's
    // bridge task makes it RootPort; with no other port rrWhile is 0 everywhere, so
    // ROOT_LEARN and ROOT_FORWARD follow at once, then ROOT_PROPOSED and ROOT_AGREED.
    EXPECT_EQ(t.learnAt[t.pb], 6);
    EXPECT_EQ(t.forwardAt[t.pb], 6);
    // Tick 7 the machine task asks for a transmit, tick 8 b sends its agreement, tick 9 a
    // records it (NOT_DESIGNATED, agreed) and learns and forwards in the same evaluation.
    EXPECT_EQ(t.learnAt[t.pa], 9);
    EXPECT_EQ(t.forwardAt[t.pa], 9);
    EXPECT_EQ(t.pa->role, DesignatedPort);
    EXPECT_EQ(t.pb->role, RootPort);
    // DESIGNATED_FORWARD leaves agreed = sendRSTP.
    EXPECT_EQ(t.pa->agreed, 1);
}

// Start-ups that wait for timers: when each port first learns and forwards.
TEST(StartTiming, TimerWaitsOfOneShape) {
    struct Case {
        const char* name;
        bool sharedHub;
        int32_t forceVersion;
        int autoEdge;
        bool endStationOnly;  // a's port alone on a LAN with an end station
        int32_t runMs;
        int32_t learnA, forwardA;
        int32_t learnB, forwardB;  // -1: no port b
        uint8_t operEdgeA;
    };
    const Case cases[] = {
        // The root port needs no agreement: it learns and forwards on selection. Without
        // point-to-point there is no agreement either: a's fdWhile (Max Age from INIT_PORT)
        // runs out at 20002; DESIGNATED_LEARN reloads it with forwardDelay, which is Hello
        // Time while sendRSTP, so forwarding follows two seconds later.
        {"shared LAN waits for Max Age, then Hello Time", true, 2, 0, false, 40000, 20002, 22002, 6,
         6, 0},
        // Neither side may shortcut in the older protocol: the root port learns when fdWhile
        // (Max Age) runs out and forwards one Forward Delay (15 s, since sendRSTP is 0)
        // later; so does the designated port, which gets no agreement in this mode.
        {"older protocol waits for Forward Delay twice", false, 0, 0, false, 60000, 20002, 35002,
         20002, 35002, 0},
        // edgeDelayWhile = MigrateTime at tick 2 (a LAN with one attached port counts as
        // point-to-point); it reaches 0 at the third count, 3002, where Bridge Detection
        // makes the port EDGE and the designated part lets it learn and forward at once.
        {"AutoEdge port that hears nothing becomes edge", false, 2, 1, true, 25000, 3002, 3002, -1,
         -1, 1},
        {"port without AutoEdge that hears nothing waits for the timers", false, 2, 0, true, 25000,
         20002, 22002, -1, -1, 0},
    };
    for (const Case& c : cases) {
        NetPortOptions o;
        o.autoEdge = c.autoEdge;
        Pair t(c.sharedHub, c.forceVersion, o, c.endStationOnly);
        t.Run(c.runMs);
        EXPECT_EQ(t.learnAt[t.pa], c.learnA) << c.name;
        EXPECT_EQ(t.forwardAt[t.pa], c.forwardA) << c.name;
        EXPECT_EQ(t.pa->operEdge, c.operEdgeA) << c.name;
        EXPECT_EQ(t.pa->operPointToPointMAC, c.sharedHub ? 0 : 1) << c.name;
        EXPECT_EQ(t.pa->sendRSTP, c.forceVersion >= 2 ? 1 : 0) << c.name;
        if (c.learnB < 0) continue;
        EXPECT_EQ(t.pb->role, RootPort) << c.name;
        EXPECT_EQ(t.learnAt[t.pb], c.learnB) << c.name;
        EXPECT_EQ(t.forwardAt[t.pb], c.forwardB) << c.name;
    }
}

TEST(StartTiming, AdminEdgePortForwardsOnSelectionAndLosesEdgeOnABpdu) {
    NetPortOptions o;
    o.adminEdge = 1;
    Pair t(false, 2, o);
    t.Run(3);
    // Tick 2: designated, edge: DESIGNATED_SYNCED, LEARN and FORWARD in one evaluation.
    EXPECT_EQ(t.learnAt[t.pa], 2);
    EXPECT_EQ(t.forwardAt[t.pa], 2);
    EXPECT_EQ(t.pa->operEdge, 1);
    t.Run(10);
    // Tick 5 b's proposal arrives: Port Receive clears operEdge.
    EXPECT_EQ(t.pa->operEdge, 0);
}

TEST(StartTiming, BridgeTickTimerFirstFiresAfterOneThousandTicks) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    net.Start();
    net.Tick();
    ASSERT_EQ(net.Clock(), 1);
    // Started by the first run of the bridge task in tick 1: clock 1 + 999 + 1.
    EXPECT_EQ(a->tickTimer->expiry, 1001);
    net.RunFor(1000);
    EXPECT_EQ(a->tickTimer->expiry, 2001);
}

}  // namespace
