// A port on its own: BEGIN values, reception and classification of BPDUs, the record of
// received information and its age, and link changes with their point-to-point rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/class_pool.h"
#include "net_harness.h"
#include "world_dump.h"

namespace {

// A bridge 0x222 with one port on a LAN of its own; the port's information is set by hand.
struct OnePort : ::testing::Test {
    NetHarness net;
    RstBridge* bridge = net.AddBridge(0x222);
    SimLan* lan = net.AddLan();
    RstPort* port = net.AddPort(bridge, lan);

    // A BPDU from designated bridge 0x111 port 0x80.03, root 0x111 at cost 0.
    Pdu Bpdu(uint8_t type = Pdu::kTypeRst, uint8_t role = Pdu::kRoleDesignated) {
        Pdu b;
        b.protocolVersion = type == Pdu::kTypeRst ? Pdu::kVersionRst : Pdu::kVersionStp;
        b.bpduType = type;
        b.SetRole(type == Pdu::kTypeRst ? role : 0);
        b.msgPriority.SetBridgeVector(0x111);
        b.msgPriority.designatedPortId = {0x80, 3};
        b.msgTimes = {0, 0x1400, 0x0200, 0x0F00};
        return b;
    }
};

TEST_F(OnePort, FreshPortHoldsTheBeginValues) {
    EXPECT_EQ(port->portTimes, (RstTimes{0, 0x1400, 0x0200, 0x0F00}));
    EXPECT_EQ(port->designatedTimes, port->portTimes);
    EXPECT_EQ(port->bridgeTimes, port->portTimes);
    EXPECT_EQ(port->rcvdBpduBuf.msgTimes, (RstTimes{0x6300, 0x6300, 0x6300, 0x6300}));
    RstPriVect worst;
    worst.SetWorst();
    EXPECT_TRUE(port->portPriority.SameAs(worst));
    EXPECT_TRUE(port->rootPriority.SameAs(worst));
    RstPriVect bridgeVector;
    bridgeVector.SetBridgeVector(0x222);
    EXPECT_TRUE(port->designatedPriority.SameAs(bridgeVector));
    EXPECT_EQ(port->PortPathCost, DefaultPortPathCost);
    EXPECT_EQ(port->portId, (RstPortId{128, 1}));
    EXPECT_EQ(port->role, DisabledPort);
    EXPECT_EQ(port->infoIs, Disabled);
    EXPECT_EQ(port->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(port->tcmState, RstPort::TCM_INACTIVE);
    EXPECT_EQ(port->sendRSTP, 1);
    EXPECT_EQ(port->BEGIN, 0);
    // The sentinel holds the bridge vector and the bridge's own times.
    EXPECT_TRUE(bridge->sentinelPort->portPriority.SameAs(bridgeVector));
    EXPECT_EQ(bridge->sentinelPort->portTimes, port->bridgeTimes);
}

// Begin makes one pass of the machines with BEGIN set: every state entered at BEGIN reads
// only what the machines before it in the pass wrote (and the port's and bridge's own
// values), so that a second pass would change nothing. A Begin right after another shows
// whether it would: on every port of a running network at several moments, with and
// without its one-second tick pending, ports up and down, edge and older-protocol ones.
TEST(PortBegin, ASecondBeginChangesNothing) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    RstBridge* c = net.AddBridge(0x333, 0);  // configuration BPDUs only
    net.Link(a, b);
    net.Link(b, c);
    net.Link(c, a, {.autoEdge = 1});
    net.AddPort(a, net.AddLan(), {.adminEdge = 1});  // alone on its LAN: down
    SimLan* shared = net.AddLan(true);
    for (RstBridge* x : {a, b, c}) net.AddPort(x, shared);
    net.Start();
    int32_t clock = 0;
    for (int32_t at : {0, 1, 999, 1001, 3500, 16000, 31000, 45000}) {
        net.RunFor(at - clock);
        clock = at;
        for (RstBridge* bridge : net.world->Bridges()) {
            for (RstPort* port : bridge->Ports()) {
                for (uint8_t tick : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << "at " << at << " bridge " << std::hex
                                                    << bridge->number << " port " << std::dec
                                                    << +port->number << " tick " << +tick);
                    std::unique_ptr<SimWorld> once(net.world->Clone());
                    std::unique_ptr<SimWorld> twice(net.world->Clone());
                    RstPort* first = PortNumbered(once->FindBridge(bridge->number), port->number);
                    RstPort* second =
                        PortNumbered(twice->FindBridge(bridge->number), port->number);
                    first->tick = second->tick = tick;
                    first->Begin();
                    second->Begin();
                    second->Begin();
                    ASSERT_EQ(WorldDump::Of(*twice), WorldDump::Of(*once));
                }
            }
        }
    }
}

