// One bridge port: every per-port variable and timer of the rapid spanning tree protocol,
// its priority vectors and times, the last BPDU received, the BPDUs sent and received in
// the current step, two receive queues, its LAN attachment node and two rate-limited tasks
// (one runs the state machines, one transmits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/class_pool.h"
#include "engine/field_list.h"
#include "engine/pdu.h"
#include "engine/rst_ids.h"
#include "engine/task.h"

class RstBridge;
class Node;
class SimLan;
class SimWorld;
class DisplaySide;

// Port roles (role, selectedRole, lastSelectedRole).
enum RstRole : int32_t {
    UnknownPort = 0,
    DisabledPort = 1,
    RootPort = 2,
    DesignatedPort = 3,
    AlternatePort = 4,
    BackupPort = 5,
};

// Origin of a port's portPriority; also the state of Port Information.
enum RstInfoIs : int32_t {
    Mine = 0,
    Received = 1,
    Aged = 2,
    Disabled = 3,
};

// AdminPointToPointMAC values.
enum RstAdminPointToPoint : int32_t {
    ForceFalse = 0,
    ForceTrue = 1,
    Auto = 2,
};

// rcvInfo() results.
enum RstRcvdInfo : int32_t {
    NoInfo = 0,
    SuperiorDesignatedInfo = 1,
    RepeatedDesignatedInfo = 2,
    InferiorDesignatedInfo = 3,
    InferiorRootAlternateInfo = 4,
    OtherInfo = 5,
};

// The protocol variables of a port, each once: plain values that a step copy and a
// checkpoint copy take over in one assignment. Fields lists them with the names a dump
// shows; rst_port.cpp checks at compile time that it lists every member.
struct RstPortVars {
    // Port Receive states.
    static constexpr int32_t PRX_DISCARD = 1;
    static constexpr int32_t PRX_RECEIVE = 2;
    // Port Protocol Migration states.
    static constexpr int32_t PPM_CHECKING_RSTP = 1;
    static constexpr int32_t PPM_SELECTING_STP = 2;
    static constexpr int32_t PPM_SENSING = 3;
    // Port Role Transitions state word (disabled and alternate parts only).
    static constexpr int32_t PRT_NONE = 0;
    static constexpr int32_t PRT_DISABLE_PORT = 1;
    static constexpr int32_t PRT_DISABLED_PORT = 2;
    static constexpr int32_t PRT_BLOCK_PORT = 3;
    static constexpr int32_t PRT_ALTERNATE_PORT = 4;
    // Topology Change states.
    static constexpr int32_t TCM_NONE = 0;
    static constexpr int32_t TCM_INACTIVE = 1;
    static constexpr int32_t TCM_LEARNING = 2;
    static constexpr int32_t TCM_ACTIVE = 3;

