/*
 * Builds small simulated networks, advances their clock tick by tick and compares the resulting
 * state with figures worked out by hand. The helpers create bridges and ports inside a world, and
 * the world's destructor frees them, so the tests keep only borrowed pointers. A BPDU that is sent
 * waits in the receiver's next queue; the following tick swaps the queues and delivers it before
 * that tick's timers fire. Tests that watch deliveries share one log, which has to be cleared
 * before sending. The last tests cover step copies, teardown and priority vector arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"
#include "engine/task.h"

namespace {

// The new bridge enters the world's ring in its constructor, so the result must not be deleted
// while it is still linked there.
RstBridge* AddBridge(SimWorld* world, uint32_t number) {
    return new RstBridge(world, number, 6, 20000, 2000, 15000);
}

// A port with the next number of its bridge, attached quietly as the drawing reader does.
RstPort* AddPort(RstBridge* bridge, SimLan* lan) {
    // The count is raised before it is passed, so the first port of a bridge gets number 1 and
    // portCount equals the highest number given out.
    RstPort* port = new RstPort(bridge, ++bridge->portCount, nullptr, 0, 0, Auto);
    // A null LAN gives a port that belongs to its bridge but is attached to nothing.
    if (lan != nullptr) {
        port->AttachToLan(lan, true);
        port->lanId = lan->id;
        ++lan->attached;
        // Power is read once, here. A test that wants another power state has to set it on the
        // bridge before adding the port, or the LAN's powered count no longer matches.
        if (bridge->power == pow_ON) ++lan->powered;
    }
    return port;
}

// Follows the ring order and keeps duplicates, so a comparison with a list checks both sorting and
// ties.
std::vector<uint32_t> BridgeNumbers(const SimWorld& world) {
    std::vector<uint32_t> numbers;
    for (RstBridge* b : world.Bridges()) numbers.push_back(b->number);
    return numbers;
}

// Does nothing when the clock has already reached the given value; otherwise it stops exactly on
// it, with that tick's work done.
void RunTo(SimWorld* world, int32_t clock) {
    while (world->Clock() < clock) world->Tick();
}

// Even an empty world has a sentinel in its bridge ring and one in its LAN ring. The counts leave
// them out, and their number and id are 0.
TEST(SimWorld, NewWorldIsEmptyAndAlone) {
    SimWorld world;
    EXPECT_EQ(world.next, &world);
    EXPECT_EQ(world.prev, &world);
    EXPECT_EQ(world.Clock(), 0);
    EXPECT_EQ(world.stepCounter, 0);
    EXPECT_EQ(world.BridgeCount(), 0);
    EXPECT_EQ(world.LanCount(), 0);
    EXPECT_EQ(world.bridgeRing->number, 0u);
    EXPECT_EQ(world.bridgeRing->power, pow_OFF);
    EXPECT_EQ(world.lanRing->id, 0);
    EXPECT_EQ(world.lanRing->hub, nullptr);
    EXPECT_EQ(world.timers->TimerCount(), 0);
}

TEST(SimWorld, BridgesSortedByNumberTiesInInsertionOrder) {
    SimWorld world;
    AddBridge(&world, 0x333);
    AddBridge(&world, 0x111);
    RstBridge* first222 = AddBridge(&world, 0x222);
    RstBridge* second222 = AddBridge(&world, 0x222);
    AddBridge(&world, 0x100);
    EXPECT_EQ(BridgeNumbers(world), (std::vector<uint32_t>{0x100, 0x111, 0x222, 0x222, 0x333}));
    // Equal numbers keep the order of insertion, so a search by number returns the older of the
    // two bridges.
    EXPECT_EQ(first222->next, second222);
    EXPECT_EQ(world.FindBridge(0x222), first222);
    EXPECT_EQ(world.FindBridge(0x444), nullptr);
    AddBridge(&world, 0x400);  // after the tail
    // Inserting behind the largest number also has to move lastBridge, and the new tail must link
    // back to the sentinel to keep the ring closed.
    EXPECT_EQ(world.lastBridge->number, 0x400u);
    EXPECT_EQ(world.lastBridge->next, world.bridgeRing);
}

// Unlike bridges, LANs are not sorted: ids 3, 1, 2 stay in that order.
TEST(SimWorld, LansInInsertionOrder) {
    SimWorld world;
    SimLan* a = new SimLan(&world, 3);
    SimLan* b = new SimLan(&world, 1);
    SimLan* c = new SimLan(&world, 2);
    std::vector<SimLan*> order;
    for (SimLan* lan : world.Lans()) order.push_back(lan);
    EXPECT_EQ(order, (std::vector<SimLan*>{a, b, c}));
    EXPECT_EQ(world.FindLan(1), b);
    EXPECT_EQ(world.FindLan(9), nullptr);
}

// A request of 0 takes counter * 0x111 while the counter is 1 to 14 and then raises the counter;
// outside that range the search starts at 0x911 and the counter stays. From the start value the
// number goes up by one until its low 12 bits match no existing bridge. With 0xFFF and 0x2000
// present, a request for 0xFFF tries 0x1000, which shares the low bits 000 with 0x2000, and ends
// at 0x1001.
TEST(SimWorld, AllocateBridgeId) {
    struct Case {
        const char* name;
        std::vector<uint32_t> existing;
        uint32_t requested;
        int32_t counterBefore;
        uint32_t result;
        int32_t counterAfter;
    };
    const Case cases[] = {
        {"first automatic number", {}, 0, 1, 0x111, 2},
        {"fourteenth automatic number", {}, 0, 14, 0xEEE, 15},
        {"past the fourteenth", {}, 0, 15, 0x911, 15},
        {"counter below 1", {}, 0, 0, 0x911, 0},
        {"0x911 taken", {0x911, 0x912}, 0, 15, 0x913, 15},
        {"automatic number taken", {0x111}, 0, 1, 0x112, 2},
        {"requested taken twice over", {0x222, 0x223}, 0x222, 1, 0x224, 1},
        {"requested free", {0x111}, 0x500, 3, 0x500, 3},
        // Only the low 12 bits make the address: numbers that agree in them alias.
        {"requested aliases a smaller number", {0x111}, 0x1111, 1, 0x1112, 1},
        {"requested aliases a larger number", {0x1111}, 0x111, 1, 0x112, 1},
        {"automatic number aliases", {0x1222}, 0, 2, 0x223, 3},
        {"search passes 0xFFF onto a free address", {0xFFF, 0x1000}, 0xFFF, 1, 0x1001, 1},
        {"search passes 0xFFF onto a taken address", {0xFFF, 0x2000}, 0xFFF, 1, 0x1001, 1},
        {"no alias with a different low part", {0x1111}, 0x1112, 1, 0x1112, 1},
    };
    for (const Case& c : cases) {
        // Each case needs its own world, since bridges left from an earlier case would occupy
        // addresses.
        SimWorld world;
        for (uint32_t n : c.existing) AddBridge(&world, n);
        int32_t counter = c.counterBefore;
        EXPECT_EQ(world.AllocateBridgeId(c.requested, &counter), c.result) << c.name;
        EXPECT_EQ(counter, c.counterAfter) << c.name;
    }
}

TEST(SimWorld, SwapExchangesTheQueuesOfPortsThatWereSentSomething) {
    SimWorld world;
    RstBridge* b = AddBridge(&world, 0x111);
    RstPort* p1 = AddPort(b, nullptr);
    RstPort* p2 = AddPort(b, nullptr);
    RstPort* idle = AddPort(b, nullptr);
    // The queue pointers are noted before the swap to show that the two queues trade places and no
    // record is moved between them.
    PduList* next1 = p1->live->rxQueueNext;
    PduList* current1 = p1->live->rxQueueCurrent;
    PduList* idleNext = idle->live->rxQueueNext;
    ASSERT_NE(next1, current1);
    Pdu record;
    // p2 is sent something first; delivery still goes in ring order.
    RstPort::EnqueueBpdu(p2->node, &record);
    RstPort::EnqueueBpdu(p1->node, &record);
    RstPort::EnqueueBpdu(p1->node, &record);
    // queuedNext counts records, three here, while rxPending names each port once, in the order of
    // first use.
    EXPECT_EQ(world.queuedNext, 3);
    EXPECT_EQ(world.rxPending, (std::vector<RstPort*>{p2, p1}));
    EXPECT_EQ(world.SwapRxQueues(), 3);  // the records now due for delivery
    EXPECT_EQ(world.queuedNext, 0);
    EXPECT_TRUE(world.rxPending.empty());
    EXPECT_EQ(p1->live->rxQueueCurrent, next1);
    EXPECT_EQ(p1->live->rxQueueNext, current1);
    EXPECT_EQ(p2->live->rxQueueCurrent, &p2->live->rxQueue[0]);
    EXPECT_EQ(idle->live->rxQueueNext, idleNext);  // sent nothing: not swapped
    // Nothing queued since: nothing is swapped.
    EXPECT_EQ(world.SwapRxQueues(), 0);
    // The second call must not swap back. No tick has run, so the two records of p1 still lie in
    // its current queue.
    EXPECT_EQ(p1->live->rxQueueNext, current1);
    EXPECT_EQ(p1->live->rxQueueCurrent->Count(), 2);
}

// Observes deliveries: the receiving ports' machine task callback is replaced by one that
// logs which port ran and the tag (root path cost) of the record it just stored.
struct Delivery {
    RstPort* port;
    uint32_t tag;
    int32_t clock;
};
// File-wide because the callback receives nothing but the port. It keeps its entries from one test
// to the next.
std::vector<Delivery> deliveries;

void LogDelivery(void* owner) {
    auto* port = static_cast<RstPort*>(owner);
    // The record is stored before the task runs, so the last one on rxRecord is the one that
    // caused this call.
    deliveries.push_back(
        {port, port->live->rxRecord.Last()->msgPriority.rootPathCost, port->World()->Clock()});
}

void WatchPort(RstPort* port) {
    // The former callback is not kept, so the port stays watched for the rest of its life.
    port->live->machineTask.callback = &LogDelivery;
    port->role = DesignatedPort;  // a disabled port ignores what it receives
}

// Every other part of the vector is set to its worst value, and the root path cost serves as the
// tag that tells records apart.
void SendTagged(RstPort* sender, uint32_t tag) {
    Pdu bpdu;
    bpdu.protocolVersion = Pdu::kVersionRst;
    bpdu.bpduType = Pdu::kTypeRst;
    bpdu.msgPriority.SetWorst();
    bpdu.msgPriority.rootPathCost = tag;
    sender->node->linkUp = 1;
    // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
    // expectations.
    ASSERT_TRUE(sender->node->Send(&bpdu));
}

// A timer's view of the receivers when it fires.
struct TimerView {
    SimWorld* world;
    RstPort* port;
    int32_t clock = 0;
    // Counts cannot be negative, so -1 still standing here means that the timer has not fired.
    int32_t recorded = -1;
    int32_t queued = -1;
};
void LookAtPort(void* data) {
    auto* v = static_cast<TimerView*>(data);
    v->clock = v->world->Clock();
    v->recorded = v->port->live->rxRecord.Count();
    // Both queues are added up, so the result does not depend on which of them is current when the
    // timer fires.
    v->queued = v->port->live->rxQueueCurrent->Count() + v->port->live->rxQueueNext->Count();
}

TEST(SimWorld, BpduSentAtFiveIsDeliveredAtSixBeforeTheTimers) {
    SimWorld world;
    SimLan* lan = new SimLan(&world, 1);
    RstBridge* b1 = AddBridge(&world, 0x111);
    RstBridge* b2 = AddBridge(&world, 0x222);
    RstPort* sender = AddPort(b1, lan);
    RstPort* receiver = AddPort(b2, lan);
    TimerView view{&world, receiver};
    // Declared after the world and therefore destroyed before it, while the timer list it belongs
    // to still exists.
    SysTimer watcher(world.timers, &LookAtPort, &view);
    RunTo(&world, 5);
    deliveries.clear();
    WatchPort(receiver);
    // Taken after the run to tick 5, so that the difference below counts only the records this one
    // send leaves behind.
    const int64_t pdusBefore = Pdu::Pool().InUse();
    SendTagged(sender, 42);
    EXPECT_EQ(receiver->live->rxQueueNext->Count(), 1);
    EXPECT_TRUE(deliveries.empty());  // nothing happens in the sending tick
    watcher.Start(0);                 // due in tick 6
    world.Tick();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].port, receiver);
    EXPECT_EQ(deliveries[0].tag, 42u);
    EXPECT_EQ(deliveries[0].clock, 6);
    EXPECT_EQ(view.clock, 6);
    EXPECT_EQ(view.recorded, 1);  // delivered before the timer fired
    EXPECT_EQ(view.queued, 0);
    EXPECT_EQ(world.activity, 1);
    // The queued copy went back to the pool; the record copy on rxRecord remains.
    EXPECT_EQ(Pdu::Pool().InUse(), pdusBefore + 1);
    // The sender's record carries the LAN and the sender; the receiver's copy the LAN.
    EXPECT_EQ(receiver->live->rxRecord.First()->lanId, 1);
}

// Bridges are created from the highest number down and attached in yet another order, so the
// expected result can come only from the sorted ring.
TEST(SimWorld, DeliveryOrderIsBridgeThenPortThenArrival) {
    SimWorld world;
    SimLan* lan = new SimLan(&world, 1);
    RstBridge* b3 = AddBridge(&world, 0x333);
    RstBridge* b2 = AddBridge(&world, 0x222);
    RstBridge* b1 = AddBridge(&world, 0x111);
    // Attached in the order 0x222, 0x111 (two ports), then the sender on 0x333.
    RstPort* p2 = AddPort(b2, lan);
    RstPort* p1a = AddPort(b1, lan);
    RstPort* p1b = AddPort(b1, lan);
    RstPort* sender = AddPort(b3, lan);
    RunTo(&world, 3);
    deliveries.clear();
    // The sender is left unwatched, so the log holds the receivers' entries alone.
    for (RstPort* p : {p2, p1a, p1b}) WatchPort(p);
    // Both records go out within one tick and are delivered together in the next: two records at
    // three receivers make six entries.
    SendTagged(sender, 1);
    SendTagged(sender, 2);
    world.Tick();
    std::vector<RstPort*> ports;
    std::vector<uint32_t> tags;
    for (const Delivery& d : deliveries) {
        ports.push_back(d.port);
        tags.push_back(d.tag);
    }
    // Bridge 0x111 comes first with its ports in number order, then 0x222. Each port takes both of
    // its records, 1 before 2, before the next port has its turn.
    EXPECT_EQ(ports, (std::vector<RstPort*>{p1a, p1a, p1b, p1b, p2, p2}));
    EXPECT_EQ(tags, (std::vector<uint32_t>{1, 2, 1, 2, 1, 2}));
}

// Of these cases only a lone port of a bridge with power pow_ON comes up. A second port, an end
// station, a shared hub or any other power value leaves the link down.
TEST(SimWorld, InitLinkStates) {
    struct Case {
        const char* name;
        int ports;
        int32_t power;
        int32_t endStation;
        int32_t sharedHub;
        uint8_t up;
    };
    const Case cases[] = {
        {"one port of a powered bridge", 1, pow_ON, 0, 0, 1},
        {"two ports of powered bridges", 2, pow_ON, 0, 0, 0},
        {"one port and an end station", 1, pow_ON, 1, 0, 0},
        {"one port behind a shared hub", 1, pow_ON, 0, 1, 0},
        {"one port of a bridge that is starting", 1, pow_Starting, 0, 0, 0},
        {"one port of a bridge that is off", 1, pow_OFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SimWorld world;
        SimLan* lan = new SimLan(&world, 1);
        lan->endStation = c.endStation;
        lan->sharedHub = c.sharedHub;
        std::vector<RstPort*> ports;
        for (int i = 0; i < c.ports; ++i) {
            RstBridge* b = AddBridge(&world, 0x111 * static_cast<uint32_t>(i + 1));
            // Set before the port is added, because AddPort reads the power for the LAN's count.
            b->power = c.power;
            ports.push_back(AddPort(b, lan));
        }
        world.StartBridges();
        world.InitLinkStates();
        for (RstPort* p : ports) {
            // The link flag of the node and the enabled flag of the port have to agree.
            EXPECT_EQ(p->node->linkUp, c.up) << c.name;
            EXPECT_EQ(p->portEnabled, c.up) << c.name;
        }
    }
}

// Runs a two-bridge network until some port has BPDUs both on record and still queued.
struct BusyPair {
    SimWorld* world = new SimWorld();
    RstPort* p1 = nullptr;
    RstPort* p2 = nullptr;

    BusyPair() {
        SimLan* lan = new SimLan(world, 1);
        RstBridge* b2 = AddBridge(world, 0x222);
        RstBridge* b1 = AddBridge(world, 0x111);
        p1 = AddPort(b1, lan);
        p2 = AddPort(b2, lan);
        // The unattached port gives bridge 0x222 two ports, so a copy has to carry over more than
        // the ports that take part in the traffic.
        AddPort(b2, nullptr);
        world->StartBridges();
        world->InitLinkStates();
        // InitLinkStates leaves the links of two ports on one LAN down, so they are raised here;
        // without that the pair would exchange nothing.
        for (RstPort* p : {p1, p2}) RstPort::UpdateLink(p->node, true);
    }
    ~BusyPair() { delete world; }

    // Both conditions must hold for the same port at the end of a tick. The limit of 5000 ticks
    // turns a silent network into a failed assertion instead of an endless loop.
    bool RunUntilQueued() {
        for (int i = 0; i < 5000; ++i) {
            world->Tick();
            for (RstPort* p : {p1, p2}) {
                if (!p->live->rxQueueNext->Empty() && !p->live->txRecord.Empty()) return true;
            }
        }
        return false;
    }
};

TEST(SimWorld, StepCopyHoldsBridgesAndRecordsButNoLansTimersOrQueues) {
    BusyPair net;
    ASSERT_TRUE(net.RunUntilQueued());
    SimWorld* live = net.world;
    live->stepCounter = 17;
    // These counts have to be read before the copy is made, because copying takes the records away
    // from the live ports.
    const int32_t tx1 = net.p1->live->txRecord.Count(), rx1 = net.p1->live->rxRecord.Count();
    const int32_t tx2 = net.p2->live->txRecord.Count(), rx2 = net.p2->live->rxRecord.Count();
    const int32_t queued1 = net.p1->live->rxQueueNext->Count();
    const int32_t queued2 = net.p2->live->rxQueueNext->Count();
    ASSERT_GT(tx1 + tx2, 0);

    SimWorld copy(*live, nullptr);
    EXPECT_EQ(copy.Clock(), live->Clock());
    EXPECT_EQ(copy.stepCounter, 17);
    EXPECT_EQ(copy.activity, live->activity);
    EXPECT_EQ(copy.roleChanged, live->roleChanged);
    EXPECT_EQ(copy.LanCount(), 0);
    EXPECT_EQ(copy.timers->TimerCount(), 0);
    EXPECT_EQ(BridgeNumbers(copy), BridgeNumbers(*live));
    EXPECT_EQ(copy.lastBridge->number, 0x222u);

    RstBridge* c1 = copy.FindBridge(0x111);
    RstBridge* c2 = copy.FindBridge(0x222);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->portCount, 2);
    ASSERT_EQ(c2->PortCount(), 2);
    // The first port of each bridge is the one on the LAN, since it was added first; q1 and q2
    // therefore correspond to p1 and p2.
    RstPort* q1 = *c1->Ports().begin();
    RstPort* q2 = *c2->Ports().begin();
    EXPECT_EQ(q1->number, net.p1->number);
    EXPECT_EQ(q1->role, net.p1->role);
    EXPECT_TRUE(q1->portPriority.SameAs(net.p1->portPriority));
    // A step's ports are held in its bridge's array, not linked in a ring.
    EXPECT_EQ(q1->next, nullptr);
    EXPECT_EQ(q2->next, nullptr);
    for (RstPort* q : {q1, q2}) {
        EXPECT_EQ(q->node, nullptr);
        // No queues, tasks or records: a step keeps its records in its bridge copies.
        EXPECT_EQ(q->live, nullptr);
    }
    for (RstBridge* c : {c1, c2})
        for (RstPort* q : c->Ports()) {
            // The sender pointer is cleared, so a kept record does not refer to a port of the live
            // world.
            for (Pdu* p : c->SentRecords(*q)) EXPECT_EQ(p->sender, nullptr);
            for (Pdu* p : c->ReceivedRecords(*q)) EXPECT_EQ(p->sender, nullptr);
        }
    // The copy took the records; the live ports start the next step with none.
    EXPECT_EQ(c1->SentRecords(*q1).Count(), tx1);
    EXPECT_EQ(c1->ReceivedRecords(*q1).Count(), rx1);
    EXPECT_EQ(c2->SentRecords(*q2).Count(), tx2);
    EXPECT_EQ(c2->ReceivedRecords(*q2).Count(), rx2);
    for (RstPort* p : {net.p1, net.p2}) {
        EXPECT_TRUE(p->live->txRecord.Empty());
        EXPECT_TRUE(p->live->rxRecord.Empty());
    }
    // The live world's queues are untouched and still deliver.
    EXPECT_EQ(net.p1->live->rxQueueNext->Count(), queued1);
    EXPECT_EQ(net.p2->live->rxQueueNext->Count(), queued2);
    // One more tick shows that the copy did not disturb delivery: whatever was queued is consumed
    // and both current queues end up empty.
    live->Tick();
    EXPECT_EQ(net.p1->live->rxQueueCurrent->Count() + net.p2->live->rxQueueCurrent->Count(), 0);
}

// Three bridges with three timers each and six ports with four each make 33 timers. Each must
// leave the list when its owner is deleted.
TEST(SimWorld, DeletingBridgesLeavesOnlyTheSentinelTimer) {
    SimWorld* world = new SimWorld();
    SimLan* lan = new SimLan(world, 1);
    std::vector<RstBridge*> bridges;
    for (uint32_t n : {0x111u, 0x222u, 0x333u}) bridges.push_back(AddBridge(world, n));
    for (RstBridge* b : bridges) {
        AddPort(b, lan);
        AddPort(b, nullptr);
    }
    // Three timers per bridge (tick, task window and run), four per port (two tasks).
    EXPECT_EQ(world->timers->TimerCount(), 3 * 3 + 6 * 4);
    // Deletion is tried on a world that has been running, not on a fresh one.
    RunTo(world, 50);
    // Take the bridges out of the ring and delete them, as the world's destructor does.
    world->bridgeRing->next = world->bridgeRing;
    // Ring and tail both go back to the sentinel. Otherwise deleting the world would reach bridges
    // that are already gone.
    world->lastBridge = world->bridgeRing;
    for (RstBridge* b : bridges) delete b;
    EXPECT_EQ(world->timers->TimerCount(), 0);
    // The list head is not counted as a timer; linked to itself on both sides, it is an empty
    // ring.
    EXPECT_EQ(world->timers->head->next, world->timers->head);
    EXPECT_EQ(world->timers->head->prev, world->timers->head);
    delete world;
}

TEST(SimWorld, DestructionGivesEveryObjectBackToItsPool) {
    ClassPool* pools[] = {&SimWorld::Pool(),  &SysTmrsrv::Pool(), &SysTimer::Pool(),
                          &SimLan::Pool(),    &Node::Pool(),      &Pdu::Pool(),
                          &RstBridge::Pool(), &RstPort::Pool()};
    // The pools belong to the classes and not to a world, so only the difference across the block
    // says anything about this test.
    std::vector<int64_t> before;
    for (ClassPool* p : pools) before.push_back(p->InUse());
    {
        // The inner block matters: the pair has to be destroyed before the pools are counted
        // again.
        BusyPair net;
        ASSERT_TRUE(net.RunUntilQueued());
        // Made while records are queued and on record, so BPDUs held by the live world and by the
        // copy are both accounted for.
        SimWorld* copy = new SimWorld(*net.world, nullptr);
        delete copy;
    }
    for (size_t i = 0; i < std::size(pools); ++i) {
        EXPECT_EQ(pools[i]->InUse(), before[i]) << pools[i]->ClassName();
    }
}

TEST(RstPriVect, RootPathAndDesignatedVectorsOfRealPorts) {
    SimWorld world;
    RstBridge* b = AddBridge(&world, 0x222);
    RstPort* root = AddPort(b, nullptr);
    RstPort* other = AddPort(b, nullptr);
    root->portPriority.SetBridgeVector(0x111);
    root->portPriority.rootPathCost = 0x30;
    root->PortPathCost = -0x10;  // 0xFFFFFFF0: the sum wraps modulo 2^32

    RstPriVect v = RootPathPriority(*root);
    // 0x30 + 0xFFFFFFF0 is 0x100000020, of which the low 32 bits, 0x20, remain.
    EXPECT_EQ(v.rootPathCost, 0x20u);
    EXPECT_EQ(v.rootId, root->portPriority.rootId);
    EXPECT_EQ(v.bridgePortId, root->portId);

    // While the bridge is root: its own bridge vector with the port's identifier.
    v = DesignatedPriority(*other);
    RstPriVect own;
    own.SetBridgeVector(0x222);
    EXPECT_EQ(v.rootId, own.rootId);
    EXPECT_EQ(v.rootPathCost, 0u);
    EXPECT_EQ(v.designatedPortId, other->portId);
    EXPECT_EQ(v.bridgePortId, other->portId);

    // Through a root port: its root and cost plus its path cost, this bridge as designated.
    b->rootPort = root;
    // The cost passed on is now 0x30 + 4 = 0x34. The designated bridge stays this one, and only
    // the root and the cost come from the root port.
    root->PortPathCost = 4;
    v = DesignatedPriority(*other);
    EXPECT_EQ(v.rootId, root->portPriority.rootId);
    EXPECT_EQ(v.rootPathCost, 0x34u);
    EXPECT_EQ(v.designatedBridgeId, own.designatedBridgeId);
    EXPECT_EQ(v.designatedPortId, other->portId);
    // Puts the sentinel back as root port before the world is torn down.
    b->rootPort = b->sentinelPort;
}

}  // namespace