// The drawing reader makes its ports without BEGIN, and sets their options and its bridges'
// protocol versions afterwards; the world's start then takes every port through BEGIN. Each
// port must come out of it as one that also went through BEGIN when it was made: the same
// values, tasks and timers at the start and all through a run, a bridge powered up late
// included.
TEST(PortBegin, APortStartedOnlyByItsWorldRunsAsOneBegunWhenMade) {
    auto build = [](NetHarness& net) {
        RstBridge* a = net.AddBridge(0x111);
        RstBridge* b = net.AddBridge(0x222);
        RstBridge* c = net.AddBridge(0x333);
        RstBridge* late = net.AddBridge(0x444);
        net.Link(a, b);
        net.Link(b, c, {.pathCost = 40});
        net.Link(c, a, {.autoEdge = 1});
        net.Link(late, b);
        RstPort* alone = net.AddPort(a, net.AddLan(), {.adminEdge = 1});  // down
        SimLan* shared = net.AddLan(true);
        for (RstBridge* x : {a, b, c})
            net.AddPort(x, shared, {.adminPointToPointMAC = ForceTrue});
        // What the reader sets once the ports are made.
        alone->AdminEdge = 0;
        alone->AutoEdge = 1;
        c->ForceProtocolVersion = 0;  // configuration BPDUs only
        late->power = pow_Starting;
        return late;
    };
    NetHarness begun;
    NetHarness notStarted;
    notStarted.portsNotStarted = true;
    RstBridge* lateBegun = build(begun);
    RstBridge* lateNotStarted = build(notStarted);
    begun.Start();
    notStarted.Start();
    int32_t clock = 0;
    for (int32_t at : {0, 1, 1001, 3500, 3501, 16000, 31000, 45000}) {
        begun.RunFor(at - clock);
        notStarted.RunFor(at - clock);
        clock = at;
        SCOPED_TRACE(testing::Message() << "at " << at);
        ASSERT_EQ(WorldDump::Of(*notStarted.world), WorldDump::Of(*begun.world));
        if (at == 3500) {
            begun.PowerOn(lateBegun);
            notStarted.PowerOn(lateNotStarted);
        }
    }
}

TEST_F(OnePort, ForwardDelayIsHelloTimeWhileSendingRstp) {
    port->sendRSTP = 1;
    EXPECT_EQ(port->forwardDelay(), 2000);
    port->sendRSTP = 0;
    EXPECT_EQ(port->forwardDelay(), 15000);
}

