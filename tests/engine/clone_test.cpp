#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"
#include "net_harness.h"
#include "world_dump.h"

namespace {

// Empties a port's records of the current step (a step copy would take them over).
void DropStepRecords(SimWorld& world) {
    for (RstBridge* b : world.Bridges())
        for (RstPort* p : b->Ports()) {
            p->live->txRecord.FreeAll();
            p->live->rxRecord.FreeAll();
        }
}

// The sender of a queued record belongs to the world it was sent in; copies do not keep it.
void ForgetSenders(SimWorld& world) {
    for (RstBridge* b : world.Bridges())
        for (RstPort* p : b->Ports()) {
            p->rcvdBpduBuf.sender = nullptr;
            for (PduList& q : p->live->rxQueue)
                for (Pdu* r : q) r->sender = nullptr;
        }
}

int32_t RecordCount(SimWorld& world) {
    int32_t n = 0;
    for (RstBridge* b : world.Bridges())
        for (RstPort* p : b->Ports()) n += p->live->txRecord.Count() + p->live->rxRecord.Count();
    return n;
}

// A ring of four bridges with a shared LAN of three ports, running for a while so that
// timers are armed, tasks are in open windows and BPDUs are on their way.
class CloneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RstBridge* b[4];
        for (int i = 0; i < 4; ++i) b[i] = net.AddBridge(0x111 * (i + 1));
        net.Link(b[0], b[1]);
        net.Link(b[1], b[2]);
        net.Link(b[2], b[3]);
        net.Link(b[3], b[0]);
        SimLan* shared = net.AddLan(true);
        net.AddPort(b[0], shared);
        net.AddPort(b[2], shared);
        net.AddPort(b[3], shared);
        shared->segments.Add(&segA);
        shared->segments.Add(&segB);
        net.Start();
        net.RunFor(1500);
    }

    // Runs the source until some BPDU is queued for the next tick.
    void RunUntilQueued() {
        for (int i = 0; i < 5000; ++i) {
            for (RstBridge* b : net.world->Bridges())
                for (RstPort* p : b->Ports())
                    if (!p->live->rxQueueNext->Empty()) return;
            net.Tick();
        }
        FAIL() << "no BPDU was queued";
    }

    NetHarness net;
    SimSeg segA, segB;
};

TEST_F(CloneTest, ReproducesTheWholeGraph) {
    RunUntilQueued();
    DropStepRecords(*net.world);
    std::unique_ptr<SimWorld> copy(net.world->Clone());
    ForgetSenders(*net.world);
    const std::string source = WorldDump::Of(*net.world);
    const std::string cloned = WorldDump::Of(*copy);
    EXPECT_EQ(cloned, source);
    EXPECT_EQ(cloned.find("foreign"), std::string::npos);
    EXPECT_EQ(copy->owner, net.world->owner);
    EXPECT_EQ(copy->next, copy.get());
    EXPECT_EQ(copy->prev, copy.get());
    EXPECT_EQ(copy->timers->TimerCount(), net.world->timers->TimerCount());
    EXPECT_EQ(copy->timers->TimerCount(), 4 * 3 + 11 * 4);  // 3 per bridge, 4 per port
}

TEST_F(CloneTest, QueuesKeepTheirRecordsAndWhichIsCurrent) {
    RstPort* port = PortNumbered(net.world->FindBridge(0x222), 1);
    ASSERT_NE(port, nullptr);
    for (bool firstIsCurrent : {true, false}) {
        port->live->rxQueueCurrent = &port->live->rxQueue[firstIsCurrent ? 0 : 1];
        port->live->rxQueueNext = &port->live->rxQueue[firstIsCurrent ? 1 : 0];
        for (int q = 0; q < 2; ++q) {
            port->live->rxQueue[q].FreeAll();
            for (int k = 0; k <= q + 1; ++k) {
                Pdu* r = Pdu::Alloc();
                r->lanId = 10 * q + k + 1;
                r->flags = static_cast<uint8_t>(k);
                r->sender = port->node;
                port->live->rxQueue[q].Append(r);
            }
        }
        std::unique_ptr<SimWorld> copy(net.world->Clone());
        RstPort* copied = PortNumbered(copy->FindBridge(0x222), 1);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->live->rxQueueCurrent == &copied->live->rxQueue[0], firstIsCurrent);
        EXPECT_EQ(copied->live->rxQueueNext == &copied->live->rxQueue[1], firstIsCurrent);
        for (int q = 0; q < 2; ++q) {
            ASSERT_EQ(copied->live->rxQueue[q].Count(), q + 2);
            int k = 0;
            for (Pdu* r : copied->live->rxQueue[q]) {
                EXPECT_EQ(r->lanId, 10 * q + k + 1);
                EXPECT_EQ(r->flags, k);
                EXPECT_EQ(r->sender, nullptr);
                ++k;
            }
        }
        EXPECT_EQ(port->live->rxQueue[0].Count(), 2);  // the source keeps its own records
    }
}

