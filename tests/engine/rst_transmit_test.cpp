// Port Transmit: what a port sends and how often, bounded by TxHoldCount and by the
// transmit task's 12 runs per 20 ticks.
#include <gtest/gtest.h>

#include <vector>

#include "net_harness.h"

namespace {

// A designated, forwarding port on an end-station LAN, well after start-up, between two
// one-second counts (they happen at k * 1000 + 2).
struct Sender : ::testing::Test {
    NetHarness net;
    RstBridge* bridge = net.AddBridge(0x111);
    SimLan* lan = net.AddLan();
    RstPort* port = net.AddPort(bridge, lan);

    void SetUp() override {
        lan->endStation = 1;
        net.Start();
        net.RunFor(30100);
        ASSERT_EQ(port->role, DesignatedPort);
        ASSERT_EQ(port->forwarding, 1);
        port->live->txRecord.FreeAll();
    }

    // Asks for new information in every tick; returns the clocks of the ticks that sent.
    std::vector<int32_t> Push(int32_t ticks) {
        std::vector<int32_t> sentAt;
        for (int32_t i = 0; i < ticks; ++i) {
            port->newInfo = 1;
            port->live->txTask.Trigger();
            const int32_t before = port->live->txRecord.Count();
            net.Tick();
            if (port->live->txRecord.Count() != before) sentAt.push_back(net.Clock());
        }
        return sentAt;
    }
};

TEST_F(Sender, DesignatedPortRepeatsItsInformationEveryHelloTime) {
    net.RunFor(10000);
    EXPECT_EQ(port->live->txRecord.Count(), 5);
    const Pdu* last = port->live->txRecord.Last();
    EXPECT_EQ(last->bpduType, Pdu::kTypeRst);
    EXPECT_EQ(last->Role(), Pdu::kRoleDesignated);
    EXPECT_EQ(last->flags & Pdu::kFlagForwarding, Pdu::kFlagForwarding);
    EXPECT_EQ(last->flags & Pdu::kFlagLearning, Pdu::kFlagLearning);
    EXPECT_EQ(last->msgPriority.bridgePortId, (RstPortId{0xA5, 0xA5}));
    EXPECT_TRUE(last->msgPriority == port->designatedPriority);
    EXPECT_EQ(last->msgTimes, port->portTimes);
    EXPECT_EQ(last->lanId, lan->id);
}

TEST_F(Sender, TxHoldCountBoundsTheBpdusUntilTheNextSecond) {
    port->txCount = 0;
    bridge->TxHoldCount = 6;
    const int32_t start = net.Clock();  // 30100: the next count is at 31002
    EXPECT_EQ(Push(800).size(), 6u);
    EXPECT_EQ(port->txCount, 6);
    // One count lowers txCount by one, which lets exactly one more through.
    const std::vector<int32_t> more = Push(31500 - start - 800);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_GE(more[0], 31002);
}

TEST_F(Sender, TransmitTaskRunsTwelveTimesPerTwentyTicks) {
    bridge->TxHoldCount = 1000;
    port->txCount = 0;
    const int32_t t = net.Clock();
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= 12; ++i) expected.push_back(t + i);
    // The window opened by the first request closes in tick t + 21; the waiting request
    // is served in the next tick.
    expected.push_back(t + 22);
    EXPECT_EQ(Push(22), expected);
}

TEST(Transmit, OlderProtocolRootPortSendsTcnAndDesignatedPortCarriesTheAck) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111, 0);
    RstPort* p = net.AddPort(a, net.AddLan());
    p->BEGIN = 0;
    p->selected = 1;
    p->updtInfo = 0;
    p->sendRSTP = 0;
    p->helloWhen = 2000;
    p->txCount = 0;

    p->role = RootPort;
    p->newInfo = 1;
    p->tcAck = 1;
    Pdu tcn;
    ASSERT_TRUE(p->PortTransmit(&tcn));
    EXPECT_EQ(tcn.bpduType, Pdu::kTypeTcn);
    EXPECT_EQ(p->tcAck, 1);  // a TCN keeps it

    p->role = DesignatedPort;
    p->newInfo = 1;
    p->tcWhile = 5000;
    Pdu config;
    ASSERT_TRUE(p->PortTransmit(&config));
    EXPECT_EQ(config.bpduType, Pdu::kTypeConfig);
    EXPECT_EQ(config.flags, Pdu::kFlagTopologyChangeAck | Pdu::kFlagTopologyChange);
    EXPECT_TRUE(config.msgPriority == p->portPriority);
    EXPECT_EQ(p->tcAck, 0);
    EXPECT_EQ(p->txCount, 2);
    EXPECT_EQ(p->newInfo, 0);
    EXPECT_EQ(p->txPending, 0);
}