TEST_F(OnePort, ClassifiesReceivedInformation) {
    // The port holds what designated bridge 0x111 port 0x80.03 sent: root 0x111 cost 0.
    port->portPriority = Bpdu().msgPriority;
    port->portPriority.bridgePortId = {0xFF, 0xFF};
    port->portTimes = Bpdu().msgTimes;
    struct Case {
        const char* name;
        std::function<void(Pdu&)> change;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"same", [](Pdu&) {}, RepeatedDesignatedInfo},
        {"only message age differs", [](Pdu& b) { b.msgTimes.MessageAge = 0x0300; },
         RepeatedDesignatedInfo},
        {"forward delay differs", [](Pdu& b) { b.msgTimes.ForwardDelay = 0x0A00; },
         SuperiorDesignatedInfo},
        {"better root", [](Pdu& b) { b.msgPriority.rootId.address.SetFromNumber(0x100); },
         SuperiorDesignatedInfo},
        {"same bridge, other port, worse",
         [](Pdu& b) {
             b.msgPriority.rootPathCost = 50;
             b.msgPriority.designatedPortId = {0x80, 7};
         },
         SuperiorDesignatedInfo},
        {"worse from another bridge",
         [](Pdu& b) {
             b.msgPriority.rootPathCost = 50;
             b.msgPriority.designatedBridgeId.address.SetFromNumber(0x333);
         },
         InferiorDesignatedInfo},
        {"root role, worse",
         [](Pdu& b) {
             b.SetRole(Pdu::kRoleRoot);
             b.msgPriority.rootPathCost = 50;
         },
         InferiorRootAlternateInfo},
        {"alternate role, same", [](Pdu& b) { b.SetRole(Pdu::kRoleAlternateOrBackup); },
         InferiorRootAlternateInfo},
        {"role bits 0, better",
         [](Pdu& b) {
             b.SetRole(Pdu::kRoleUnknown);
             b.msgPriority.rootId.address.SetFromNumber(0x100);
         },
         OtherInfo},
        {"configuration BPDU, better",
         [](Pdu& b) {
             b.protocolVersion = 0;
             b.bpduType = Pdu::kTypeConfig;
             b.flags = 0;
             b.msgPriority.rootId.address.SetFromNumber(0x100);
         },
         SuperiorDesignatedInfo},
        {"TCN",
         [](Pdu& b) {
             b.protocolVersion = 0;
             b.bpduType = Pdu::kTypeTcn;
         },
         OtherInfo},
    };
    for (const Case& c : cases) {
        Pdu b = Bpdu();
        c.change(b);
        port->rcvdBpduBuf = b;
        port->rcvdBpduBuf.msgPriority.bridgePortId = {0xFF, 0xFF};
        EXPECT_EQ(port->rcvInfo(), c.expected) << c.name;
    }
}

TEST_F(OnePort, ReceivedInformationLivesThreeHelloTimesOrWhatMaxAgeLeaves) {
    struct Case {
        uint16_t maxAge, messageAge, hello;
        int32_t expected;
    };
    // Increment: one second below 24 s of Max Age, two from 24 s.
    const std::vector<Case> cases = {
        {0x1400, 0x0100, 0x0200, 6000}, {0x1400, 0x1000, 0x0200, 3000},
        {0x1400, 0x1300, 0x0200, 0},    {0x1400, 0x1200, 0x0200, 1000},
        {0x1400, 0x1280, 0x0200, 500},  {0x1800, 0x1500, 0x0200, 1000},
        {0x1800, 0x1600, 0x0200, 0},    {0x1400, 0x0000, 0x0A00, 19000},
    };
    for (const Case& c : cases) {
        port->rcvdBpduBuf.msgTimes = {c.messageAge, c.maxAge, c.hello, 0x0F00};
        port->updtRcvdInfoWhile();
        EXPECT_EQ(port->rcvdInfoWhile, c.expected)
            << std::hex << c.maxAge << " " << c.messageAge << " " << c.hello;
    }
}

TEST_F(OnePort, BpduProceduresReadTheFlags) {
    Pdu b = Bpdu();
    b.flags |= Pdu::kFlagTopologyChange | Pdu::kFlagTopologyChangeAck | Pdu::kFlagProposal |
               Pdu::kFlagLearning;
    port->rcvdBpduBuf = b;
    port->setTcFlags();
    EXPECT_EQ(port->rcvdTc, 1);
    EXPECT_EQ(port->rcvdTcAck, 1);
    EXPECT_EQ(port->rcvdTcn, 0);
    port->proposed = 0;
    port->recordProposal();
    EXPECT_EQ(port->proposed, 1);
    port->agreed = 1;
    port->recordDispute();
    EXPECT_EQ(port->disputed, 1);
    EXPECT_EQ(port->agreed, 0);
    // An agreement counts only on a point-to-point link of an RSTP bridge.
    b.flags = Pdu::kFlagAgreement;
    b.SetRole(Pdu::kRoleRoot);
    port->rcvdBpduBuf = b;
    port->proposing = 1;
    port->operPointToPointMAC = 0;
    port->recordAgreement();
    EXPECT_EQ(port->agreed, 0);
    EXPECT_EQ(port->proposing, 1);
    port->operPointToPointMAC = 1;
    port->recordAgreement();
    EXPECT_EQ(port->agreed, 1);
    EXPECT_EQ(port->proposing, 0);
    // A proposal from a port that is not designated is not recorded.
    b.flags = Pdu::kFlagProposal;
    b.SetRole(Pdu::kRoleRoot);
    port->rcvdBpduBuf = b;
    port->proposed = 0;
    port->recordProposal();
    EXPECT_EQ(port->proposed, 0);
}