TEST_F(CloneTest, LeavesUnsavedFieldsEmpty) {
    ASSERT_GT(RecordCount(*net.world), 0);
    RstBridge* bridge = net.world->FindBridge(0x111);
    int marker = 0;
    bridge->display = reinterpret_cast<DisplaySide*>(&marker);
    for (RstPort* p : bridge->Ports()) p->display = reinterpret_cast<DisplaySide*>(&marker);
    std::unique_ptr<SimWorld> copy(net.world->Clone());
    bridge->display = nullptr;
    for (RstPort* p : bridge->Ports()) p->display = nullptr;

    EXPECT_EQ(RecordCount(*copy), 0);
    for (RstBridge* b : copy->Bridges()) {
        EXPECT_EQ(b->display, nullptr);
        for (RstPort* p : b->Ports()) {
            EXPECT_EQ(p->display, nullptr);
            EXPECT_EQ(p->rcvdBpduBuf.sender, nullptr);
        }
    }
    EXPECT_GT(RecordCount(*net.world), 0);  // the source's records are not taken
}

TEST_F(CloneTest, LansShareTheSegmentRecords) {
    std::unique_ptr<SimWorld> copy(net.world->Clone());
    SimLan* lan = copy->FindLan(5);
    ASSERT_NE(lan, nullptr);
    ASSERT_EQ(lan->segments.GetSize(), 2);
    EXPECT_EQ(lan->segments.GetAt(0), &segA);
    EXPECT_EQ(lan->segments.GetAt(1), &segB);
    EXPECT_NE(lan, net.world->FindLan(5));
    EXPECT_EQ(lan->NodeCount(), 3);
}

TEST_F(CloneTest, TheCopysRingsTakeANewLanAndANewNodeAtTheirTails) {
    std::unique_ptr<SimWorld> copy(net.world->Clone());
    SimLan* shared = copy->FindLan(5);
    ASSERT_NE(shared, nullptr);
    Node node;
    node.JoinRing(shared->hub);
    std::vector<Node*> nodes;
    for (Node* n : RingRange<Node>(shared->hub)) nodes.push_back(n);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes.back(), &node);
    node.LeaveRing();
    SimLan* added = new SimLan(copy.get(), 6);
    std::vector<SimLan*> lans;
    for (SimLan* lan : copy->Lans()) lans.push_back(lan);
    ASSERT_EQ(lans.size(), 6u);
    EXPECT_EQ(lans.back(), added);
}

TEST_F(CloneTest, CallbacksOfTheCopyActOnTheCopy) {
    std::unique_ptr<SimWorld> copy(net.world->Clone());
    for (RstBridge* b : copy->Bridges()) {
        EXPECT_EQ(b->tickTimer->userData, b);
        EXPECT_EQ(b->task.owner, b);
        EXPECT_EQ(b->task.windowTimer->userData, &b->task);
        EXPECT_EQ(b->task.runTimer->userData, &b->task);
        for (RstPort* p : b->Ports()) {
            for (Task* t : {&p->live->machineTask, &p->live->txTask}) {
                EXPECT_EQ(t->owner, p);
                EXPECT_EQ(t->windowTimer->userData, t);
                EXPECT_EQ(t->runTimer->userData, t);
                EXPECT_EQ(t->windowTimer->server, copy->timers);
            }
            EXPECT_EQ(p->node->owner, p);
            EXPECT_EQ(static_cast<SimLan*>(p->node->hub->owner), copy->FindLan(p->lanId));
        }
    }
    // Advancing the copy alone leaves the source as it was.
    DropStepRecords(*net.world);
    ForgetSenders(*net.world);
    const std::string before = WorldDump::Of(*net.world);
    for (int i = 0; i < 5000; ++i) copy->Tick();
    EXPECT_EQ(WorldDump::Of(*net.world), before);
    EXPECT_EQ(copy->Clock(), net.world->Clock() + 5000);
    EXPECT_GT(RecordCount(*copy), 0);
}

