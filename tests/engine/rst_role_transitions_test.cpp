// Port Role Transitions and the small per-port machines (Port Timers, Port Receive, Bridge
// Detection, Port Protocol Migration), driven one evaluation at a time on ports whose
// variables are set by hand; plus Port Information's ageing and the role selection rules
// that keep or change a port's selected role.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_harness.h"

namespace {

// Bridge 0x222 with two ports on LANs of their own; nothing is started, so only the
// machines called by a test move. Default times: Max Age 20 s, Hello 2 s, Forward Delay 15 s.
struct TwoPorts : ::testing::Test {
    NetHarness net;
    RstBridge* bridge = net.AddBridge(0x222);
    RstPort* p = net.AddPort(bridge, net.AddLan());
    RstPort* q = net.AddPort(bridge, net.AddLan());

    void SetUp() override {
        for (RstPort* port : {p, q}) {
            port->portEnabled = 1;
            port->selected = 1;
            port->updtInfo = 0;
            port->reRoot = 0;
            port->sync = 0;
            port->synced = 1;
            port->rrWhile = 0;
            port->newInfo = 0;
        }
    }

    // q settled as a root port, so that it never stands in the way of allSynced().
    void OtherIsRoot() { q->role = q->selectedRole = RootPort; }
};

// --- root part ---

TEST_F(TwoPorts, OlderProtocolRootPortLearnsAndForwardsOneForwardDelayApart) {
    bridge->ForceProtocolVersion = 0;
    p->sendRSTP = 0;
    p->selectedRole = RootPort;
    p->fdWhile = 0;
    p->agree = 1;  // keeps the agreement steps out of the way
    OtherIsRoot();
    p->PortRoleTransitions();
    // ROOT_PORT, ROOT_LEARN (fdWhile = Forward Delay, since sendRSTP is 0), then REROOT.
    EXPECT_EQ(p->role, RootPort);
    EXPECT_EQ(p->learn, 1);
    EXPECT_EQ(p->forward, 0);
    EXPECT_EQ(p->fdWhile, 15000);
    EXPECT_EQ(p->rrWhile, 15000);
    EXPECT_EQ(p->reRoot, 1);
    EXPECT_EQ(q->reRoot, 1);  // setReRootTree reaches every port
    // No shortcut without RSTP, however the other ports stand.
    p->PortRoleTransitions();
    EXPECT_EQ(p->forward, 0);
    p->fdWhile = 0;
    p->PortRoleTransitions();
    // ROOT_FORWARD, then REROOTED (reRoot and forward).
    EXPECT_EQ(p->forward, 1);
    EXPECT_EQ(p->fdWhile, 0);
    EXPECT_EQ(p->reRoot, 0);
    EXPECT_EQ(q->reRoot, 1);
}

TEST_F(TwoPorts, RstpRootPortForwardsAtOnceOnlyWhenReRootedAndNoBackupTimerRuns) {
    struct Case {
        const char* name;
        int32_t otherRrWhile;
        int32_t ownRbWhile;
        int32_t fdWhile;
        uint8_t expectLearn, expectForward;
        int32_t expectFdWhile;
    };
    const std::vector<Case> cases = {
        {"re-rooted", 0, 0, 20000, 1, 1, 0},
        {"other port still has rrWhile", 5000, 0, 20000, 0, 0, 20000},
        {"own rbWhile running", 0, 4000, 20000, 0, 0, 20000},
        // ROOT_LEARN reloads fdWhile with forwardDelay, Hello Time while sendRSTP.
        {"fdWhile ran out, not re-rooted", 5000, 0, 0, 1, 0, 2000},
    };
    for (const Case& c : cases) {
        p->role = DisabledPort;
        p->selectedRole = RootPort;
        p->learn = p->forward = 0;
        p->reRoot = 0;
        p->fdWhile = c.fdWhile;
        p->rbWhile = c.ownRbWhile;
        p->agree = 1;
        q->role = q->selectedRole = DesignatedPort;
        q->rrWhile = c.otherRrWhile;
        q->reRoot = 0;
        p->PortRoleTransitions();
        EXPECT_EQ(p->learn, c.expectLearn) << c.name;
        EXPECT_EQ(p->forward, c.expectForward) << c.name;
        EXPECT_EQ(p->fdWhile, c.expectFdWhile) << c.name;
        // Without forwarding REROOT has asked every port to re-root.
        EXPECT_EQ(q->reRoot, c.expectForward ? 0 : 1) << c.name;
    }
}

TEST_F(TwoPorts, RootPortRestoresItsCountedDownRecentRootTimer) {
    p->role = p->selectedRole = RootPort;
    p->learn = p->forward = 1;
    p->fdWhile = 0;
    p->agree = 1;
    p->rrWhile = 14000;  // one second counted by Port Timers
    p->PortRoleTransitions();
    EXPECT_EQ(p->rrWhile, 15000);
    EXPECT_EQ(p->role, RootPort);
}

TEST_F(TwoPorts, RootPortAnswersAProposalWithAnAgreementOnceAllAreSynced) {
    p->role = p->selectedRole = RootPort;
    p->learn = p->forward = 1;
    p->fdWhile = 0;
    p->proposed = 1;
    p->agree = 0;
    q->role = q->selectedRole = DesignatedPort;
    q->synced = 0;  // q is not yet in sync: the agreement has to wait
    p->PortRoleTransitions();
    // ROOT_PROPOSED: sync on every port, proposed cleared; not all synced, no agreement.
    EXPECT_EQ(p->proposed, 0);
    EXPECT_EQ(q->sync, 1);
    EXPECT_EQ(p->agree, 0);
    EXPECT_EQ(p->newInfo, 0);
    q->synced = 1;
    p->PortRoleTransitions();
    // ROOT_AGREED: sync cleared on this port, agree and newInfo set.
    EXPECT_EQ(p->agree, 1);
    EXPECT_EQ(p->newInfo, 1);
    EXPECT_EQ(p->sync, 0);
    EXPECT_EQ(q->sync, 1);
}

// --- designated part ---

TEST_F(TwoPorts, DesignatedProposalSetsTheEdgeDelayByTheLinkType) {
    for (uint8_t p2p : {uint8_t{1}, uint8_t{0}}) {
        p->role = DisabledPort;
        p->selectedRole = DesignatedPort;
        p->operPointToPointMAC = p2p;
        p->proposing = 0;
        p->agreed = 0;
        p->learn = p->forward = 0;
        p->fdWhile = 20000;
        p->edgeDelayWhile = 1234;
        p->newInfo = 0;
        p->PortRoleTransitions();
        EXPECT_EQ(p->role, DesignatedPort);
        EXPECT_EQ(p->proposing, 1);
        EXPECT_EQ(p->newInfo, 1);
        EXPECT_EQ(p->edgeDelayWhile, p2p ? 3000 : 20000) << int(p2p);
        EXPECT_EQ(p->learn, 0);  // fdWhile still runs and no agreement came
    }
}

TEST_F(TwoPorts, AgreedDesignatedPortSyncsLearnsAndForwardsInOneEvaluation) {
    for (uint8_t rstp : {uint8_t{1}, uint8_t{0}}) {
        p->role = p->selectedRole = DesignatedPort;
        p->sendRSTP = rstp;
        p->proposing = 1;
        p->agreed = 1;
        p->synced = 0;
        p->learn = p->forward = 0;
        p->learning = p->forwarding = 0;
        p->fdWhile = 20000;
        p->rrWhile = 0;
        p->PortRoleTransitions();
        // DESIGNATED_SYNCED, DESIGNATED_LEARN, DESIGNATED_FORWARD.
        EXPECT_EQ(p->synced, 1);
        EXPECT_EQ(p->learn, 1);
        EXPECT_EQ(p->forward, 1);
        EXPECT_EQ(p->fdWhile, 0);
        EXPECT_EQ(p->agreed, rstp) << "agreed = sendRSTP";
    }
}

TEST_F(TwoPorts, DisputedDesignatedPortDiscardsAndRestartsForwardDelay) {
    p->role = p->selectedRole = DesignatedPort;
    p->learn = p->forward = 1;
    p->learning = p->forwarding = 1;
    p->proposing = 1;
    p->agreed = 0;
    p->disputed = 1;
    p->fdWhile = 0;
    p->PortRoleTransitions();
    EXPECT_EQ(p->disputed, 0);
    EXPECT_EQ(p->learn, 0);
    EXPECT_EQ(p->forward, 0);
    EXPECT_EQ(p->fdWhile, 2000);  // forwardDelay: Hello Time while sendRSTP
}

// --- alternate, backup and disabled parts ---

TEST_F(TwoPorts, BackupPortHoldsItsTimersOnEveryEvaluation) {
    p->role = DesignatedPort;
    p->selectedRole = BackupPort;
    p->learn = p->forward = 0;
    p->rbWhile = 0;
    p->fdWhile = 0;
    p->PortRoleTransitions();
    EXPECT_EQ(p->role, BackupPort);
    EXPECT_EQ(p->prtState, RstPort::PRT_ALTERNATE_PORT);
    EXPECT_EQ(p->rbWhile, 4000);
    EXPECT_EQ(p->fdWhile, 2000);
    // Counted down, both are put back at the next evaluation.
    p->rbWhile = 3000;
    p->fdWhile = 1000;
    p->rrWhile = 0;
    p->PortRoleTransitions();
    EXPECT_EQ(p->rbWhile, 4000);
    EXPECT_EQ(p->fdWhile, 2000);
}

TEST_F(TwoPorts, AlternatePortAgreesToAProposalWhenItsBridgeIsInSync) {
    struct Case {
        const char* name;
        int32_t otherRole;
        uint8_t otherSynced;
        uint8_t expectAgree;
    };
    const std::vector<Case> cases = {
        {"other port is root", RootPort, 0, 1},
        {"other port designated and synced", DesignatedPort, 1, 1},
        {"other port designated, not synced", DesignatedPort, 0, 0},
    };
    for (const Case& c : cases) {
        p->role = p->selectedRole = AlternatePort;
        p->prtState = RstPort::PRT_ALTERNATE_PORT;
        p->fdWhile = 2000;
        p->proposed = 1;
        p->agree = 0;
        p->newInfo = 0;
        q->role = q->selectedRole = c.otherRole;
        q->synced = c.otherSynced;
        q->sync = 0;
        p->PortRoleTransitions();
        // ALTERNATE_PROPOSED asks every port to sync; ALTERNATE_PORT clears its own.
        EXPECT_EQ(p->proposed, 0) << c.name;
        EXPECT_EQ(q->sync, 1) << c.name;
        EXPECT_EQ(p->sync, 0) << c.name;
        EXPECT_EQ(p->agree, c.expectAgree) << c.name;
        EXPECT_EQ(p->newInfo, c.expectAgree) << c.name;
    }
}

TEST_F(TwoPorts, PortLeavingForDisabledWaitsUntilItStopsForwarding) {
    p->role = DesignatedPort;
    p->selectedRole = DisabledPort;
    p->learn = p->forward = 1;
    p->learning = p->forwarding = 1;
    p->PortRoleTransitions();
    EXPECT_EQ(p->prtState, RstPort::PRT_DISABLE_PORT);
    EXPECT_EQ(p->role, DisabledPort);
    EXPECT_EQ(p->learn, 0);
    EXPECT_EQ(p->forward, 0);
    p->PortRoleTransitions();
    EXPECT_EQ(p->prtState, RstPort::PRT_DISABLE_PORT);  // learning and forwarding still 1
    p->learning = p->forwarding = 0;
    p->synced = 0;
    p->reRoot = 1;
    p->sync = 1;
    p->rrWhile = 7000;
    p->PortRoleTransitions();
    EXPECT_EQ(p->prtState, RstPort::PRT_DISABLED_PORT);
    EXPECT_EQ(p->fdWhile, 20000);
    EXPECT_EQ(p->synced, 1);
    EXPECT_EQ(p->rrWhile, 0);
    EXPECT_EQ(p->reRoot, 0);
    EXPECT_EQ(p->sync, 0);
}

TEST_F(TwoPorts, NothingMovesWhileNotSelectedOrWaitingForAnUpdate) {
    p->selectedRole = DesignatedPort;
    const uint8_t guards[][2] = {{0, 0}, {1, 1}};  // selected, updtInfo
    for (const auto& g : guards) {
        p->selected = g[0];
        p->updtInfo = g[1];
        p->role = DisabledPort;
        p->PortRoleTransitions();
        EXPECT_EQ(p->role, DisabledPort);
    }
}

// --- Port Timers ---

TEST_F(TwoPorts, PortTimersCountOneSecondPerTick) {
    p->tick = 1;
    p->helloWhen = 2000;
    p->tcWhile = 500;  // not a whole second: reaches 0
    p->fdWhile = 0;    // stays 0
    p->txCount = 3;
    q->tick = 1;
    q->txCount = 0;
    p->PortTimers();
    q->PortTimers();
    EXPECT_EQ(p->tick, 0);
    EXPECT_EQ(p->helloWhen, 1000);
    EXPECT_EQ(p->tcWhile, 0);
    EXPECT_EQ(p->fdWhile, 0);
    EXPECT_EQ(p->txCount, 2);
    EXPECT_EQ(q->txCount, 0);
    p->PortTimers();  // no new tick
    EXPECT_EQ(p->helloWhen, 1000);
    EXPECT_EQ(p->txCount, 2);
}

TEST_F(TwoPorts, PortTimersDuringBeginCountOnlyOnAnEnabledPort) {
    for (uint8_t enabled : {uint8_t{1}, uint8_t{0}}) {
        p->portEnabled = enabled;
        p->tick = 1;
        p->helloWhen = 2000;
        p->BEGIN = 1;
        p->PortTimers();
        p->BEGIN = 0;
        EXPECT_EQ(p->tick, 0) << int(enabled);
        EXPECT_EQ(p->helloWhen, enabled ? 1000 : 2000) << int(enabled);
    }
}

// --- Port Receive ---

TEST_F(TwoPorts, DisabledPortReceiveResetsItsEdgeDelay) {
    p->portEnabled = 0;
    p->prxState = RstPort::PRX_RECEIVE;
    p->rcvdMsg = 1;
    p->rcvdRSTP = 1;
    p->edgeDelayWhile = 1000;
    p->PortReceive();
    EXPECT_EQ(p->prxState, RstPort::PRX_DISCARD);
    EXPECT_EQ(p->edgeDelayWhile, 3000);
    EXPECT_EQ(p->rcvdMsg, 0);
    EXPECT_EQ(p->rcvdRSTP, 0);
    // An enabled port with a BPDU waiting moves on to RECEIVE, clearing operEdge.
    p->portEnabled = 1;
    p->operEdge = 1;
    p->rcvdBpdu = 1;
    p->rcvdBpduBuf.protocolVersion = Pdu::kVersionStp;
    p->rcvdBpduBuf.bpduType = Pdu::kTypeConfig;
    p->edgeDelayWhile = 0;
    p->PortReceive();
    EXPECT_EQ(p->prxState, RstPort::PRX_RECEIVE);
    EXPECT_EQ(p->rcvdMsg, 1);
    EXPECT_EQ(p->rcvdBpdu, 0);
    EXPECT_EQ(p->rcvdSTP, 1);
    EXPECT_EQ(p->operEdge, 0);
    EXPECT_EQ(p->edgeDelayWhile, 3000);
}

// --- Bridge Detection ---

TEST_F(TwoPorts, BridgeDetectionDecidesTheEdgeState) {
    struct Case {
        const char* name;
        uint8_t operEdge, adminEdge, autoEdge, enabled;
        int32_t edgeDelayWhile;
        uint8_t sendRSTP, proposing;
        uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"auto edge, quiet, proposing", 0, 0, 1, 1, 0, 1, 1, 1},
        {"auto edge, not proposing", 0, 0, 1, 1, 0, 1, 0, 0},
        {"auto edge, older protocol", 0, 0, 1, 1, 0, 0, 1, 0},
        {"auto edge, delay running", 0, 0, 1, 1, 1000, 1, 1, 0},
        {"no auto edge", 0, 0, 0, 1, 0, 1, 1, 0},
        {"admin edge while disabled", 0, 1, 0, 0, 3000, 1, 0, 1},
        {"edge, disabled, no admin edge", 1, 0, 0, 0, 3000, 1, 0, 0},
        {"edge, disabled, admin edge", 1, 1, 0, 0, 3000, 1, 0, 1},
        {"edge, enabled", 1, 0, 0, 1, 3000, 1, 0, 1},
        {"out-of-range value becomes edge", 7, 0, 0, 1, 3000, 1, 0, 1},
    };
    for (const Case& c : cases) {
        p->operEdge = c.operEdge;
        p->AdminEdge = c.adminEdge;
        p->AutoEdge = c.autoEdge;
        p->portEnabled = c.enabled;
        p->edgeDelayWhile = c.edgeDelayWhile;
        p->sendRSTP = c.sendRSTP;
        p->proposing = c.proposing;
        p->BridgeDetection();
        EXPECT_EQ(p->operEdge, c.expected) << c.name;
    }
}