// The received TC and TC-ack flags are assigned, not only set: a later BPDU without them
// clears flags that no machine has acted on yet.
TEST_F(OnePort, SetTcFlagsAssignsTheReceivedFlags) {
    struct Case {
        const char* name;
        uint8_t before;  // rcvdTc and rcvdTcAck before
        uint8_t flags;
        uint8_t rcvdTc;
        uint8_t rcvdTcAck;
    };
    const Case cases[] = {
        {"later BPDU without flags clears both", 1, 0, 0, 0},
        {"TC alone clears the ack", 1, Pdu::kFlagTopologyChange, 1, 0},
        {"ack alone clears the TC", 1, Pdu::kFlagTopologyChangeAck, 0, 1},
        {"both set from clear", 0, Pdu::kFlagTopologyChange | Pdu::kFlagTopologyChangeAck, 1, 1},
    };
    for (const Case& c : cases) {
        Pdu b = Bpdu();
        b.flags = c.flags;
        port->rcvdBpduBuf = b;
        port->rcvdTc = port->rcvdTcAck = c.before;
        port->setTcFlags();
        EXPECT_EQ(port->rcvdTc, c.rcvdTc) << c.name;
        EXPECT_EQ(port->rcvdTcAck, c.rcvdTcAck) << c.name;
    }
}

TEST_F(OnePort, TcnMarksOnlyTheTcnFlag) {
    Pdu b = Bpdu(Pdu::kTypeTcn);
    b.flags = 0xFF;  // a TCN's flags carry nothing
    port->rcvdBpduBuf = b;
    port->setTcFlags();
    EXPECT_EQ(port->rcvdTcn, 1);
    EXPECT_EQ(port->rcvdTc, 0);
    EXPECT_EQ(port->rcvdTcAck, 0);
}

TEST_F(OnePort, OlderProtocolBridgeDropsRstAndTcnButKeepsTheLastSeen) {
    bridge->ForceProtocolVersion = 0;
    for (uint8_t type : {Pdu::kTypeRst, Pdu::kTypeTcn}) {
        port->rcvdBpdu = 0;
        Pdu b = Bpdu(type);
        port->StoreRcvdBpdu(&b);
        EXPECT_EQ(port->rcvdBpdu, 0) << int(type);
        EXPECT_EQ(port->rcvdBpduBuf.bpduType, type);
        // The fifth component is replaced on storing, dropped or not.
        EXPECT_EQ(port->rcvdBpduBuf.msgPriority.bridgePortId, (RstPortId{0xFF, 0xFF}));
    }
    Pdu config = Bpdu(Pdu::kTypeConfig);
    port->StoreRcvdBpdu(&config);
    EXPECT_EQ(port->rcvdBpdu, 1);
}

TEST_F(OnePort, DisabledPortIgnoresBpdus) {
    ASSERT_EQ(port->role, DisabledPort);
    const std::string before = DumpFields(*port);
    net.world->activity = 0;
    Pdu b = Bpdu();
    port->ReceiveBpdu(&b);
    EXPECT_EQ(port->live->rxRecord.Count(), 0);
    EXPECT_EQ(net.world->activity, 0);
    EXPECT_EQ(DumpFields(*port), before);
}