TEST_F(CloneTest, CopyAndSourceAdvancedInLockstepStayIdentical) {
    RunUntilQueued();
    // Copies made in two consecutive ticks: the queues swap roles every tick.
    for (int extraTicks : {0, 1}) {
        for (int i = 0; i < extraTicks; ++i) net.Tick();
        DropStepRecords(*net.world);
        std::unique_ptr<SimWorld> copy(net.world->Clone());
        ForgetSenders(*net.world);
        RstPort* sourcePort = PortNumbered(net.world->FindBridge(0x111), 1);
        RstPort* copiedPort = PortNumbered(copy->FindBridge(0x111), 1);
        // A change of link in both halfway makes the protocol work again.
        for (int i = 1; i <= 30000; ++i) {
            net.world->Tick();
            copy->Tick();
            if (i == 12000) {
                RstPort::UpdateLink(sourcePort->node, extraTicks == 1);
                RstPort::UpdateLink(copiedPort->node, extraTicks == 1);
            }
            if (i % 500 == 0 || (i > 12000 && i < 12100)) {
                ASSERT_EQ(WorldDump::Of(*copy), WorldDump::Of(*net.world))
                    << "tick " << i << ", copy made " << extraTicks << " tick(s) later";
            }
        }
        EXPECT_TRUE(CheckSpanningTree(copy.get()).empty()) << CheckSpanningTree(copy.get());
    }
}

TEST_F(CloneTest, CopyOfACopyAndDeletionInEitherOrder) {
    DropStepRecords(*net.world);
    SimWorld* first = net.world->Clone();
    SimWorld* second = first->Clone();
    ForgetSenders(*net.world);
    EXPECT_EQ(WorldDump::Of(*second), WorldDump::Of(*net.world));
    delete first;
    for (int i = 0; i < 3000; ++i) {
        second->Tick();
        net.world->Tick();
    }
    EXPECT_EQ(WorldDump::Of(*second), WorldDump::Of(*net.world));
    delete second;
}

// Memory running out at any allocation of the copy: the copy throws, gives back every block
// it took (a part-made bridge or port included) and leaves the source as it was, still
// running as before.
TEST_F(CloneTest, MemoryRunningOutAnywhereGivesBackThePartCopyAndKeepsTheSource) {
    RunUntilQueued();
    DropStepRecords(*net.world);
    std::unique_ptr<SimWorld> twin(net.world->Clone());  // ticks along with the source
    const std::string before = WorldDump::Of(*twin);
    const int64_t bytesBefore = ClassPool::BytesInUse();
    int64_t failures = 0;
    for (int64_t count = 1;; ++count) {
        SCOPED_TRACE(count);
        ClassPool::FailAllocationAfter(count);
        SimWorld* copy = nullptr;
        try {
            copy = net.world->Clone();
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        ClassPool::FailAllocationAfter(0);
        if (copy != nullptr) {
            delete copy;
            break;
        }
        ASSERT_EQ(ClassPool::BytesInUse(), bytesBefore);
        ForgetSenders(*net.world);
        ASSERT_EQ(WorldDump::Of(*net.world), before);
    }
    EXPECT_GT(failures, 40);  // timers, LANs, nodes, bridges, ports and queued records
    for (int i = 0; i < 3000; ++i) {
        net.world->Tick();
        twin->Tick();
    }
    EXPECT_EQ(WorldDump::Of(*net.world), WorldDump::Of(*twin));
}

// The copy follows a reference only to an object of the world being copied. A task holding
// timers of another world's ring (numbered as the copied world's own) gets none, and a node
// on a LAN's ring that is not the node of the port owning it stays off the copy's ring.
TEST_F(CloneTest, ReferencesThatLeaveTheWorldAreNotFollowed) {
    NetHarness other;
    RstBridge* foreign = other.AddBridge(0x999);  // its timers are numbered as the first ones
    RstBridge* bridge = net.world->FindBridge(0x111);
    std::swap(bridge->task.windowTimer, foreign->task.windowTimer);
    std::swap(bridge->task.runTimer, foreign->task.runTimer);
    RstPort* port = PortNumbered(bridge, 1);
    SimLan* lan = net.world->FindLan(port->lanId);
    Node stray;
    stray.Init(port);
    stray.JoinRing(lan->hub);

    std::unique_ptr<SimWorld> copy(net.world->Clone());
    stray.LeaveRing();
    std::swap(bridge->task.windowTimer, foreign->task.windowTimer);
    std::swap(bridge->task.runTimer, foreign->task.runTimer);

    RstBridge* copied = copy->FindBridge(0x111);
    EXPECT_EQ(copied->task.windowTimer, nullptr);
    EXPECT_EQ(copied->task.runTimer, nullptr);
    EXPECT_EQ(copy->timers->TimerCount(), net.world->timers->TimerCount());
    // The copies of the task's own timers (held by the other bridge's task while the copy
    // was made) have no owner in the copy: the test deletes them.
    std::vector<SysTimer*> unowned;
    for (SysTimer* t : RingRange<SysTimer>(copy->timers->head))
        if (t->userData == nullptr) unowned.push_back(t);
    EXPECT_EQ(unowned.size(), 2u);
    for (SysTimer* t : unowned) delete t;
    // The ring is walked a bounded number of steps: a node linked twice leaves a ring that
    // loses nodes or never comes back to the hub, and that cannot be taken apart.
    SimLan* copiedLan = copy->FindLan(port->lanId);
    std::vector<void*> owners;
    Node* n = copiedLan->hub->next;
    for (; n != copiedLan->hub && owners.size() <= 8; n = n->next) owners.push_back(n->owner);
    if (n != copiedLan->hub || static_cast<int32_t>(owners.size()) != lan->NodeCount()) {
        copy.release();
        FAIL() << "the copy's ring holds " << owners.size() << " nodes, the source's "
               << lan->NodeCount();
    }
    EXPECT_EQ(std::count(owners.begin(), owners.end(), PortNumbered(copied, 1)), 1);
}

// Fills the blocks the pool of T will hand out next with a pattern no constructor writes.
template <class T>
void PoisonFreeBlocks() {
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) blocks.push_back(T::Pool().AllocUncleared(sizeof(T)));
    for (void* block : blocks) std::memset(block, 0xA5, T::Pool().ObjectSize());
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) T::Pool().Free(*it);
}

