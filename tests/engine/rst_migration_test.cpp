// Protocol migration: an RSTP port next to a bridge in the older protocol mode falls back
// to configuration BPDUs, and returns to RST BPDUs once the neighbour speaks RSTP again.
#include <gtest/gtest.h>

#include "net_harness.h"

namespace {

// The kind of BPDU a port sent last in its current records.
uint8_t LastSentType(const RstPort* p) {
    const Pdu* last = p->live->txRecord.Last();
    return last ? last->bpduType : 0xFF;
}

void ClearRecords(NetHarness& net) {
    for (RstBridge* b : net.Bridges())
        for (RstPort* p : b->Ports()) {
            p->live->txRecord.FreeAll();
            p->live->rxRecord.FreeAll();
        }
}

TEST(Migration, FallsBackNextToAnOlderBridgeAndReturnsWhenItSpeaksRstp) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222, 0);
    net.Link(a, b);
    RstPort* pa = PortNumbered(a, 1);
    RstPort* pb = PortNumbered(b, 1);
    net.Start();

    // CHECKING_RSTP holds sendRSTP for MigrateTime; the older bridge drops a's RST BPDUs.
    int32_t fellBackAt = -1;
    net.RunFor(10000, [&] {
        if (fellBackAt < 0 && pa->sendRSTP == 0) fellBackAt = net.Clock();
    });
    EXPECT_EQ(pb->rcvdRSTP, 0);
    // mdelayWhile runs out at 3002 (SENSING, which clears rcvdSTP); the next configuration
    // BPDU of b then moves a to SELECTING_STP.
    EXPECT_GT(fellBackAt, 3002);
    EXPECT_LT(fellBackAt, 3002 + 2 * pa->HelloTime() + 10);

    ClearRecords(net);
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(CheckSpanningTree(net.world), "");
    EXPECT_EQ(pa->sendRSTP, 0);
    EXPECT_EQ(pa->role, DesignatedPort);
    EXPECT_EQ(pb->role, RootPort);
    EXPECT_EQ(LastSentType(pa), Pdu::kTypeConfig);
    EXPECT_EQ(pa->live->txRecord.Last()->protocolVersion, 0);

    // The neighbour is switched to RSTP and restarted: its RST BPDUs bring a back.
    b->ForceProtocolVersion = 2;
    b->ResetPorts();
    ClearRecords(net);
    net.RunFor(10000);
    EXPECT_EQ(pa->sendRSTP, 1);
    EXPECT_EQ(pb->sendRSTP, 1);
    EXPECT_EQ(LastSentType(pa), Pdu::kTypeRst);
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(CheckSpanningTree(net.world), "");
}

TEST(Migration, SensingPortReceivingAnRstBpduReturnsToCheckingRstp) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstPort* p = net.AddPort(a, net.AddLan());
    p->BEGIN = 0;
    p->ppmState = RstPort::PPM_SENSING;
    p->portEnabled = 1;
    p->sendRSTP = 0;
    p->rcvdRSTP = 1;
    p->PortProtocolMigration();
    EXPECT_EQ(p->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(p->sendRSTP, 1);
    EXPECT_EQ(p->mdelayWhile, 3000);
    // A disabled port in CHECKING_RSTP is not re-entered; it waits for mdelayWhile.
    p->portEnabled = 0;
    p->mdelayWhile = 1000;
    p->PortProtocolMigration();
    EXPECT_EQ(p->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(p->mdelayWhile, 1000);
    p->mdelayWhile = 0;
    p->PortProtocolMigration();  // SENSING, and at once CHECKING_RSTP again (disabled)
    EXPECT_EQ(p->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(p->mdelayWhile, 3000);
}

TEST(Migration, OlderProtocolBridgeStartsSendingConfigurationBpdus) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111, 0);
    RstBridge* b = net.AddBridge(0x222, 0);
    net.Link(a, b);
    net.Start();
    net.RunFor(5);
    RstPort* pa = PortNumbered(a, 1);
    EXPECT_EQ(pa->sendRSTP, 0);
    EXPECT_EQ(pa->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(LastSentType(pa), Pdu::kTypeConfig);
}

}  // namespace
