// Topology change: the Topology Change machine on one port, and a converged ring that
// loses a link, reconverges and spreads the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "net_harness.h"

namespace {

// Two ports of one bridge, the first one held in ACTIVE as a forwarding designated port.
struct TcPorts : ::testing::Test {
    NetHarness net;
    RstBridge* bridge = net.AddBridge(0x111);
    RstPort* port = net.AddPort(bridge, net.AddLan());
    RstPort* other = net.AddPort(bridge, net.AddLan());

    void SetUp() override {
        for (RstPort* p : {port, other}) {
            p->selected = 1;
            p->updtInfo = 0;
            p->role = DesignatedPort;
            p->learn = p->forward = 1;
            p->tcmState = RstPort::TCM_LEARNING;
            p->newInfo = 0;
        }
        port->TopologyChange();  // LEARNING -> DETECTED -> ACTIVE
        ASSERT_EQ(port->tcmState, RstPort::TCM_ACTIVE);
    }
};

TEST_F(TcPorts, DetectionStartsTcWhileAndPropagatesToTheOtherPorts) {
    EXPECT_EQ(port->tcWhile, port->HelloTime() + 1000);
    EXPECT_EQ(port->newInfo, 1);
    EXPECT_EQ(other->tcProp, 1);
    EXPECT_EQ(port->tcProp, 0);
    // The other port, already active, propagates once and counts a flush.
    other->tcmState = RstPort::TCM_ACTIVE;
    const int32_t flushes = other->fdbFlushes_NS;
    other->TopologyChange();
    EXPECT_EQ(other->fdbFlushes_NS, flushes + 1);
    EXPECT_EQ(other->tcWhile, 3000);
    EXPECT_EQ(other->tcProp, 0);
}

TEST_F(TcPorts, RunningTcWhileIsNotRestarted) {
    port->tcWhile = 1000;
    port->newInfo = 0;
    port->tcProp = 1;
    port->TopologyChange();  // PROPAGATING
    EXPECT_EQ(port->tcWhile, 1000);
    EXPECT_EQ(port->newInfo, 0);
}

TEST_F(TcPorts, DetectionWhileTcWhileRunsSetsNoNewInfo) {
    port->tcmState = RstPort::TCM_LEARNING;
    port->tcWhile = 1000;
    port->newInfo = 0;
    other->tcProp = 0;
    port->TopologyChange();  // LEARNING, DETECTED, ACTIVE
    EXPECT_EQ(port->tcmState, RstPort::TCM_ACTIVE);
    EXPECT_EQ(port->tcWhile, 1000);
    EXPECT_EQ(port->newInfo, 0);
    EXPECT_EQ(other->tcProp, 1);
}

TEST_F(TcPorts, OlderProtocolUsesMaxAgePlusForwardDelayWithoutNewInfo) {
    port->tcWhile = 0;
    port->sendRSTP = 0;
    port->newInfo = 0;
    port->newTcWhile();
    EXPECT_EQ(port->tcWhile, 35000);
    EXPECT_EQ(port->newInfo, 0);
}

TEST_F(TcPorts, AcknowledgementStopsTcWhile) {
    port->rcvdTcAck = 1;
    port->TopologyChange();
    EXPECT_EQ(port->tcWhile, 0);
    EXPECT_EQ(port->rcvdTcAck, 0);
    EXPECT_EQ(port->tcmState, RstPort::TCM_ACTIVE);
}

TEST_F(TcPorts, TcnOnADesignatedPortIsAcknowledged) {
    port->tcWhile = 0;
    other->tcProp = 0;
    port->rcvdTcn = 1;
    port->TopologyChange();  // NOTIFIED_TCN, NOTIFIED_TC
    EXPECT_EQ(port->tcAck, 1);
    EXPECT_EQ(port->tcWhile, 3000);
    EXPECT_EQ(port->rcvdTcn, 0);
    EXPECT_EQ(other->tcProp, 1);
}

TEST_F(TcPorts, PortThatStopsBeingDesignatedGoesBackToLearningWithTcWhileRunning) {
    port->role = AlternatePort;
    port->TopologyChange();
    EXPECT_EQ(port->tcmState, RstPort::TCM_LEARNING);
    EXPECT_EQ(port->tcWhile, 3000);
    // There is no way back to INACTIVE from LEARNING, even without learn.
    port->learn = port->forward = 0;
    port->TopologyChange();
    EXPECT_EQ(port->tcmState, RstPort::TCM_LEARNING);
}

TEST(TopologyChange, RingReconvergesAfterALinkGoesDownAndSpreadsTheChange) {
    NetHarness net;
    RstBridge* b[4];
    for (uint32_t i = 0; i < 4; ++i) b[i] = net.AddBridge(0x111 * (i + 1));
    SimLan* l1 = net.Link(b[0], b[1]);
    net.Link(b[1], b[2]);
    net.Link(b[2], b[3]);
    net.Link(b[3], b[0]);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    ASSERT_EQ(CheckSpanningTree(net.world), "");
    // 0x333 reaches the root at cost 20 both ways; 0x222 is the better designated bridge.
    RstPort* blocked = PortNumbered(b[2], 2);
    ASSERT_EQ(blocked->role, AlternatePort);

    std::map<RstPort*, int32_t> flushes;
    for (RstBridge* x : b)
        for (RstPort* p : x->Ports()) flushes[p] = p->fdbFlushes_NS;
    RstPort* atRoot = PortNumbered(b[0], 2);  // the root's port facing 0x444
    // Only what the root hears after the change counts: start-up carried TC flags too.
    atRoot->live->rxRecord.FreeAll();
    for (RstPort* p : PortsOn(l1)) RstPort::UpdateLink(p->node, false);

    int32_t forwardingAt = -1, tcWhileThen = -1, relayTcWhile = 0;
    bool rootHeardTc = false;
    std::string loop;
    RstPort* relay = PortNumbered(b[3], 2);  // 0x444's root port
    const int32_t down = net.Clock();
    ASSERT_TRUE(net.RunToStable(40000, down + 200000, [&] {
        if (forwardingAt < 0 && blocked->forwarding) {
            forwardingAt = net.Clock();
            tcWhileThen = blocked->tcWhile;
        }
        relayTcWhile = std::max(relayTcWhile, relay->tcWhile);
        for (Pdu* r : atRoot->live->rxRecord)
            if (r->flags & Pdu::kFlagTopologyChange) rootHeardTc = true;
        if (loop.empty()) loop = FindForwardingLoop(net.world);
    }));
    EXPECT_EQ(loop, "");
    EXPECT_EQ(CheckSpanningTree(net.world), "");
    EXPECT_EQ(blocked->role, RootPort);
    EXPECT_EQ(PortNumbered(b[1], 2)->role, RootPort);  // 0x222 now reaches it via 0x333
    ASSERT_GT(forwardingAt, down);
    // The new root port detects the change as it starts forwarding: Hello Time + 1 s.
    EXPECT_EQ(tcWhileThen, 3000);
    // 0x444 hears it on its designated port (NOTIFIED_TC), which tells its root port to
    // propagate (both 0x333 and 0x222 detect a change, so once or more): flushes and a
    // running tcWhile there, and the root hears the TC flag.
    EXPECT_GT(relay->fdbFlushes_NS, flushes[relay]);
    EXPECT_EQ(relayTcWhile, 3000);
    EXPECT_TRUE(rootHeardTc);
}

}  // namespace
