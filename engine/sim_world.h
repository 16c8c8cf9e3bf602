// One state of the simulated network: the clock and its timers, the LANs, the bridges with
// their ports, a step counter and two flags telling the calculation whether anything
// happened in the last tick. The live world advances one millisecond per Tick.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ring.h"

class ClassPool;
class RstBridge;
class RstPort;
class SimLan;
class SimScenario;
class SimWorld;
class SysTmrsrv;

// Which bridge addresses are in use, for allocating bridge numbers: the first free address at
// or after a given one is found in near-constant time (each taken address leads on towards
// the next free one, and the ways are shortened as they are walked).
class BridgeAddressTable {
  public:
    static constexpr uint32_t kAddresses = 0x1000;  // the 12 bits of an address

    BridgeAddressTable();
    void Take(uint32_t address);
    bool Full() const { return taken_ == kAddresses; }
    // The first free address at or after `address`, going on from 0xFFF to 0; the table must
    // not be full.
    uint32_t FirstFreeFrom(uint32_t address);

  private:
    // A free address leads to itself; a taken one towards the next free one.
    std::vector<uint16_t> next_;
    uint32_t taken_ = 0;
};

// The bridges of a world in order: those of its ring, or those a step holds.
using BridgeRange = RingOrArrayRange<RstBridge>;

// The bridge powers set from outside the protocol at a clock (SimWorld::SetBridgePowers), and
// the power change before it; changes share their predecessors.
struct PowerChange {
    int32_t clock = 0;
    std::vector<int32_t> powers;
    std::shared_ptr<const PowerChange> previous;
};

// A checkpoint kept as an earlier complete checkpoint plus the ticks from it, with the power
// changes made at their clocks on the way (SimScenario::CopyOfCheckpoint replays them).
struct CheckpointReplay {
    const SimWorld* base = nullptr;
    std::shared_ptr<const PowerChange> changes;  // the newest; none when there were none
};

class SimWorld {
  public:
    // Alone in its ring, counters 0, a new timer service (clock 0), new sentinels.
    explicit SimWorld(SimScenario* owner = nullptr);
    // Step copy: the clock (no timers), the step counter, the flags and every bridge with
    // its ports in ring order; no LANs, no queued BPDUs. A bridge whose values, ports and
    // root port are those it had in the previous step (given or none), and which sent and
    // received nothing in either step, is that step's bridge, shared; every other bridge is
    // copied, sharing the previous step's copies of the ports that are the same in the same
    // way and taking over the BPDU records of the others. A step's bridges and ports never
    // change once recorded.
    SimWorld(SimWorld& source, SimScenario* owner, const SimWorld* previousStep = nullptr);
    // Checkpoint copy: a complete, independent copy of the whole world (timers, LANs,
    // bridges, ports, queues), with the same owner and alone in its ring.
    SimWorld* Clone() const;
    // Deletes the bridges in ring order and the sentinel bridge (a step gives up its share
    // of each of its bridges instead), then the LANs and the sentinel LAN, then the timer
    // service.
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // --- rings ---
    // Appends at the tail of the LAN ring (kept in lastLan, so no walk is needed).
    void AddLan(SimLan* lan);
    // Trades LAN rings with `other`, each ring with its tail.
    void SwapLans(SimWorld& other) {
        std::swap(lanRing, other.lanRing);
        std::swap(lastLan, other.lastLan);
    }
    // Links the bridge in before the first bridge with a larger number; equal numbers keep
    // their insertion order. A bridge numbered at least as high as the last one is
    // appended at once, so copies made in ring order never search; one below it is searched
    // for from the bridge linked in before it when that stands lower. Bridges leave the ring
    // only with their world.
    void InsertBridge(RstBridge* bridge);

    // --- look-ups (none when nothing matches) ---
    RstBridge* FindBridge(uint32_t number) const;
    SimLan* FindLan(int32_t id) const;
    int32_t BridgeCount() const;
    int32_t LanCount() const;

    // --- display caches of the bridges and ports (those without a display are skipped) ---
    // Makes every cached text invalid, so that the next display rewrites every cell.
    void InvalidateDisplay();
    // Makes only the ports' segment texts invalid.
    void InvalidatePortMarks();

    // --- one tick of the calculation, in this order ---
    // Advances the clock by one, swaps the receive queues of the ports that were sent
    // something in the previous tick, delivers those BPDUs, then fires the timers due at
    // the new clock. Returns the number of BPDU records delivered. A tick in which nothing
    // was queued touches no port.
    int32_t Tick();
    // Swaps the queues of the ports whose next queue holds records (those of RxPending), in
    // ring order; returns the number of records now due for delivery. Ports that were sent
    // nothing keep their queues as they are: both are empty.
    int32_t SwapRxQueues();
    // Delivers the records of the ports swapped by SwapRxQueues, port by port in ring order.
    void DeliverPdus();
    // A record joined the next queue of port (the enqueue calls this).
    void NoteQueued(RstPort* port, bool queueWasEmpty);
    // Every bridge counts as changed since the last step: the next step compares them all.
    void MarkBridgesChanged();
    // The ring order of bridges or ports changed: positions are given again when needed.
    void NotePortOrderChanged() { portOrderStale_ = true; }

