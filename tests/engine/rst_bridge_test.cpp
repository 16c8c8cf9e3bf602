// The bridge: its port ring, role selection and the times it passes on, the bridge task's
// tick, and the step copy of bridges and ports.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "net_harness.h"

namespace {

// Calls visit(name, byte) for every byte of every value that object's Fields list names,
// going into the members that have lists of their own (a record's links and sender are not
// listed: they are no values).
template <class T, class Visit>
void ForEachValueByte(T& object, const std::string& path, Visit& visit) {
    object.Fields([&](const char* name, auto& member) {
        using M = std::remove_cvref_t<decltype(member)>;
        const std::string at = path + "." + name;
        if constexpr (requires { member.Fields([](const char*, auto&) {}); }) {
            ForEachValueByte(member, at, visit);
        } else {
            static_assert(std::is_integral_v<M> || std::is_enum_v<M> ||
                              std::is_same_v<M, std::array<uint8_t, 6>>,
                          "a value whose bytes are not all value");
            unsigned char* bytes = reinterpret_cast<unsigned char*>(&member);
            for (size_t i = 0; i < sizeof(M); ++i)
                visit(at + "[" + std::to_string(i) + "]", bytes[i]);
        }
    });
}

TEST(BridgePorts, RingIsSortedByNumberWithTiesInInsertionOrder) {
    NetHarness net;
    RstBridge* b = net.AddBridge(0x111);
    RstPort* p3 = new RstPort(b, 3, nullptr, 0, 0, Auto);
    RstPort* p1 = new RstPort(b, 1, nullptr, 0, 0, Auto);
    RstPort* p3b = new RstPort(b, 3, nullptr, 0, 0, Auto);
    RstPort* p2 = new RstPort(b, 2, nullptr, 0, 0, Auto);
    p2->connectionIndex = 7;
    std::vector<RstPort*> order;
    for (RstPort* p : b->Ports()) order.push_back(p);
    EXPECT_EQ(order, (std::vector<RstPort*>{p1, p2, p3, p3b}));
    EXPECT_EQ(b->FindPort(7), p2);
    EXPECT_EQ(b->FindPort(8), nullptr);
}

TEST(RoleSelection, LowerPortIdWinsBetweenTwoEqualPathsToTheRoot) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    net.Link(a, b);
    net.Link(a, b);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(PortNumbered(b, 1)->role, RootPort);
    EXPECT_EQ(PortNumbered(b, 2)->role, AlternatePort);
    EXPECT_EQ(b->rootPort, PortNumbered(b, 1));
    EXPECT_EQ(a->rootPort, a->sentinelPort);
    EXPECT_EQ(PortNumbered(a, 1)->role, DesignatedPort);
    EXPECT_EQ(PortNumbered(a, 2)->role, DesignatedPort);
}

TEST(RoleSelection, HigherPortPriorityValueLosesEvenWithALowerNumber) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    NetPortOptions low;
    low.priority = 0x90;
    net.Link(a, b, low, {});  // a's port 1 has priority 0x90, b sees it as designated port
    net.Link(a, b);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    // b's two received vectors differ in designatedPortId: 0x90.01 loses to 0x80.02.
    EXPECT_EQ(PortNumbered(b, 2)->role, RootPort);
    EXPECT_EQ(PortNumbered(b, 1)->role, AlternatePort);
}

