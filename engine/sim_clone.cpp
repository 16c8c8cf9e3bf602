// The checkpoint copy: a direct deep copy of a world's whole object graph. Every object
// reachable from the world is copied once; references between copied objects are remapped
// through a table from source object to copy, while references to things outside the world
// (its owner, the segment records, every hook and callback) are kept as they are.
#include "engine/sim_world.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/field_list.h"
#include "engine/pdu.h"
#include "engine/ring.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sys_timer.h"
#include "engine/task.h"

namespace {

// Source port to copy, by address: open addressing in a table at least twice as large as
// the number of entries, so that a look-up takes a probe or two and nothing is allocated
// per entry. The copier sizes it for the ports it is about to copy.
class PortMap {
  public:
    void Reserve(size_t entries) {
        size_t size = 16;
        while (size < 2 * entries) size *= 2;
        slots_.assign(size, Slot{});
        used_ = 0;
        capacity_ = entries;
    }

    // At most as many ports as reserved for.
    void Put(const RstPort* source, RstPort* copy) {
        assert(used_ < capacity_);
        Slot& slot = slots_[Find(source)];
        if (slot.source == nullptr) ++used_;
        slot = Slot{source, copy};
    }

    RstPort* Get(const void* source) const {
        if (source == nullptr || slots_.empty()) return nullptr;
        return slots_[Find(source)].copy;
    }

  private:
    struct Slot {
        const void* source = nullptr;
        RstPort* copy = nullptr;
    };