    // Declared by size, not in the order of Fields: the four-byte values, then the vectors,
    // times and port identifier, then the one-byte values, with no padding between them, so
    // that a step compares all of them in one block (BytewiseBlock<RstPortVars> below); the
    // record of the last BPDU received, whose links and sender are no values, comes last.
    int32_t PortPathCost = 0;
    int32_t role = DisabledPort;
    int32_t selectedRole = DisabledPort;
    int32_t infoIs = Disabled;
    int32_t prxState = PRX_DISCARD;
    int32_t ppmState = PPM_CHECKING_RSTP;
    int32_t prtState = PRT_NONE;
    int32_t tcmState = TCM_NONE;
    int32_t rcvdInfo = NoInfo;
    int32_t helloWhen = 0;
    int32_t txCount = 0;
    int32_t tcWhile = 0;
    int32_t fdWhile = 0;
    int32_t rrWhile = 0;
    int32_t rbWhile = 0;
    int32_t mdelayWhile = 0;
    int32_t edgeDelayWhile = 0;
    int32_t rcvdInfoWhile = 0;
    int32_t fdbFlushes_NS = 0;  // shown as "#fdbFlushes_NS"
    int32_t AdminPointToPointMAC = Auto;
    int32_t lanId = 0;
    int32_t lastSelectedRole = DisabledPort;
    int32_t connectionIndex = 0;
    RstPriVect rootPriority{};
    RstPriVect portPriority{};
    RstPriVect designatedPriority{};
    RstTimes bridgeTimes{};
    RstTimes portTimes{};
    RstTimes designatedTimes{};
    RstPortId portId{};
    uint8_t number = 0;
    uint8_t portEnabled = 0;
    uint8_t updtInfo = 0;
    uint8_t rcvdMsg = 0;
    uint8_t rcvdBpdu = 0;
    uint8_t rcvdRSTP = 0;
    uint8_t rcvdSTP = 0;
    uint8_t reselect = 0;
    uint8_t selected = 0;
    uint8_t synced = 0;
    uint8_t agreed = 0;
    uint8_t agree = 0;
    uint8_t disputed = 0;
    uint8_t proposed = 0;
    uint8_t proposing = 0;
    uint8_t newInfo = 0;
    uint8_t sendRSTP = 0;
    uint8_t fdbFlush = 0;
    uint8_t tcAck = 0;
    uint8_t tcProp = 0;
    uint8_t rcvdTc = 0;
    uint8_t rcvdTcAck = 0;
    uint8_t rcvdTcn = 0;
    uint8_t tick = 0;
    uint8_t sync = 0;
    uint8_t reRoot = 0;
    uint8_t AutoEdge = 0;
    uint8_t AdminEdge = 0;
    uint8_t operEdge = 0;
    uint8_t operPointToPointMAC = 0;
    uint8_t learn = 0;
    uint8_t forward = 0;
    uint8_t forwarding = 0;
    uint8_t learning = 0;
    uint8_t BEGIN = 0;
    uint8_t mcheck = 0;
    uint8_t txPending = 0;
    uint8_t farEndFree = 0;
    Pdu rcvdBpduBuf{};  // last BPDU received: msgPriority and msgTimes

    // Every member, in the order a dump shows them. rcvdBpduBuf is passed whole (its Fields
    // are its content; assigning a record copies content, never links).
    template <class V>
    constexpr void Fields(V&& v) {
        v("number", number);
        v("rootPriority", rootPriority);
        v("portPriority", portPriority);
        v("designatedPriority", designatedPriority);
        v("PortPathCost", PortPathCost);
        v("portId", portId);
        v("role", role);
        v("selectedRole", selectedRole);
        v("infoIs", infoIs);
        v("prxState", prxState);
        v("ppmState", ppmState);
        v("prtState", prtState);
        v("tcmState", tcmState);
        v("portEnabled", portEnabled);
        v("updtInfo", updtInfo);
        v("rcvdInfo", rcvdInfo);
        v("rcvdMsg", rcvdMsg);
        v("rcvdBpdu", rcvdBpdu);
        v("rcvdRSTP", rcvdRSTP);
        v("rcvdSTP", rcvdSTP);
        v("reselect", reselect);
        v("selected", selected);
        v("synced", synced);
        v("agreed", agreed);
        v("agree", agree);
        v("disputed", disputed);
        v("proposed", proposed);
        v("proposing", proposing);
        v("newInfo", newInfo);
        v("helloWhen", helloWhen);
        v("txCount", txCount);
        v("sendRSTP", sendRSTP);
        v("tcWhile", tcWhile);
        v("fdWhile", fdWhile);
        v("rrWhile", rrWhile);
        v("rbWhile", rbWhile);
        v("mdelayWhile", mdelayWhile);
        v("edgeDelayWhile", edgeDelayWhile);
        v("rcvdInfoWhile", rcvdInfoWhile);
        v("fdbFlush", fdbFlush);
        v("#fdbFlushes_NS", fdbFlushes_NS);
        v("tcAck", tcAck);
        v("tcProp", tcProp);
        v("rcvdTc", rcvdTc);
        v("rcvdTcAck", rcvdTcAck);
        v("rcvdTcn", rcvdTcn);
        v("tick", tick);
        v("sync", sync);
        v("reRoot", reRoot);
        v("AutoEdge", AutoEdge);
        v("AdminEdge", AdminEdge);
        v("operEdge", operEdge);
        v("AdminPointToPointMAC", AdminPointToPointMAC);
        v("operPointToPointMAC", operPointToPointMAC);
        v("learn", learn);
        v("forward", forward);
        v("forwarding", forwarding);
        v("learning", learning);
        v("BEGIN", BEGIN);
        v("mcheck", mcheck);
        v("bridgeTimes", bridgeTimes);
        v("portTimes", portTimes);
        v("designatedTimes", designatedTimes);
        v("txPending", txPending);
        v("rcvdBpduBuf", rcvdBpduBuf);
        v("lanId", lanId);
        v("lastSelectedRole", lastSelectedRole);
        v("connectionIndex", connectionIndex);
        v("farEndFree", farEndFree);
    }
};