TEST(RoleSelection, SecondPortOfABridgeOnOneLanIsBackupAndNeverRoot) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    SimLan* shared = net.AddLan(true);
    net.AddPort(a, shared);
    RstPort* b1 = net.AddPort(b, shared);
    RstPort* b2 = net.AddPort(b, shared);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(b1->role, RootPort);
    // b2 holds a's designated information (b1 sends as a root port, which is not
    // designated information), so it is an alternate, not a backup.
    EXPECT_EQ(b2->role, AlternatePort);

    // With the root's own two ports on the LAN, the second one hears the first.

    NetHarness net2;
    RstBridge* c = net2.AddBridge(0x111);
    RstBridge* d = net2.AddBridge(0x222);
    SimLan* lan = net2.AddLan(true);
    RstPort* c1 = net2.AddPort(c, lan);
    RstPort* c2 = net2.AddPort(c, lan);
    net2.AddPort(d, lan);
    net2.Start();
    ASSERT_TRUE(net2.RunToStable());
    EXPECT_EQ(c1->role, DesignatedPort);
    EXPECT_EQ(c2->role, BackupPort);
    EXPECT_EQ(c2->forwarding, 0);
    EXPECT_EQ(c2->rbWhile, 2 * c2->HelloTime());  // BACKUP_PORT holds rbWhile
    EXPECT_EQ(c->rootPort, c->sentinelPort);
}

TEST(RoleSelection, MessageAgeGrowsBySecondPerHop) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    RstBridge* c = net.AddBridge(0x333);
    net.Link(a, b);
    net.Link(b, c);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(PortNumbered(a, 1)->designatedTimes.MessageAge, 0x0000);
    EXPECT_EQ(PortNumbered(b, 1)->portTimes.MessageAge, 0x0000);  // received from the root
    EXPECT_EQ(PortNumbered(b, 2)->designatedTimes.MessageAge, 0x0100);
    EXPECT_EQ(PortNumbered(b, 1)->designatedTimes.MessageAge, 0x0100);  // all ports of b
    EXPECT_EQ(PortNumbered(c, 1)->portTimes.MessageAge, 0x0100);
    EXPECT_EQ(PortNumbered(c, 1)->designatedTimes.MessageAge, 0x0200);
    EXPECT_EQ(PortNumbered(c, 1)->rootPriority.rootPathCost, 20u);
}

TEST(RoleSelection, PathCostSumsWrapAsUnsigned32Bit) {
    NetHarness net;
    std::vector<RstBridge*> b;
    for (uint32_t i = 0; i < 4; ++i) b.push_back(net.AddBridge(0x111 + i));
    NetPortOptions costly;
    costly.pathCost = 0x7FFFFFFF;
    for (int i = 0; i < 3; ++i) net.Link(b[i], b[i + 1], {}, costly);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(PortNumbered(b[1], 1)->rootPriority.rootPathCost, 0x7FFFFFFFu);
    EXPECT_EQ(PortNumbered(b[2], 1)->rootPriority.rootPathCost, 0xFFFFFFFEu);
    EXPECT_EQ(PortNumbered(b[3], 1)->rootPriority.rootPathCost, 0x7FFFFFFDu);
}

TEST(BridgeTask, PoweredOffBridgeRunsNoSelectionAndPassesNoTicks) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    SimLan* lan = net.AddLan();
    lan->endStation = 1;
    RstPort* p = net.AddPort(a, lan);
    net.Start();
    net.RunFor(1500);
    ASSERT_EQ(p->role, DesignatedPort);
    a->power = pow_OFF;
    const int32_t fd = p->fdWhile;
    const int32_t expiry = a->tickTimer->expiry;
    p->reselect = 1;
    net.RunFor(2000);
    EXPECT_EQ(a->tickTimer->expiry, expiry + 2000);  // the tick timer keeps running
    EXPECT_EQ(p->reselect, 1);                       // nobody gathered it
    EXPECT_EQ(p->fdWhile, fd);                       // no second was counted
}

// --- step copies ---

