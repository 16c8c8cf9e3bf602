// One simulated bridge: its number and parameters, the ring of its ports headed by a
// sentinel port, its power state, a one-second tick timer and the bridge task that runs
// Port Role Selection and then the state machines of all its ports.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/class_pool.h"
#include "engine/ring.h"
#include "engine/rst_port.h"
#include "engine/rst_power.h"
#include "engine/task.h"

class SimWorld;
class SysTimer;
class DisplaySide;

// What the drawing reader keeps of a bridge while it reads the drawing (the bridge's port
// boxes): owned by the bridge and deleted with it; none outside a walk and in copies.
class BridgeReadSide {
  public:
    virtual ~BridgeReadSide() = default;
};

// The ports of a step copy of a bridge, the sentinel first, in an array whose size is set
// once: inside the bridge for the few ports most bridges have, on the heap for more. Step
// copies are made and dropped by the hundred thousand, so the usual array costs no
// allocation of its own.
class StepPortArray {
  public:
    static constexpr size_t kInline = 6;

    StepPortArray() = default;
    ~StepPortArray() { Clear(); }
    StepPortArray(const StepPortArray&) = delete;
    StepPortArray& operator=(const StepPortArray&) = delete;

    // Room for count ports; called once, on an empty array. Throws std::bad_alloc.
    void Reserve(size_t count) {
        if (count > kInline) heap_ = new RstPort*[count];
    }
    // Appends within the room reserved.
    void PushBack(RstPort* port) { Data()[size_++] = port; }
    void Clear() {
        delete[] heap_;
        heap_ = nullptr;
        size_ = 0;
    }
    bool Empty() const { return size_ == 0; }
    size_t Size() const { return size_; }
    RstPort* operator[](size_t i) const { return Data()[i]; }
    RstPort* const* begin() const { return Data(); }
    RstPort* const* end() const { return Data() + size_; }

  private:
    RstPort** Data() { return heap_ != nullptr ? heap_ : inline_; }
    RstPort* const* Data() const { return heap_ != nullptr ? heap_ : inline_; }

    RstPort** heap_ = nullptr;
    uint32_t size_ = 0;
    RstPort* inline_[kInline];
};

// The plain values of a bridge, each once: a step copy and a checkpoint copy take them
// over in one assignment. Fields lists them with the names a dump shows; rst_bridge.cpp
// checks at compile time that it lists every member.
struct RstBridgeVars {
    uint32_t number = 0;
    uint8_t tick = 0;
    int32_t TxHoldCount = 0;
    int32_t MaxAge = 0;
    int32_t HelloTime = 0;
    int32_t FwdDelay = 0;
    int32_t ForceProtocolVersion = 2;
    int32_t MigrateTime = 0;
    int32_t power = pow_ON;
    int32_t portCount = 0;

    // Every member, in order.
    template <class V>
    constexpr void Fields(V&& v) {
        v("number", number);
        v("tick", tick);
        v("TxHoldCount", TxHoldCount);
        v("MaxAge", MaxAge);
        v("HelloTime", HelloTime);
        v("FwdDelay", FwdDelay);
        v("ForceProtocolVersion", ForceProtocolVersion);
        v("MigrateTime", MigrateTime);
        v("power", power);
        v("portCount", portCount);
    }
};

class RstBridge : public RstBridgeVars {
  public:
    static constexpr int32_t kTaskMaxRuns = 12;
    static constexpr int32_t kTaskWindow = 20;