// The port values that compare byte for byte are declared first, farEndFree last of them,
// and fill the start of RstPortVars without padding. (offsetof is conditionally supported
// here, for RstPortVars holds a record with a base class; GCC gives the offset of any class
// without virtual bases.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <>
struct BytewiseBlock<RstPortVars> {
    static constexpr size_t begin = 0;
    static constexpr size_t end =
        offsetof(RstPortVars, farEndFree) + sizeof(RstPortVars::farEndFree);
};
#pragma GCC diagnostic pop

// What only a port of a running world has (the live world and its checkpoints): the BPDUs
// sent and received in the current step, the two receive queues and the two tasks. A step's
// copies of ports have none, which keeps a recorded step small.
struct RstPortLive {
    RstPortLive() = default;
    RstPortLive(const RstPortLive&) = delete;
    RstPortLive& operator=(const RstPortLive&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    PduList txRecord;  // BPDUs sent in the current step
    PduList rxRecord;  // BPDUs received in the current step
    PduList rxQueue[2];
    PduList* rxQueueCurrent = &rxQueue[1];  // delivered in this tick
    PduList* rxQueueNext = &rxQueue[0];     // collects BPDUs for the next tick
    Task machineTask;
    Task txTask;
    // Set when the port's machines last ran to a fixed point, with the bridge's sharedWrites
    // at that moment; cleared where the port's values change outside its passes in a way the
    // passes read (a BPDU taken in, the one-second tick). While it is set and the count has
    // not moved, nothing the machines read has changed, and a pass would enter no state.
    // (What Port Transmit sets, the passes do not read: helloWhen and txCount only on a tick,
    // newInfo and tcAck never.)
    uint8_t quiet = 0;
    uint32_t quietAt = 0;
};

class RstPort : public RstPortVars {
  public:
    // The real port, through BEGIN. lan may be null (the port is then on no LAN).
    RstPort(RstBridge* bridge, int number, SimLan* lan, int autoEdge, int adminEdge,
            int adminPointToPointMAC);
    // The same port before BEGIN and on no LAN, for the drawing reader: its world starts
    // every port once the whole drawing is read (SimWorld::StartBridges), and that BEGIN,
    // made with the values the drawing gave the port by then, writes everything an earlier
    // one would have written. Its machines may not run before that.
    struct NotStarted {};
    RstPort(RstBridge* bridge, int number, int autoEdge, int adminEdge, int adminPointToPointMAC,
            NotStarted);
    // The sentinel port of a bridge; stores itself as the bridge's sentinel. It only holds
    // the bridge vector and never runs: no running part.
    explicit RstPort(RstBridge* bridge);
    // Step copy: the variables only; no node, no queues, records or tasks (the step's
    // bridge copy takes over the source's records). The checkpoint copy starts from it and
    // gives the port a running part and a node of its own.
    RstPort(const RstPort& source, RstBridge* bridge);
    ~RstPort();
    RstPort(const RstPort&) = delete;
    RstPort& operator=(const RstPort&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // --- links, records, queues and tasks (the variables are in RstPortVars) ---
    // A port a step holds is not linked in a ring (next is none), and may be shared with
    // the later steps in which it did not change: its bridge is the step copy that recorded
    // it first, whose number is that of every later copy; read the other bridge values
    // (power, tick) from the bridge the port was reached through.
    RstPort* next = nullptr;
    RstBridge* bridge = nullptr;
    // Step bridges holding this step copy besides the one that recorded it.
    int32_t stepShares = 0;
    // Owned; none in a step's copies and in a sentinel. A step keeps its records in its bridge
    // copies (RstBridge::SentRecords and ReceivedRecords read both kinds).
    std::unique_ptr<RstPortLive> live;
    Node* node = nullptr;            // owned; none for the sentinel and step copies
    DisplaySide* display = nullptr;  // owned drawing bindings and caches; none in copies
    // Position in the world's ring order of ports, given by the world when it delivers.
    uint32_t ringPosition = 0;
    // Set by every state entry of the port's machines: a pass of the driver that leaves it
    // clear changed nothing, and another pass would change nothing either.
    uint8_t entered = 0;

    // What a port's machines read of the other ports of its bridge (reRooted, allSynced).
    struct SharedValues {
        bool rrWhileRunning;
        uint8_t synced;
        uint8_t selected;
        uint8_t updtInfo;
        int32_t role;
        int32_t selectedRole;
        bool operator==(const SharedValues&) const = default;
    };
    SharedValues Shared() const {
        return {rrWhile != 0, synced, selected, updtInfo, role, selectedRole};
    }

    // --- derived values and getters (milliseconds) ---
    // The port's own times, inline: the machines compare timers with them in every pass.
    int32_t HelloTime() const { return RstTimes::ToMs(bridgeTimes.HelloTime); }
    int32_t MaxAge() const { return RstTimes::ToMs(bridgeTimes.MaxAge); }
    int32_t FwdDelay() const { return RstTimes::ToMs(bridgeTimes.ForwardDelay); }
    int32_t forwardDelay() const { return sendRSTP ? HelloTime() : FwdDelay(); }
    int32_t MigrateTime() const;
    int32_t ForceProtocolVersion() const;
    int32_t TxHoldCount() const;
    bool rstpVersion() const;
    SimWorld* World() const;

    // --- receive and transmit entry points ---
    static void ReceiveBpduHook(Node* node, Pdu* bpdu);
    // Keeps a copy of the record as received and lets the machines take it in.
    void ReceiveBpdu(Pdu* bpdu);
    // The same for a record the port is handed to keep: it becomes the received record
    // itself (a disabled port gives it back to the pool).
    void ReceiveOwnedBpdu(Pdu* bpdu);
    static void TxTaskCallback(void* owner);
    void RunTxTask();
    void TriggerAllPortTasks();

    // --- state-change notices ---
    void NoteStateChange(uint8_t oldValue, uint8_t newValue);
    static void OnLinkStateChange(Node* node, int up, int unused);

    // --- the machine driver ---
    void Begin();
    // One pass; true when some machine entered a state. Inline in rst_port.cpp, beside the
    // driver that makes every pass.
    bool RunMachinesOnce();
    // Passes until one changes nothing; true when some pass changed something. A quiet port
    // (see RstPortLive::quiet) takes its one pass as known: it would enter no state.
    bool RunMachines();
    // The port's machines ran to a fixed point, and nothing they read has changed since.
    // (Inline in rst_bridge.h.)
    bool IsQuiet() const;
    static void MachineTaskCallback(void* owner);

    // --- LAN attachment ---
    void AttachToLan(SimLan* lan, bool quiet);
    static void UpdateLink(Node* node, bool up);
    static void EnqueueBpdu(Node* node, Pdu* bpdu);
    // Delivers a record taken off the port's queue; the port keeps it.
    static void DeliverBpdu(Node* node, Pdu* bpdu);
    static void TransmitHook(Node* node, Pdu* bpdu);

    // --- Port Timers, Port Receive, Bridge Detection, Port Protocol Migration ---
    void PortTimers();
    void PortReceive();
    void BridgeDetection();
    void PortProtocolMigration();

    // --- Port Information and BPDU reception ---
    void StoreRcvdBpdu(Pdu* bpdu);
    void PortInformation();
    int32_t rcvInfo() const;
    bool betterorsameInfo(int32_t newInfoIs) const;
    void updtBPDUVersion();
    void setTcFlags();
    void recordProposal();
    void recordPriority();
    void recordTimes();
    void recordDispute();
    void recordAgreement();
    void updtRcvdInfoWhile();

    // --- Port Role Transitions ---
    void PortRoleTransitions();
    void setSyncTree();
    void setReRootTree();
    bool reRooted() const;
    bool allSynced() const;
    // The same over the ports of `on`: a step's port may be shared with earlier steps, so a
    // reader of a step passes the step's bridge it reached the port through.
    bool reRooted(const RstBridge& on) const;
    bool allSynced(const RstBridge& on) const;

    // --- Port State Transition and Topology Change ---
    void PortStateTransition();
    void TopologyChange();
    void disableLearning() {}
    void disableForwarding() {}
    void enableLearning() {}
    void enableForwarding() {}
    void newTcWhile();
    void setTcPropTree();

    // --- Port Transmit ---
    bool PortTransmit(Pdu* record);
    // The conditions of TRANSMIT_RSTP, TRANSMIT_TCN and TRANSMIT_CONFIG (17.26), inline:
    // Port Transmit tests them after every machine run, and newInfo is mostly clear.
    bool CanTransmitRstp() const {
        return sendRSTP && newInfo && role != DisabledPort && txCount < TxHoldCount() &&
               helloWhen != 0;
    }
    bool CanTransmitTcn() const {
        return !sendRSTP && newInfo && role == RootPort && txCount < TxHoldCount() &&
               helloWhen != 0;
    }
    bool CanTransmitConfig() const {
        return !sendRSTP && newInfo && role == DesignatedPort && txCount < TxHoldCount() &&
               helloWhen != 0;
    }
    void txRstp(Pdu* record) const;
    void txConfig(Pdu* record) const;
    void txTcn(Pdu* record) const;

  private:
    // The values a port just made takes beyond the initial values of its members: the
    // constructors call it first.
    void SetStartValues();
    // INIT_PORT of Port Role Transitions.
    void InitPort();

    // Port Role Transitions, one function per part of the machine.
    void DisabledPart(bool enter);
    void RootPart();
    void DesignatedPart();
    void AlternatePart(bool enter);

    // Port Information's states, each with its entry actions.
    void InfoDisabled();
    void InfoAged();
    void InfoUpdate();
    void InfoReceive();
    void InfoSuperiorDesignated();
};

inline ClassPool& RstPortLive::Pool() {
    static ClassPool pool("RstPortLive", sizeof(RstPortLive));
    return pool;
}

inline void* RstPortLive::operator new(size_t size) { return Pool().Alloc(size); }

inline void RstPortLive::operator delete(void* block) { Pool().Free(block); }

inline ClassPool& RstPort::Pool() {
    static ClassPool pool("RstPort", sizeof(RstPort));
    return pool;
}

inline void* RstPort::operator new(size_t size) { return Pool().Alloc(size); }

inline void RstPort::operator delete(void* block) { Pool().Free(block); }

// The default path cost that every port takes at BEGIN (the page's "Default Path Cost").
// One value for the whole process: the page's setting is written here before a scenario is
// built, and the ports read it when they start, not when the drawing is read.
extern int32_t DefaultPortPathCost;

// Upper bound on the transitions of one evaluation of a state machine. Every machine settles
// in a few; the bound only ends a cycle of transitions that would never settle (a fault),
// and RstMachineCounters.guardTrips counts each time it does.
inline constexpr int kMaxMachineTransitions = 32;

// What the state machines' driver did in this process, for tests to read.
struct MachineCounters {
    int64_t guardTrips = 0;    // evaluations ended by kMaxMachineTransitions
    int64_t driverPasses = 0;  // passes of the machine driver over a port's machines
};
extern MachineCounters RstMachineCounters;

// Shows a warning to the user and waits until it is closed (the add-on installs a message
// box here); none installed, the warning is dropped.
using EngineWarningHook = void (*)(const char* text);
extern EngineWarningHook PointToPointWarningHook;
// The text is kept byte for byte as users know it: scripts and testers compare it.
inline constexpr const char* kPointToPointWarning =
    "A point to point LAN is connecting more than 2 systems!";

// Counts a timer down by one second, never below zero. Inline: every tick of a port counts
// eight of them.
inline void DecrementTimer(int32_t& timer) {
    if (timer != 0) {
        timer -= 1000;
        if (timer < 0) timer = 0;
    }
}

// operPointToPointMAC from the port's admin setting and the LAN it is attached to: Auto
// is point to point on a LAN of at most two ports without a shared hub. Every link change
// applies it; so does moving a port to another LAN.
void UpdateOperPointToPoint(RstPort& port, const SimLan& lan);

// Links a node into the LAN ring of hub (at the tail) and out of it again.
void AttachNodeToLan(Node* node, Node* hub, bool quiet);
void DetachNodeFromLan(Node* node, bool quiet);