// --- Port Protocol Migration ---

TEST_F(TwoPorts, MigrationOfADisabledPortWaitsForTheDelayThenChecksAgain) {
    p->portEnabled = 0;
    p->ppmState = RstPort::PPM_CHECKING_RSTP;
    p->sendRSTP = 0;
    p->mdelayWhile = 1000;
    p->PortProtocolMigration();
    EXPECT_EQ(p->ppmState, RstPort::PPM_CHECKING_RSTP);  // no re-entry while disabled
    EXPECT_EQ(p->mdelayWhile, 1000);
    EXPECT_EQ(p->sendRSTP, 0);
    p->mdelayWhile = 0;
    p->PortProtocolMigration();
    // SENSING, and at once back to CHECKING_RSTP: sendRSTP from the bridge again.
    EXPECT_EQ(p->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(p->mdelayWhile, 3000);
    EXPECT_EQ(p->sendRSTP, 1);
}

TEST_F(TwoPorts, MigrationFallsBackOnAnOlderBpduAndReturnsOnAnRstBpdu) {
    p->ppmState = RstPort::PPM_SENSING;
    p->sendRSTP = 1;
    p->rcvdSTP = 1;
    p->PortProtocolMigration();
    EXPECT_EQ(p->ppmState, RstPort::PPM_SELECTING_STP);
    EXPECT_EQ(p->sendRSTP, 0);
    EXPECT_EQ(p->mdelayWhile, 3000);
    p->mdelayWhile = 0;
    p->rcvdSTP = 0;
    p->rcvdRSTP = 1;
    p->PortProtocolMigration();
    // SENSING clears both flags before its tests, so the RST BPDU seen earlier is gone.
    EXPECT_EQ(p->ppmState, RstPort::PPM_SENSING);
    EXPECT_EQ(p->rcvdRSTP, 0);
    EXPECT_EQ(p->sendRSTP, 0);
    p->rcvdRSTP = 1;
    p->PortProtocolMigration();
    EXPECT_EQ(p->ppmState, RstPort::PPM_CHECKING_RSTP);
    EXPECT_EQ(p->sendRSTP, 1);
}

// --- Port Information's ageing ---

TEST_F(TwoPorts, SuperiorInformationTooOldToKeepAgesInTheSameEvaluation) {
    p->infoIs = Mine;
    p->portPriority.SetBridgeVector(0x222);
    p->rcvdMsg = 1;
    Pdu& b = p->rcvdBpduBuf;
    b.protocolVersion = Pdu::kVersionRst;
    b.bpduType = Pdu::kTypeRst;
    b.flags = 0;
    b.SetRole(Pdu::kRoleDesignated);
    b.msgPriority.SetBridgeVector(0x111);
    b.msgPriority.bridgePortId = {0xFF, 0xFF};
    b.msgTimes = {0x1300, 0x1400, 0x0200, 0x0F00};  // 20 - (19 + 1) leaves nothing
    p->PortInformation();
    EXPECT_EQ(p->rcvdInfo, SuperiorDesignatedInfo);
    EXPECT_TRUE(p->portPriority == b.msgPriority);
    EXPECT_EQ(p->rcvdInfoWhile, 0);
    EXPECT_EQ(p->infoIs, Aged);
    EXPECT_EQ(p->reselect, 1);
    EXPECT_EQ(p->selected, 0);
    EXPECT_EQ(p->rcvdMsg, 0);
}

TEST_F(TwoPorts, ReceivedInformationAgesOnlyWithoutAPendingMessage) {
    p->infoIs = Received;
    p->rcvdInfoWhile = 0;
    p->rcvdMsg = 0;
    p->PortInformation();
    EXPECT_EQ(p->infoIs, Aged);
    EXPECT_EQ(p->selected, 0);
    // A link that goes down takes any information to DISABLED.
    p->portEnabled = 0;
    p->agreed = p->agree = p->proposed = p->proposing = 1;
    p->PortInformation();
    EXPECT_EQ(p->infoIs, Disabled);
    EXPECT_EQ(p->agreed + p->agree + p->proposed + p->proposing, 0);
    EXPECT_EQ(p->rcvdInfo, NoInfo);
}

// --- role selection: which ports keep their role ---

TEST_F(TwoPorts, RoleSelectionKeepsUnchangedOwnInformationAndReplacesWorseOrAgedOnes) {
    RstPriVect own;
    own.SetBridgeVector(0x222);
    own.designatedPortId = own.bridgePortId = p->portId;
    struct Case {
        const char* name;
        int32_t infoIs;
        int32_t startRole;
        void (*prepare)(RstPort*, const RstPriVect&);
        int32_t expectedRole;
        uint8_t expectedUpdtInfo;
    };
    const std::vector<Case> cases = {
        {"mine, differs only in bridgePortId", Mine, AlternatePort,
         [](RstPort* port, const RstPriVect& v) {
             port->portPriority = v;
             port->portPriority.bridgePortId = {0xFF, 0xFF};
         },
         AlternatePort, 0},
        {"mine, differs only in Message Age", Mine, RootPort,
         [](RstPort* port, const RstPriVect& v) {
             port->portPriority = v;
             port->portTimes.MessageAge = 0x0300;
         },
         RootPort, 0},
        {"mine, Hello Time differs", Mine, AlternatePort,
         [](RstPort* port, const RstPriVect& v) {
             port->portPriority = v;
             port->portTimes.HelloTime = 0x0100;
         },
         DesignatedPort, 1},
        {"aged", Aged, DisabledPort,
         [](RstPort* port, const RstPriVect& v) { port->portPriority = v; }, DesignatedPort, 1},
        {"received, worse than ours", Received, DisabledPort,
         [](RstPort* port, const RstPriVect&) {
             port->portPriority.SetBridgeVector(0x333);
             port->portPriority.bridgePortId = {0xFF, 0xFF};
         },
         DesignatedPort, 1},
        {"disabled", Disabled, DesignatedPort,
         [](RstPort* port, const RstPriVect& v) { port->portPriority = v; }, DisabledPort, 0},
    };
    for (const Case& c : cases) {
        for (RstPort* port : {p, q}) {
            port->infoIs = Disabled;
            port->portTimes = port->bridgeTimes;
        }
        p->infoIs = c.infoIs;
        p->selectedRole = p->lastSelectedRole = c.startRole;
        p->updtInfo = 0;
        c.prepare(p, own);
        bridge->updtRolesTree();
        EXPECT_EQ(bridge->rootPort, bridge->sentinelPort) << c.name;
        EXPECT_EQ(p->selectedRole, c.expectedRole) << c.name;
        EXPECT_EQ(p->updtInfo, c.expectedUpdtInfo) << c.name;
        EXPECT_TRUE(p->designatedPriority.SameAs(own)) << c.name;
        EXPECT_EQ(p->designatedTimes, bridge->sentinelPort->portTimes) << c.name;
    }
}

}  // namespace