    // --- changes from outside the protocol ---
    // Sets the powers of the first bridges in ring order, one value each, marks every bridge
    // changed, counts each LAN's powered ports again and brings the port links in line.
    void SetBridgePowers(const std::vector<int32_t>& powers);
    // A port is up when its bridge is ON and its LAN has more than one powered port, an end
    // station or a shared hub; only ports whose enabled state differs get a link change.
    void UpdatePortLinks();

    // --- start of a scenario ---
    void StartBridges();
    void InitLinkStates();

    // The number for a new bridge: requested if free, else the next free number above it;
    // requested 0 takes k * 0x111 from the counter k (1 to 14, then advanced) or 0x911. A
    // number is free when no bridge's number agrees with it in the bits the address holds.
    // 0 when every address is in use. Each call takes near-constant time: the first one
    // makes a table of the addresses in use, which InsertBridge keeps from then on.
    uint32_t AllocateBridgeId(uint32_t requested, int32_t* counter);

    int32_t Clock() const;

    // The bridges in ring order, sentinel excluded: for (RstBridge* b : Bridges()). This is
    // the one way to a step's bridges: they are shared between steps and not linked in a
    // ring of the step (their next links and world are those of the step that recorded
    // them first).
    BridgeRange Bridges() const;
    // The bridges of a running world (not a step), walked straight along the ring.
    RingRange<RstBridge> LiveBridges() const;
    // The LANs in ring order, sentinel excluded. Those of a replayed checkpoint are its
    // base's: only bridge powers changed since, which leave the LANs, their ids and segments
    // as they were (their counts of powered ports are the base's).
    RingRange<SimLan> Lans() const;

    template <class V>
    void Fields(V&& v) {
        v("stepCounter", stepCounter);
        v("activity", activity);
        v("roleChanged", roleChanged);
    }

    SimScenario* owner = nullptr;
    // Where the ports write a line for every BPDU sent and received; none writes nothing.
    // The scenario points its live world to its output.
    std::ostream* trace = nullptr;
    SimWorld* next = this;  // scenario's step or checkpoint ring
    SimWorld* prev = this;
    SysTmrsrv* timers = nullptr;      // owned
    SimLan* lanRing = nullptr;        // sentinel, owned, like every LAN of the ring
    SimLan* lastLan = nullptr;        // tail of the LAN ring (the sentinel when empty)
    RstBridge* bridgeRing = nullptr;  // sentinel, owned, like every bridge of the ring
    RstBridge* lastBridge = nullptr;  // tail of the bridge ring (the sentinel when empty)
    int32_t stepCounter = 0;
    uint8_t activity = 0;     // a port sent or received a BPDU
    uint8_t roleChanged = 0;  // a selected role, learning or forwarding changed on a bridge ON
    // Records in the ports' next queues, and the ports holding them (each once, in the
    // order they were first sent something): the next tick swaps and delivers only those.
    // Both are kept by the enqueue and copied by the checkpoint copy; a step copy has none.
    int32_t queuedNext = 0;
    std::vector<RstPort*> rxPending;
    // A step's bridges in ring order, each shared with the other steps holding it; empty
    // in a world that has its own ring.
    std::vector<RstBridge*> stepBridges;
    bool isStep = false;
    // Set in a checkpoint that holds no network of its own (no bridges, LANs or timers), only
    // its clock, step counter and what to replay to have its network again.
    std::unique_ptr<const CheckpointReplay> replay;

  private:
    // Gives every port its position in ring order (bridges by ring, then their ports).
    void NumberPorts();
    // The step copy's making, and the deleting of what the world owns: a constructor that
    // runs out of memory half way gives back what it made.
    void CopyStep(SimWorld& source, const SimWorld* previousStep);
    void Release();

    std::vector<RstPort*> rxDue_;  // during a tick: the ports being delivered, in ring order
    bool portOrderStale_ = true;
    RstBridge* insertedLast_ = nullptr;  // the last bridge InsertBridge linked in mid-ring
    // The addresses of the ring's bridges, made by the first allocation (only a world being
    // read from the drawing allocates, so copies carry none).
    std::unique_ptr<BridgeAddressTable> addresses_;
};

inline RingRange<RstBridge> SimWorld::LiveBridges() const {
    assert(!isStep);
    return RingRange<RstBridge>(bridgeRing);
}

inline BridgeRange SimWorld::Bridges() const {
    if (isStep) return BridgeRange(stepBridges.data(), stepBridges.data() + stepBridges.size());
    return BridgeRange(bridgeRing);
}
inline RingRange<SimLan> SimWorld::Lans() const {
    return RingRange<SimLan>(replay != nullptr ? replay->base->lanRing : lanRing);
}