    size_t Find(const void* source) const {
        const size_t mask = slots_.size() - 1;
        size_t i =
            static_cast<size_t>(
                (reinterpret_cast<uintptr_t>(source) >> 3) * UINT64_C(0x9E3779B97F4A7C15) >> 20) &
            mask;
        while (slots_[i].source != nullptr && slots_[i].source != source) i = (i + 1) & mask;
        return i;
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

// Source timer to copy, by the timer's sequence number: timers join a ring only at its tail,
// so the numbers rise along the ring, and a timer's copy lies at its number less that of
// the ring's first timer. The table has a place for every number from the first timer's to
// the last one's (a deleted timer leaves its place empty): no more places than timers made.
class TimerMap {
  public:
    void Reserve(const SysTmrsrv& source) {
        const SysTimer* head = source.head;
        slots_.clear();
        if (head->next == head) return;
        first_ = head->next->Sequence();
        slots_.resize(static_cast<size_t>(head->prev->Sequence() - first_) + 1);
    }

    // source is a timer of the ring the table was sized for.
    void Put(const SysTimer* source, SysTimer* copy) {
        slots_[static_cast<size_t>(source->Sequence() - first_)] = Slot{source, copy};
    }

    // None for a timer that is not on the source's ring.
    SysTimer* Get(const SysTimer* source) const {
        if (source == nullptr) return nullptr;
        // A number below the first one wraps round to a place beyond the table.
        const uint64_t at = source->Sequence() - first_;
        if (at >= slots_.size() || slots_[static_cast<size_t>(at)].source != source) return nullptr;
        return slots_[static_cast<size_t>(at)].copy;
    }

  private:
    struct Slot {
        const SysTimer* source = nullptr;
        SysTimer* copy = nullptr;
    };

    uint64_t first_ = 0;
    std::vector<Slot> slots_;
};

class WorldCopier {
  public:
    explicit WorldCopier(const SimWorld& source) : src_(source) {}

    SimWorld* Copy() {
        timerMap_.Reserve(*src_.timers);
        portMap_.Reserve(PortCount());
        // The constructor brings the timer service with its sentinel and both sentinels.
        dst_ = new SimWorld(src_.owner);
        try {
            RstCopyFields(*dst_, src_);
            CopyTimers();
            CopyLans();
            CopyBridges();
            LinkNodes();
            dst_->queuedNext = src_.queuedNext;
            for (RstPort* port : src_.rxPending) dst_->rxPending.push_back(portMap_.Get(port));
        } catch (...) {
            DeletePartCopy();
            throw;
        }
        return dst_;
    }

  private:
    // Memory ran out half way: the part made goes. The bridges and LANs take their own
    // timers with them; the timers left on the ring are those whose owners were not made.
    void DeletePartCopy() {
        DeleteRing(dst_->bridgeRing);
        dst_->bridgeRing = nullptr;
        DeleteRing(dst_->lanRing);
        dst_->lanRing = nullptr;
        SysTimer* head = dst_->timers->head;
        while (head->next != head) delete head->next;
        delete dst_;
    }

    // The ports to copy, the bridges' sentinels included.
    size_t PortCount() const {
        size_t n = 0;
        for (RstBridge* bridge : src_.Bridges()) n += 1 + static_cast<size_t>(bridge->PortCount());
        return n;
    }

    // Every timer of the ring in ring order, with its expiry and callback. The user data is
    // restored by the owners (tasks and bridges) below.
    void CopyTimers() {
        SysTmrsrv& timers = *dst_->timers;
        RstCopyFields(timers, *src_.timers);
        timers.AddCopiesOf(*src_.timers, [this](const SysTimer* original, SysTimer* copy) {
            timerMap_.Put(original, copy);
        });
        timers.cursor = timers.head;
    }

    // LANs in ring order, each with a new hub; the nodes are linked once all ports exist.
    void CopyLans() {
        RstCopyFields(*dst_->lanRing, *src_.lanRing);
        for (SimLan* lan : src_.Lans()) {
            // Every member is set by the constructor: the block need not be cleared.
            SimLan* copy = NewUncleared<SimLan>();
            RstCopyFields(*copy, *lan);
            copy->segments = lan->segments;
            AppendToRing(dst_->lastLan, copy, dst_->lanRing);
            if (lan->hub != nullptr) copy->hub = CopyNode(*lan->hub, copy);
        }
    }

    static Node* CopyNode(const Node& node, void* owner) {
        // Every member is set here or by the constructor: the block need not be cleared.
        Node* copy = NewUncleared<Node>();
        copy->owner = owner;
        RstCopyFields(*copy, node);
        copy->rxHook = node.rxHook;
        copy->txHook = node.txHook;
        copy->linkHook = node.linkHook;
        return copy;
    }

    void CopyTask(Task& dst, const Task& source, void* owner) const {
        RstCopyFields(dst, source);
        dst.windowTimer = timerMap_.Get(source.windowTimer);
        dst.runTimer = timerMap_.Get(source.runTimer);
        dst.callback = source.callback;
        // A task that was never given an owner (those of the sentinels) stays without one.
        dst.SetOwner(source.owner != nullptr ? owner : nullptr);
    }

    void CopyBridges() {
        static_cast<RstBridgeVars&>(*dst_->bridgeRing) = *src_.bridgeRing;
        for (RstBridge* bridge : src_.Bridges()) {
            // Until it is in the ring, a bridge whose ports run out of memory goes with the
            // ports made so far; it holds none of the source's objects (its timers and task
            // are set once its ports exist).
            std::unique_ptr<RstBridge> copy(new RstBridge());
            static_cast<RstBridgeVars&>(*copy) = *bridge;
            copy->world = dst_;
            copy->next = copy.get();
            copy->sentinelPort = CopyPort(*bridge->sentinelPort, copy.get());
            copy->sentinelPort->next = copy->sentinelPort;
            RstPort* tail = copy->sentinelPort;
            for (RstPort* port : bridge->Ports()) {
                AppendToRing(tail, CopyPort(*port, copy.get()), copy->sentinelPort);
            }
            copy->rootPort = portMap_.Get(bridge->rootPort);
            copy->tickTimer = timerMap_.Get(bridge->tickTimer);
            SysTimer::SetUserData(copy->tickTimer, copy.get());
            CopyTask(copy->task, bridge->task, copy.get());
            dst_->InsertBridge(copy.release());
        }
    }

    // A port whose copy runs out of memory goes with what it was given so far (its queued
    // records, and its tasks' timers, which are the copy's own).
    RstPort* CopyPort(const RstPort& port, RstBridge* bridge) {
        // The variables as a step copies them (without the sender, which belongs to the
        // source's world); the constructor sets every other member.
        std::unique_ptr<RstPort> copy(NewUncleared<RstPort>(port, bridge));
        if (const RstPortLive* live = port.live.get()) {  // every port but the sentinel
            copy->live.reset(NewUncleared<RstPortLive>());
            for (int i = 0; i < 2; ++i) CopyQueue(copy->live->rxQueue[i], live->rxQueue[i]);
            const bool firstIsCurrent = live->rxQueueCurrent == &live->rxQueue[0];
            copy->live->rxQueueCurrent = &copy->live->rxQueue[firstIsCurrent ? 0 : 1];
            copy->live->rxQueueNext = &copy->live->rxQueue[firstIsCurrent ? 1 : 0];
            CopyTask(copy->live->machineTask, live->machineTask, copy.get());
            CopyTask(copy->live->txTask, live->txTask, copy.get());
        }
        if (port.node != nullptr) copy->node = CopyNode(*port.node, copy.get());
        portMap_.Put(&port, copy.get());
        return copy.release();
    }

    // The records in order; the sender belongs to the source's world and is not kept.
    static void CopyQueue(PduList& dst, const PduList& source) {
        for (Pdu* record : source) {
            Pdu* copy = Pdu::Alloc();
            *copy = *record;
            copy->sender = nullptr;
            dst.Append(copy);
        }
    }

    // Each LAN's node ring in ring order, from the hub. A port's node is found through its
    // port; a node that is no node of a port of this world is not linked.
    void LinkNodes() {
        SimLan* copy = dst_->lanRing;
        for (SimLan* lan : src_.Lans()) {
            copy = copy->next;
            if (lan->hub == nullptr) continue;
            Node* hub = copy->hub;
            Node* tail = hub;
            for (Node* n : RingRange<Node>(lan->hub)) {
                RstPort* port = portMap_.Get(n->owner);
                if (port == nullptr || static_cast<const RstPort*>(n->owner)->node != n) continue;
                Node* nodeCopy = port->node;
                nodeCopy->hub = hub;
                AppendToRing(tail, nodeCopy, hub);
            }
            hub->tail = tail;
        }
    }

    const SimWorld& src_;
    SimWorld* dst_ = nullptr;
    TimerMap timerMap_;
    PortMap portMap_;
};

}  // namespace

SimWorld* SimWorld::Clone() const { return WorldCopier(*this).Copy(); }