TEST(Transmit, WithoutARecordOnlyTxPendingIsComputed) {
    NetHarness net;
    RstPort* p = net.AddPort(net.AddBridge(0x111), net.AddLan());
    p->selected = 1;
    p->updtInfo = 0;
    p->role = AlternatePort;
    p->newInfo = 1;
    p->helloWhen = 1000;
    p->txCount = 0;
    EXPECT_FALSE(p->PortTransmit(nullptr));
    EXPECT_EQ(p->txPending, 1);
    EXPECT_EQ(p->newInfo, 1);
    EXPECT_EQ(p->helloWhen, 1000);
    // An alternate port's BPDU carries role bits 1; a disabled port sends nothing.
    Pdu r;
    ASSERT_TRUE(p->PortTransmit(&r));
    EXPECT_EQ(r.Role(), Pdu::kRoleAlternateOrBackup);
    p->role = DisabledPort;
    p->newInfo = 1;
    EXPECT_FALSE(p->PortTransmit(&r));
    EXPECT_EQ(p->txPending, 0);
    // Not selected: nothing at all happens.
    p->selected = 0;
    p->txPending = 1;
    EXPECT_FALSE(p->PortTransmit(&r));
    EXPECT_EQ(p->txPending, 1);
}

// An RST BPDU carries the times of portTimes (for a root port they differ from its
// designatedTimes) and the priority of designatedPriority; a configuration BPDU carries
// portPriority and portTimes.
TEST(Transmit, BpduContentComesFromThePrescribedVectorsAndTimes) {
    struct Case {
        const char* name;
        int32_t role;
        bool rst;
        bool priorityFromPort;  // else from designatedPriority
    };
    const Case cases[] = {
        {"root port, RST BPDU", RootPort, true, false},
        {"designated port, RST BPDU", DesignatedPort, true, false},
        {"designated port, configuration BPDU", DesignatedPort, false, true},
    };
    for (const Case& c : cases) {
        NetHarness net;
        RstPort* p = net.AddPort(net.AddBridge(0x222), net.AddLan());
        p->role = c.role;
        p->portPriority.SetBridgeVector(0x111);
        p->portPriority.rootPathCost = 10;
        p->designatedPriority.SetBridgeVector(0x111);
        p->designatedPriority.rootPathCost = 20;
        p->designatedPriority.designatedBridgeId.address.SetFromNumber(0x222);
        p->portTimes = {0x0100, 0x1400, 0x0200, 0x0F00};
        p->designatedTimes = {0x0200, 0x1400, 0x0200, 0x0F00};
        Pdu r;
        if (c.rst)
            p->txRstp(&r);
        else
            p->txConfig(&r);
        const RstPriVect& want = c.priorityFromPort ? p->portPriority : p->designatedPriority;
        EXPECT_TRUE(r.msgPriority == want) << c.name;
        EXPECT_EQ(r.msgTimes, p->portTimes) << c.name;
    }
}

TEST(Transmit, PeriodicTransmitRaisesNewInfoForDesignatedPorts) {
    NetHarness net;
    RstPort* p = net.AddPort(net.AddBridge(0x111), net.AddLan());
    p->selected = 1;
    p->updtInfo = 0;
    p->role = DesignatedPort;
    p->newInfo = 0;
    p->helloWhen = 0;
    p->txCount = 0;
    Pdu r;
    EXPECT_TRUE(p->PortTransmit(&r));  // TRANSMIT_PERIODIC, then TRANSMIT_RSTP
    EXPECT_EQ(p->helloWhen, 2000);
    // A root port only repeats while tcWhile runs.
    p->role = RootPort;
    p->helloWhen = 0;
    p->tcWhile = 0;
    EXPECT_FALSE(p->PortTransmit(&r));
    p->helloWhen = 0;
    p->tcWhile = 1000;
    EXPECT_TRUE(p->PortTransmit(&r));
}

}  // namespace