TEST_F(OnePort, TcnOnAnRstpBridgeIsOtherInfoAndSetsNoTcnFlag) {
    lan->endStation = 1;  // keeps the port up on its own
    net.Start();
    net.RunFor(10);
    ASSERT_EQ(port->role, DesignatedPort);
    Pdu tcn = Bpdu(Pdu::kTypeTcn);
    port->ReceiveBpdu(&tcn);
    EXPECT_EQ(port->rcvdInfo, OtherInfo);
    EXPECT_EQ(port->rcvdTcn, 0);
    EXPECT_EQ(port->live->rxRecord.Count(), 1);
    EXPECT_EQ(port->rcvdSTP, 1);  // Port Receive still notes the older protocol
}

TEST_F(OnePort, UnusedFieldsOfATcnRecordReadZeroAfterPoolReuse) {
    // Leave a dirty record in the pool, then let the port build a TCN into the next one.
    Pdu* dirty = Pdu::Alloc();
    dirty->flags = 0xFF;
    dirty->msgPriority.SetWorst();
    dirty->msgTimes = {1, 2, 3, 4};
    dirty->version1Length = 9;
    Pdu::Free(dirty);
    Pdu* record = Pdu::Alloc();
    port->txTcn(record);
    EXPECT_EQ(record->bpduType, Pdu::kTypeTcn);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->msgPriority.rootPathCost, 0u);
    EXPECT_EQ(record->msgPriority.rootId.priority, 0);
    EXPECT_EQ(record->msgTimes, RstTimes{});
    EXPECT_EQ(record->version1Length, 0);
    EXPECT_EQ(record->sender, nullptr);
    Pdu::Free(record);
}

// --- link changes ---

struct P2pCase {
    const char* name;
    int ports;
    bool sharedHub;
    int admin;
    uint8_t expectedOper;
    bool warns;
};

class PointToPoint : public ::testing::TestWithParam<P2pCase> {};

int warnings = 0;
void CountWarning(const char* text) {
    EXPECT_STREQ(text, "A point to point LAN is connecting more than 2 systems!");
    ++warnings;
}

TEST_P(PointToPoint, OperValueAndWarningAtEveryLinkChange) {
    const P2pCase& c = GetParam();
    NetHarness net;
    SimLan* lan = net.AddLan(c.sharedHub);
    std::vector<RstPort*> ports;
    for (int i = 0; i < c.ports; ++i) {
        NetPortOptions o;
        o.adminPointToPointMAC = c.admin;
        ports.push_back(net.AddPort(net.AddBridge(0x111 + i), lan, o));
    }
    warnings = 0;
    PointToPointWarningHook = &CountWarning;
    RstPort::UpdateLink(ports[0]->node, true);
    EXPECT_EQ(ports[0]->operPointToPointMAC, c.expectedOper);
    EXPECT_EQ(ports[0]->portEnabled, 1);
    RstPort::UpdateLink(ports[0]->node, false);
    EXPECT_EQ(ports[0]->portEnabled, 0);
    EXPECT_EQ(warnings, c.warns ? 2 : 0);  // in both directions
    PointToPointWarningHook = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Lans, PointToPoint,
    ::testing::Values(P2pCase{"autoTwo", 2, false, Auto, 1, false},
                      P2pCase{"autoThreeHublet", 3, false, Auto, 0, true},
                      P2pCase{"autoThreeHub", 3, true, Auto, 0, false},
                      P2pCase{"autoTwoHub", 2, true, Auto, 0, false},
                      // The admin setting is applied at every link change.
                      P2pCase{"forceTrueOnHub", 3, true, ForceTrue, 1, false},
                      P2pCase{"forceTrueThree", 3, false, ForceTrue, 1, true},
                      P2pCase{"forceFalseTwo", 2, false, ForceFalse, 0, false}),
    [](const ::testing::TestParamInfo<P2pCase>& info) { return std::string(info.param.name); });

TEST(LinkChange, ForceFalseClearsAValueThatAutoHadSet) {
    NetHarness net;
    SimLan* lan = net.AddLan();
    RstPort* p = net.AddPort(net.AddBridge(0x111), lan);
    net.AddPort(net.AddBridge(0x222), lan);
    RstPort::UpdateLink(p->node, true);
    ASSERT_EQ(p->operPointToPointMAC, 1);
    p->AdminPointToPointMAC = ForceFalse;
    RstPort::UpdateLink(p->node, true);
    EXPECT_EQ(p->operPointToPointMAC, 0);
}