void PoisonEveryPool() {
    PoisonFreeBlocks<SysTimer>();
    PoisonFreeBlocks<Node>();
    PoisonFreeBlocks<RstPortLive>();
    PoisonFreeBlocks<RstPort>();
    PoisonFreeBlocks<Pdu>();
}

// A network made of objects whose blocks are taken from their pools without clearing: what
// the blocks held before shows nowhere, whether the network is built or copied.
TEST(UnclearedBlocks, ShowNothingOfWhatTheyHeldBefore) {
    auto build = [](NetHarness& net) {
        RstBridge* b[3];
        for (int i = 0; i < 3; ++i) b[i] = net.AddBridge(0x111 * (i + 1));
        net.Link(b[0], b[1]);
        net.Link(b[1], b[2], {.autoEdge = 1});
        net.Link(b[2], b[0]);
        net.Start();
        net.RunFor(2500);
        DropStepRecords(*net.world);
        ForgetSenders(*net.world);
    };
    NetHarness clean;
    build(clean);
    const std::string expected = WorldDump::Of(*clean.world);
    PoisonEveryPool();
    NetHarness built;
    build(built);
    EXPECT_EQ(WorldDump::Of(*built.world), expected);
    PoisonEveryPool();
    std::unique_ptr<SimWorld> copy(clean.world->Clone());
    EXPECT_EQ(WorldDump::Of(*copy), expected);
}

TEST(Clone, EmptyWorldAndTimersOfNoOwner) {
    SimWorld world;
    world.timers->clock = 41;
    world.stepCounter = 7;
    world.activity = 1;
    world.roleChanged = 1;
    std::unique_ptr<SimWorld> copy(world.Clone());
    EXPECT_EQ(copy->Clock(), 41);
    EXPECT_EQ(copy->stepCounter, 7);
    EXPECT_EQ(copy->activity, 1);
    EXPECT_EQ(copy->roleChanged, 1);
    EXPECT_EQ(copy->timers->TimerCount(), 0);
    EXPECT_EQ(copy->BridgeCount(), 0);
    EXPECT_EQ(copy->LanCount(), 0);
    EXPECT_EQ(WorldDump::Of(*copy), WorldDump::Of(world));
}

TEST(Clone, ManyLansWithoutBridges) {
    // No timers to size the copy's table by: it has to grow on the way.
    SimWorld world;
    for (int32_t id = 1; id <= 300; ++id) new SimLan(&world, id);
    std::unique_ptr<SimWorld> copy(world.Clone());
    ASSERT_EQ(copy->LanCount(), 300);
    int32_t id = 0;
    for (SimLan* lan : copy->Lans()) {
        EXPECT_EQ(lan->id, ++id);
        EXPECT_EQ(lan->hub->owner, lan);
        EXPECT_EQ(lan->hub->next, lan->hub);
    }
    EXPECT_EQ(WorldDump::Of(*copy), WorldDump::Of(world));
}

}  // namespace