    // A real bridge (times in milliseconds), inserted into the world's bridge ring.
    RstBridge(SimWorld* world, uint32_t number, int32_t txHoldCount, int32_t maxAge,
              int32_t helloTime, int32_t fwdDelay);
    // The sentinel of a world's bridge ring: number 0, no ports, never runs.
    explicit RstBridge(SimWorld* world);
    // Step copy for the step world: the values and every port in ring order, no timers,
    // idle task; not linked into the step's ring (the step holds it). A port whose values
    // are those of its place in earlier (the bridge's copy in the previous step, or none) is
    // earlier's port, shared; every other port is copied. The copy takes over the BPDU
    // records of the live ports.
    RstBridge(RstBridge& source, SimWorld* world, const RstBridge* earlier = nullptr);
    // An empty bridge for the checkpoint copy to fill in.
    RstBridge() = default;
    ~RstBridge();
    RstBridge(const RstBridge&) = delete;
    RstBridge& operator=(const RstBridge&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    SimWorld* world = nullptr;
    RstBridge* next = nullptr;        // bridge ring of the world, by ascending number
    RstPort* sentinelPort = nullptr;  // owned; heads the port ring, holds the bridge vector
    // A step copy's ports, the sentinel first, each shared with the other step copies
    // holding it; empty in a bridge that has its own port ring.
    StepPortArray stepPorts;
    // The BPDUs a step copy's ports sent and received in its step: one entry for each port
    // that sent or received anything, by its place in stepPorts, in that order; none when
    // no port did.
    struct PortRecords {
        static void* operator new(size_t size);
        static void operator delete(void* block);
        static ClassPool& Pool();

        size_t place = 0;
        PduList sent;
        PduList received;
        std::unique_ptr<PortRecords> next;
    };
    std::unique_ptr<PortRecords> stepRecords;
    RstPort* rootPort = nullptr;      // the sentinel while this bridge is root
    SysTimer* tickTimer = nullptr;    // owned; none for the sentinel and step copies
    Task task;
    DisplaySide* display = nullptr;      // owned drawing bindings and caches; none in copies
    BridgeReadSide* portInfo = nullptr;  // owned; only while the drawing is read
    // Steps holding this step copy besides the one that recorded it.
    int32_t stepShares = 0;
    // Set by everything that can change the values of a live bridge or its ports: its
    // tasks and tick, a BPDU reaching one of its ports, a link, LAN or power change (and by
    // the checkpoint copy); cleared when a step records the bridge. A step shares a bridge
    // that did not change with the previous step without comparing their values.
    uint8_t changedSinceStep = 1;
    // The same for the sentinel port, whose values change far more rarely: set when it is
    // made (and in the checkpoint copy), when role selection writes another bridge vector
    // into it, and wherever every bridge is marked changed. While it stays clear, a step
    // shares the previous step's sentinel port without comparing the two.
    uint8_t sentinelChangedSinceStep = 1;
    // Counts the changes of what a port's machines read beyond its own values, and of what
    // others write into them: a port's run that changed its SharedValues, a call that sets a
    // variable of every port (setSyncTree, setReRootTree, setTcPropTree), a role selection,
    // and every change from outside the protocol. A quiet port stays quiet while it does not
    // move (RstPort::IsQuiet).
    uint32_t sharedWrites = 0;
    // A change of the bridge or its ports from outside the machines (link, LAN, power, a
    // restart, the drawing): the next step records the bridge, and no port is taken as quiet.
    void NoteOutsideChange() {
        changedSinceStep = 1;
        ++sharedWrites;
    }

    // Ports in ring order, without the sentinel: for (RstPort* p : Ports()) ... This is the
    // one way to a step copy's ports (see stepPorts).
    RingOrArrayRange<RstPort> Ports() const;
    // The ports of a bridge of a running world (not a step copy), walked straight along the
    // ring: for the machines and the bridge task, which run only there, many times a second.
    RingRange<RstPort> LivePorts() const;
    int32_t PortCount() const;
    // The BPDUs the port (one of this bridge's) sent and received: since the step began for
    // a live port, in the step for a step copy's port.
    const PduList& SentRecords(const RstPort& port) const;
    const PduList& ReceivedRecords(const RstPort& port) const;
    // Calls visit(port, sent, received) with the two lists of every port that sent or
    // received a BPDU (as SentRecords and ReceivedRecords give them), in port order: a walk
    // of a step copy's records, which a walk of all its ports would find one by one.
    template <class Visit>
    void ForEachPortWithRecords(Visit&& visit) const;

    void InsertPort(RstPort* port);
    // Unlinks a port from the ring (used when a port's construction fails).
    void RemovePort(RstPort* port);
    RstPort* FindPort(int32_t connectionIndex) const;
    // This step copy can stand for the live bridge in the next step: the same values, ports
    // and root port, and no BPDU sent or received by either since their steps began.
    bool RecordsSameAs(const RstBridge& live) const;
    // This fresh step copy stands for the same as earlier (the copy of the bridge in the
    // previous step): it shares every port of earlier at the same place, has the same
    // values and root port, and neither holds records.
    bool SameStepAs(const RstBridge& earlier) const;
    // The same without comparing values or looking at the live ports: this step copy
    // recorded the live bridge in the previous step, holds no records, and the bridge did
    // not change since (so it holds none either).
    bool StandsForUnchanged(const RstBridge& live) const;
    void ResetPorts();
    static void OnTickTimer(void* bridge);
    static void BridgeTaskCallback(void* owner);
    void RunBridgeTask();

    // --- Port Role Selection (rst_port_role_selection.cpp) ---
    void PortRoleSelection();
    void updtRolesTree();

  private:
    // Some port sent or received a BPDU: since the step began (a live bridge), or in the
    // step (a step copy).
    bool HoldsRecords() const;
    // A step copy's port for a live port of the source bridge (see the step copy).
    RstPort* StepPortFor(const RstPort& original, RstPort* before);
    // The entry of stepRecords for the port, or none.
    const PortRecords* StepRecordsOf(const RstPort& port) const;
    // Deletes every port and then the sentinel port; a step copy gives up its share of
    // each of its ports instead.
    void DeletePorts();
};

inline ClassPool& RstBridge::Pool() {
    static ClassPool pool("RstBridge", sizeof(RstBridge));
    return pool;
}

inline void* RstBridge::operator new(size_t size) { return Pool().Alloc(size); }

inline void RstBridge::operator delete(void* block) { Pool().Free(block); }

inline ClassPool& RstBridge::PortRecords::Pool() {
    static ClassPool pool("PortRecords", sizeof(PortRecords));
    return pool;
}

inline void* RstBridge::PortRecords::operator new(size_t size) { return Pool().Alloc(size); }

inline void RstBridge::PortRecords::operator delete(void* block) { Pool().Free(block); }

inline bool RstPort::IsQuiet() const {
    return live->quiet && live->quietAt == bridge->sharedWrites;
}

// The port's portPriority plus its PortPathCost, with the port's own identifier.
RstPriVect RootPathPriority(const RstPort& port);
// The vector the port's bridge would send on the port.
RstPriVect DesignatedPriority(const RstPort& port);

template <class Visit>
void RstBridge::ForEachPortWithRecords(Visit&& visit) const {
    if (!stepPorts.Empty()) {
        // One entry for each port with records, by its place, in order of place.
        for (const PortRecords* r = stepRecords.get(); r != nullptr; r = r->next.get())
            visit(*stepPorts[r->place], r->sent, r->received);
        return;
    }
    for (RstPort* p : Ports()) {
        if (p->live == nullptr) continue;
        if (!p->live->txRecord.Empty() || !p->live->rxRecord.Empty())
            visit(*p, p->live->txRecord, p->live->rxRecord);
    }
}

inline RingRange<RstPort> RstBridge::LivePorts() const {
    assert(stepPorts.Empty());
    return RingRange<RstPort>(sentinelPort);
}

inline RingOrArrayRange<RstPort> RstBridge::Ports() const {
    if (stepPorts.Empty()) return RingOrArrayRange<RstPort>(sentinelPort);
    return RingOrArrayRange<RstPort>(stepPorts.begin() + 1, stepPorts.end());
}