TEST(LinkChange, BridgeNotOnResetsItsPortsAndKeepsThemDisabled) {
    NetHarness net;
    RstBridge* b = net.AddBridge(0x111);
    SimLan* lan = net.AddLan();
    RstPort* p1 = net.AddPort(b, lan);
    RstPort* p2 = net.AddPort(b, net.AddLan());
    net.AddPort(net.AddBridge(0x222), lan);
    net.Start();
    net.RunFor(100);
    ASSERT_EQ(p1->role, DesignatedPort);
    b->power = pow_Starting;
    RstPort::UpdateLink(p1->node, true);
    EXPECT_EQ(p1->selectedRole, DisabledPort);
    EXPECT_EQ(p2->selectedRole, DisabledPort);
    EXPECT_EQ(p1->role, DisabledPort);
    EXPECT_EQ(p1->portEnabled, 0);
    EXPECT_EQ(p1->node->linkUp, 1);
}

TEST(LinkChange, DetachingANodeOnNoLanDoesNothing) {
    NetHarness net;
    RstPort* p = net.AddPort(net.AddBridge(0x111), nullptr);
    DetachNodeFromLan(p->node, false);
    EXPECT_EQ(p->node->hub, nullptr);
    EXPECT_EQ(p->node->next, p->node);
}

TEST(LinkChange, DetachingNonQuietlyTakesTheLinkDown) {
    NetHarness net;
    SimLan* lan = net.AddLan();
    RstPort* p = net.AddPort(net.AddBridge(0x111), lan);
    RstPort* q = net.AddPort(net.AddBridge(0x222), lan);
    net.Start();
    ASSERT_EQ(p->portEnabled, 1);
    DetachNodeFromLan(p->node, false);
    EXPECT_EQ(p->portEnabled, 0);
    EXPECT_EQ(p->node->linkUp, 0);
    EXPECT_EQ(PortsOn(lan), std::vector<RstPort*>{q});
}

}  // namespace

namespace {

// --- Port Information's UPDATE and the port number ---

struct Update : ::testing::Test {
    NetHarness net;
    RstBridge* bridge = net.AddBridge(0x222);
    RstPort* port = net.AddPort(bridge, net.AddLan());