TEST(StepCopy, CopiesEveryValueAndTakesOverTheStepsBpdus) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    RstBridge* c = net.AddBridge(0x333);
    net.Link(a, b);
    net.Link(b, c);
    net.Link(a, c);
    net.Start();
    // Proposals go out in tick 4 and arrive in tick 5; nothing has taken the records yet.
    net.RunFor(5);
    RstPort* livePort = PortNumbered(b, 1);
    const int32_t sent = livePort->live->txRecord.Count();
    const int32_t received = livePort->live->rxRecord.Count();
    ASSERT_GT(sent, 0);
    ASSERT_GT(received, 0);
    std::vector<std::string> before;
    for (RstBridge* x : net.Bridges()) {
        before.push_back(DumpFields(*x) + DumpFields(*x->sentinelPort));
        for (RstPort* p : x->Ports()) before.push_back(DumpFields(*p));
    }

    SimWorld* step = new SimWorld(*net.world, nullptr);
    std::vector<std::string> after;
    std::vector<RstBridge*> copies;
    for (RstBridge* x : step->Bridges()) {
        copies.push_back(x);
        after.push_back(DumpFields(*x) + DumpFields(*x->sentinelPort));
        for (RstPort* p : x->Ports()) after.push_back(DumpFields(*p));
    }
    EXPECT_EQ(after, before);
    ASSERT_EQ(copies.size(), 3u);
    RstPort* copied = PortNumbered(copies[1], 1);
    EXPECT_EQ(copies[1]->SentRecords(*copied).Count(), sent);
    EXPECT_EQ(copies[1]->ReceivedRecords(*copied).Count(), received);
    EXPECT_EQ(livePort->live->txRecord.Count(), 0);
    EXPECT_EQ(livePort->live->rxRecord.Count(), 0);
    for (Pdu* r : copies[1]->ReceivedRecords(*copied)) EXPECT_EQ(r->sender, nullptr);
    for (Pdu* r : copies[1]->SentRecords(*copied)) EXPECT_EQ(r->sender, nullptr);
    for (RstBridge* x : step->Bridges()) {
        EXPECT_EQ(x->world, step);
        EXPECT_EQ(x->tickTimer, nullptr);
        EXPECT_FALSE(x->task.IsInitialised());
        EXPECT_EQ(x->display, nullptr);
        EXPECT_EQ(x->sentinelPort->bridge, x);
        for (RstPort* p : x->Ports()) {
            EXPECT_EQ(p->bridge, x);
            EXPECT_EQ(p->node, nullptr);
            EXPECT_EQ(p->live, nullptr);  // no queues, records or tasks
            EXPECT_EQ(p->rcvdBpduBuf.sender, nullptr);
        }
    }
    // The copied root port is the copy of the live root port.
    EXPECT_EQ(copies[1]->rootPort->number, b->rootPort->number);
    EXPECT_EQ(copies[1]->rootPort->bridge, copies[1]);
    EXPECT_EQ(copies[0]->rootPort, copies[0]->sentinelPort);
    EXPECT_EQ(step->timers->TimerCount(), 0);
    delete step;

    // The live world goes on as if nothing had happened.
    ASSERT_TRUE(net.RunToStable());
    EXPECT_EQ(CheckSpanningTree(net.world), "");
}

