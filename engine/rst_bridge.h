// One simulated bridge: its number and parameters, the ring of its ports headed by a
// sentinel port, its power state, a one-second tick timer and the bridge task that runs
// Port Role Selection and then the state machines of all its ports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/ring.h"
#include "engine/rst_port.h"
#include "engine/rst_power.h"
#include "engine/task.h"

class ClassPool;
class SimWorld;
class SysTimer;
class DisplaySide;

// What the drawing reader keeps of a bridge while it reads the drawing (the bridge's port
// boxes): owned by the bridge and deleted with it; none outside a walk and in copies.
class BridgeReadSide {
  public:
    virtual ~BridgeReadSide() = default;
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
    // Step copy for the step world: the values, every port in ring order (taking over their
    // records), no timers, idle task; not linked into the step's ring (the step holds it).
    RstBridge(RstBridge& source, SimWorld* world);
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
    RstPort* rootPort = nullptr;      // the sentinel while this bridge is root
    SysTimer* tickTimer = nullptr;    // owned; none for the sentinel and step copies
    Task task;
    DisplaySide* display = nullptr;      // owned drawing bindings and caches; none in copies
    BridgeReadSide* portInfo = nullptr;  // owned; only while the drawing is read
    // Steps holding this step copy besides the one that recorded it.
    int32_t stepShares = 0;
    // Counts the calls that set a variable of every port (setSyncTree, setReRootTree,
    // setTcPropTree), so that the bridge task sees when a port's run wrote into others.
    uint32_t treeWrites = 0;

    // Ports in ring order, without the sentinel: for (RstPort* p : Ports()) ...
    RingRange<RstPort> Ports() const;

    void InsertPort(RstPort* port);
    // Unlinks a port from the ring (used when a port's construction fails).
    void RemovePort(RstPort* port);
    RstPort* FindPort(int32_t connectionIndex) const;
    // This step copy can stand for the live bridge in the next step: the same values, ports
    // and root port, and no BPDU sent or received by either since their steps began.
    bool RecordsSameAs(const RstBridge& live) const;
    void ResetPorts();
    static void OnTickTimer(void* bridge);
    static void BridgeTaskCallback(void* owner);
    void RunBridgeTask();
    // Runs the port's machines; true when the run changed a value that the other ports'
    // machines read or set one of theirs.
    bool RunAndNoteShared(RstPort* port);

    // --- Port Role Selection (rst_port_role_selection.cpp) ---
    void PortRoleSelection();
    void updtRolesTree();

  private:
    // Deletes every port and then the sentinel port.
    void DeletePorts();
};

// The port's portPriority plus its PortPathCost, with the port's own identifier.
RstPriVect RootPathPriority(const RstPort& port);
// The vector the port's bridge would send on the port.
RstPriVect DesignatedPriority(const RstPort& port);

inline RingRange<RstPort> RstBridge::Ports() const { return RingRange<RstPort>(sentinelPort); }