    void SetUp() override {
        port->portEnabled = 1;
        port->selected = 1;
        port->updtInfo = 1;
        port->synced = 1;
        port->designatedPriority.SetBridgeVector(0x222);
        port->designatedPriority.designatedPortId = port->portId;
        port->portPriority.SetWorst();
    }
};

// synced follows betterorsameInfo, not agreed: a port whose new information is as good
// stays synced even before an agreement.
TEST_F(Update, SyncedAndAgreedFollowWhetherTheNewInformationIsAsGood) {
    struct Case {
        const char* name;
        int32_t infoIs;
        uint8_t agreed;
        bool worseNewInformation;  // the port's information is better than what it sends
        uint8_t synced;            // after UPDATE
        uint8_t agreedAfter;
    };
    const Case cases[] = {
        {"from CURRENT, agreed, better", Mine, 1, false, 1, 1},
        {"from CURRENT, not agreed, better", Mine, 0, false, 1, 0},
        {"from AGED", Aged, 1, false, 0, 0},
        {"from CURRENT, worse", Mine, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        port->selected = 1;
        port->updtInfo = 1;
        port->synced = 1;
        port->agreed = c.agreed;
        port->infoIs = c.infoIs;
        if (c.worseNewInformation)
            port->portPriority.SetBridgeVector(0x111);
        else
            port->portPriority.SetWorst();
        port->PortInformation();
        EXPECT_EQ(port->infoIs, Mine) << c.name;
        EXPECT_EQ(port->updtInfo, 0) << c.name;
        EXPECT_EQ(port->synced, c.synced) << c.name;
        EXPECT_EQ(port->agreed, c.agreedAfter) << c.name;
        EXPECT_TRUE(port->portPriority.SameAs(port->designatedPriority)) << c.name;
        EXPECT_EQ(port->newInfo, 1) << c.name;
    }
}

// The driver runs a port's machines again while the port stays selected and up to date and
// the last pass entered a state, four passes at most: a quiet port takes one pass, since a
// pass that changes nothing is a fixed point; a port that is not selected gets one pass; a
// second tick makes the first pass count the timers down, and the pass after it finds
// nothing more to do.
TEST(MachineDriver, StopsAtTheFirstPassThatChangesNothing) {
    struct Case {
        const char* name;
        uint8_t selected;
        uint8_t tick;
        int64_t passes;
        bool changed;
    };
    const Case cases[] = {
        {"selected and quiet", 1, 0, 1, false},
        {"not selected", 0, 0, 1, false},
        {"selected, a second passed", 1, 1, 2, true},
    };
    for (const Case& c : cases) {
        NetHarness net;
        RstBridge* bridge = net.AddBridge(0x111);
        SimLan* lan = net.AddLan();
        lan->endStation = 1;
        RstPort* port = net.AddPort(bridge, lan);
        net.Start();
        net.RunFor(30000);
        ASSERT_EQ(port->forwarding, 1) << c.name;
        port->selected = c.selected;
        port->updtInfo = 0;
        port->tick = c.tick;
        port->helloWhen = 0;  // counted down, it stays 0: the second pass has nothing to do
        bridge->NoteOutsideChange();  // the values above were set from outside the machines
        const int64_t before = RstMachineCounters.driverPasses;
        EXPECT_EQ(port->RunMachines(), c.changed) << c.name;
        EXPECT_EQ(RstMachineCounters.driverPasses - before, c.passes) << c.name;
    }
}

TEST(PortNumber, WrapsToZeroAboveTwoHundredFiftyFive) {
    NetHarness net;
    RstBridge* b = net.AddBridge(0x111);
    RstPort* p = new RstPort(b, 256, nullptr, 0, 0, Auto);
    EXPECT_EQ(p->number, 0);
    EXPECT_EQ(p->portId.number, 0);
    EXPECT_EQ(b->sentinelPort->next, p);  // sorts first
}

// --- allocation failure ---

void* NoHeap(size_t) { return nullptr; }

// Makes the next allocation of the pool go to a heap that gives nothing; the pool's free
// blocks are held meanwhile and given back by the destructor.
struct FailingPool {
    ClassPool& pool;
    std::vector<void*> held;
    explicit FailingPool(ClassPool& p) : pool(p) {
        while (pool.FreeBlocks() > 0) held.push_back(pool.Alloc(pool.ObjectSize()));
        pool.SetHeapAlloc(&NoHeap);
    }
    ~FailingPool() {
        pool.SetHeapAlloc([](size_t size) { return std::malloc(size); });
        for (void* block : held) pool.Free(block);
    }
};

TEST(AllocationFailure, PortWhoseTimersCannotBeHadLeavesNothingBehind) {
    NetHarness net;
    RstBridge* b = net.AddBridge(0x111);
    RstPort* keep = net.AddPort(b, net.AddLan());
    const int32_t timers = net.world->timers->TimerCount();
    {
        FailingPool failing(SysTimer::Pool());
        EXPECT_THROW(new RstPort(b, 2, nullptr, 0, 0, Auto), std::bad_alloc);
    }
    EXPECT_EQ(b->sentinelPort->next, keep);
    EXPECT_EQ(keep->next, b->sentinelPort);
    EXPECT_EQ(net.world->timers->TimerCount(), timers);
}

TEST(AllocationFailure, BridgeWhoseTimersCannotBeHadIsNotInTheWorld) {
    NetHarness net;
    net.AddBridge(0x111);
    {
        FailingPool failing(SysTimer::Pool());
        EXPECT_THROW(net.AddBridge(0x222), std::bad_alloc);
    }
    EXPECT_EQ(net.world->BridgeCount(), 1);
    EXPECT_EQ(net.world->FindBridge(0x222), nullptr);
    EXPECT_EQ(net.world->timers->TimerCount(), 3);
}

}  // namespace