// A bridge with more ports than its step copy holds in place keeps them in an array of their
// own: a later step still shares each port whose values stayed, copies the one that changed,
// and either step can go first.
TEST(StepCopy, ABridgeWithManyPortsSharesThoseThatStayed) {
    constexpr int kLinks = 9;
    static_assert(kLinks + 1 > StepPortArray::kInline);
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    for (int i = 0; i < kLinks; ++i) net.Link(a, b);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    auto copyOf = [](SimWorld* step, const RstBridge* live) {
        for (RstBridge* x : step->Bridges())
            if (x->number == live->number) return x;
        return static_cast<RstBridge*>(nullptr);
    };
    auto* first = new SimWorld(*net.world, nullptr);
    RstPort* changed = PortNumbered(b, 7);
    changed->rcvdInfoWhile += 1000;
    b->changedSinceStep = 1;
    auto* second = new SimWorld(*net.world, nullptr, first);

    RstBridge* before = copyOf(first, b);
    RstBridge* after = copyOf(second, b);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    // The first step took the BPDUs of the run, so a's copies differ; its ports are shared.
    for (int i = 1; i <= kLinks; ++i)
        EXPECT_EQ(PortNumbered(copyOf(second, a), i), PortNumbered(copyOf(first, a), i));
    EXPECT_EQ(after->PortCount(), kLinks);
    EXPECT_EQ(after->sentinelPort, before->sentinelPort);
    std::vector<RstPort*> mine;
    std::vector<RstPort*> earlier;
    for (RstPort* p : after->Ports()) mine.push_back(p);
    for (RstPort* p : before->Ports()) earlier.push_back(p);
    ASSERT_EQ(mine.size(), static_cast<size_t>(kLinks));
    ASSERT_EQ(earlier.size(), static_cast<size_t>(kLinks));
    for (int i = 0; i < kLinks; ++i) {
        EXPECT_EQ(mine[i]->number, i + 1);
        if (i + 1 == 7) {
            EXPECT_NE(mine[i], earlier[i]);
            EXPECT_EQ(mine[i]->rcvdInfoWhile, changed->rcvdInfoWhile);
            EXPECT_EQ(earlier[i]->rcvdInfoWhile, changed->rcvdInfoWhile - 1000);
        } else {
            EXPECT_EQ(mine[i], earlier[i]) << "port " << i + 1;
        }
    }
    delete first;  // the second step keeps the ports it shares
    EXPECT_EQ(PortNumbered(after, 1)->number, 1);
    delete second;
}

// A step shares a bridge with the step before only when every value of the bridge and of
// each of its ports is the same: one byte changed anywhere in them tells the two apart, and
// the links and senders of the received records, which are no values, do not.
TEST(StepCopy, RecordsSameAsTellsAChangeInAnyByteOfAnyValue) {
    NetHarness net;
    RstBridge* a = net.AddBridge(0x111);
    RstBridge* b = net.AddBridge(0x222);
    net.Link(a, b);
    net.Link(a, b);
    net.Start();
    net.RunFor(5);  // the ports have received BPDUs, so their records hold values
    for (RstPort* p : b->Ports()) {
        p->live->txRecord.FreeAll();  // a bridge that sent or received is never shared
        p->live->rxRecord.FreeAll();
    }
    std::unique_ptr<SimWorld> step(new SimWorld(*net.world, nullptr));
    RstBridge* copy = nullptr;
    for (RstBridge* x : step->Bridges())
        if (x->number == b->number) copy = x;
    ASSERT_NE(copy, nullptr);
    RstPort* port = PortNumbered(b, 1);
    ASSERT_EQ(port->rcvdBpduBuf.protocolVersion, Pdu::kVersionRst);
    port->rcvdBpduBuf.sender = PortNumbered(a, 1)->node;  // not a value: the copy has none
    ASSERT_NE(port->rcvdBpduBuf.sender, nullptr);
    EXPECT_TRUE(copy->RecordsSameAs(*b));

    int changes = 0;
    auto changeTellsApart = [&](const std::string& at, unsigned char& byte) {
        byte ^= 0x5A;
        EXPECT_FALSE(copy->RecordsSameAs(*b)) << at;
        byte ^= 0x5A;
        ++changes;
    };
    ForEachValueByte(static_cast<RstBridgeVars&>(*b), "bridge", changeTellsApart);
    ForEachValueByte(static_cast<RstPortVars&>(*b->sentinelPort), "sentinel", changeTellsApart);
    for (RstPort* p : b->Ports())
        ForEachValueByte(static_cast<RstPortVars&>(*p), "port " + std::to_string(p->number),
                         changeTellsApart);
    // Every byte of the bridge's ten values and of the three ports' values and records.
    EXPECT_EQ(changes, 37 + 3 * (228 + 42));
    EXPECT_TRUE(copy->RecordsSameAs(*b));
}

}  // namespace
