// The port's construction, BEGIN values, time getters, receive and transmit entry points
// and the driver that runs its state machines in their fixed order.
#include "engine/rst_port.h"

#include <cassert>

#include "engine/class_pool.h"
#include "engine/field_list.h"
#include "engine/rst_bridge.h"
#include "engine/display_side.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

int32_t DefaultPortPathCost = 10;
MachineCounters RstMachineCounters;

static_assert(FieldsListEveryMember<RstPortVars>(),
              "every port variable needs its entry in RstPortVars::Fields");

namespace {
constexpr int kMaxDriverPasses = 4;
constexpr uint16_t kUnknownTime = 0x6300;  // 99 s: "nothing received yet"
}  // namespace

RstPort::RstPort(RstBridge* owner, int portNumber, SimLan* lan, int autoEdge, int adminEdge,
                 int adminPointToPointMAC)
    : RstPort(owner, portNumber, autoEdge, adminEdge, adminPointToPointMAC, NotStarted{}) {
    Begin();
    if (lan != nullptr) AttachToLan(lan, false);
}

RstPort::RstPort(RstBridge* owner, int portNumber, int autoEdge, int adminEdge,
                 int adminPointToPointMAC, NotStarted)
    : next(this), bridge(owner), live(NewUncleared<RstPortLive>()) {
    SetStartValues();
    designatedPriority = bridge->sentinelPort->designatedPriority;
    node = NewUncleared<Node>();
    node->owner = this;
    node->rxHook = &RstPort::ReceiveBpduHook;
    node->linkHook = &RstPort::OnLinkStateChange;
    number = static_cast<uint8_t>(portNumber);
    portId.number = number;
    AutoEdge = autoEdge != 0;
    AdminEdge = adminEdge != 0;
    AdminPointToPointMAC = adminPointToPointMAC;
    bridge->InsertPort(this);
    try {
        SysTmrsrv* timers = bridge->world->timers;
        live->machineTask.Init(timers, RstBridge::kTaskMaxRuns, RstBridge::kTaskWindow,
                               &RstPort::MachineTaskCallback, this);
        live->txTask.Init(timers, RstBridge::kTaskMaxRuns, RstBridge::kTaskWindow,
                          &RstPort::TxTaskCallback, this);
    } catch (...) {
        // Leave no pointer to a port that never finished: out of the ring, node gone.
        bridge->RemovePort(this);
        delete node;
        throw;
    }
}

RstPort::RstPort(RstBridge* owner) : next(this), bridge(owner) {
    bridge->sentinelPort = this;
    SetStartValues();
    PortPathCost = 0;
    portId = RstPortId{};
    designatedPriority.SetBridgeVector(bridge->number);
    portPriority = designatedPriority;
    role = DisabledPort;
    infoIs = Mine;
}

RstPort::RstPort(const RstPort& source, RstBridge* owner)
    : RstPortVars(source), next(this), bridge(owner) {
    rcvdBpduBuf.sender = nullptr;  // the sender belongs to the source's world
}

RstPort::~RstPort() {
    delete node;     // leaves its LAN ring first
    delete display;  // releases the shape and cell bindings
    // The tasks delete their timers, and the four lists return their records, as members.
}

void RstPort::SetStartValues() {
    // The initial values of the members are the others: roles disabled, each machine in its
    // first state, Auto point to point, every other flag, timer and count 0.
    synced = 1;
    sendRSTP = 1;
    PortPathCost = DefaultPortPathCost;
    portId.priority = RstPortId::kDefaultPriority;
    // The bridge's times as the port holds them: in 8.8 fixed point, as a BPDU carries them,
    // taken once here. The port's timers and the times it sends run on these copies, so a
    // bridge time changed later reaches a port only at its next reset, and a time that 8.8
    // cannot hold exactly is truncated the same way in every BPDU the port sends.
    bridgeTimes.MaxAge = RstTimes::FromMs(bridge->MaxAge);
    bridgeTimes.HelloTime = RstTimes::FromMs(bridge->HelloTime);
    bridgeTimes.ForwardDelay = RstTimes::FromMs(bridge->FwdDelay);
    portTimes = designatedTimes = bridgeTimes;
    rcvdBpduBuf.msgTimes.MessageAge = rcvdBpduBuf.msgTimes.MaxAge = kUnknownTime;
    rcvdBpduBuf.msgTimes.HelloTime = rcvdBpduBuf.msgTimes.ForwardDelay = kUnknownTime;
    rcvdBpduBuf.msgPriority.SetWorst();
    designatedPriority = portPriority = rootPriority = rcvdBpduBuf.msgPriority;
}

// --- getters ---

int32_t RstPort::MigrateTime() const { return bridge->MigrateTime; }
int32_t RstPort::ForceProtocolVersion() const { return bridge->ForceProtocolVersion; }
int32_t RstPort::TxHoldCount() const { return bridge->TxHoldCount; }
bool RstPort::rstpVersion() const { return bridge->ForceProtocolVersion > 1; }
SimWorld* RstPort::World() const { return bridge->world; }

// --- receive and transmit ---

void RstPort::ReceiveBpduHook(Node* node, Pdu* bpdu) {
    static_cast<RstPort*>(node->owner)->ReceiveBpdu(bpdu);
}

void RstPort::ReceiveBpdu(Pdu* bpdu) {
    if (role == DisabledPort) return;
    Pdu* copy = Pdu::Alloc();
    copy->CopyFrom(*bpdu);
    ReceiveOwnedBpdu(copy);
}

void RstPort::ReceiveOwnedBpdu(Pdu* bpdu) {
    bridge->changedSinceStep = 1;
    if (role == DisabledPort) {
        Pdu::Free(bpdu);
        return;
    }
    live->rxRecord.Append(bpdu);
    World()->activity = 1;
    StoreRcvdBpdu(bpdu);
    live->quiet = 0;
    live->machineTask.Run();
}

void RstPort::TxTaskCallback(void* owner) {
    RstPort* port = static_cast<RstPort*>(owner);
    port->bridge->changedSinceStep = 1;
    port->RunTxTask();
}

void RstPort::RunTxTask() {
    Pdu* record = Pdu::Alloc();
    bool sent = false;
    try {
        sent = PortTransmit(record);
        // A port whose link is down still keeps what it built.
        if (sent && node != nullptr) node->Send(record);
    } catch (...) {
        Pdu::Free(record);  // memory ran out on the way: the record is no one's yet
        throw;
    }
    if (sent) {
        live->txRecord.Append(record);
        World()->activity = 1;
    } else {
        Pdu::Free(record);
    }
    if (txPending) live->txTask.Trigger();
}

void RstPort::TriggerAllPortTasks() {
    for (RstPort* p : bridge->LivePorts()) p->live->machineTask.Trigger();
}

// --- state-change notices ---

void RstPort::NoteStateChange(uint8_t oldValue, uint8_t newValue) {
    if (oldValue != newValue && bridge->power == pow_ON) World()->roleChanged = 1;
}

void RstPort::OnLinkStateChange(Node* node, int up, int) {
    RstPort* port = static_cast<RstPort*>(node->owner);
    port->bridge->NoteOutsideChange();
    node->linkUp = up ? 1 : 0;
    port->portEnabled = (port->bridge->power == pow_ON && up) ? 1 : 0;
    port->live->machineTask.Trigger();
}

// --- the machine driver ---

void RstPort::Begin() {
    bridge->NoteOutsideChange();
    BEGIN = 1;
    // One pass: each machine's BEGIN state reads only what the machines before it wrote in
    // this pass, besides the port's and bridge's own values, so that a second pass would
    // enter every state again with the same values and change nothing.
    PortTimers();
    PortReceive();
    PortInformation();
    BridgeDetection();
    PortRoleTransitions();
    PortStateTransition();
    TopologyChange();
    PortProtocolMigration();
    PortTransmit(nullptr);
    BEGIN = 0;
}

inline bool RstPort::RunMachinesOnce() {
    ++RstMachineCounters.driverPasses;
    entered = 0;
    PortTimers();
    PortReceive();
    PortInformation();
    if (selected && !updtInfo) {
        BridgeDetection();
        PortRoleTransitions();
        PortStateTransition();
        TopologyChange();
        PortProtocolMigration();
    }
    return entered != 0;
}

// Runs the machines again while the port stays selected and up to date, at most
// kMaxDriverPasses passes in all, and stops at the first pass in which no machine entered a
// state: nothing changed, so a further pass would see the same values and change nothing.
bool RstPort::RunMachines() {
    if (IsQuiet()) {
#ifndef NDEBUG
        // The tests check the claim: the pass is made, and must enter no state.
        const bool entered = RunMachinesOnce();
        assert(!entered && "a quiet port found something to do: a change went unnoted");
#else
        ++RstMachineCounters.driverPasses;  // the pass it would have made
#endif
        return false;
    }
    const SharedValues before = Shared();
    bool changed = RunMachinesOnce();
    bool last = changed;
    for (int pass = 1; pass < kMaxDriverPasses && last && selected && !updtInfo; ++pass) {
        last = RunMachinesOnce();
    }
    if (changed && !(Shared() == before)) ++bridge->sharedWrites;
    live->quiet = last ? 0 : 1;  // the last pass entered no state: a fixed point
    live->quietAt = bridge->sharedWrites;
    return changed;
}

void RstPort::MachineTaskCallback(void* owner) {
    RstPort* port = static_cast<RstPort*>(owner);
    port->bridge->changedSinceStep = 1;
    port->RunMachines();
    port->PortTransmit(nullptr);
    if (port->txPending) port->live->txTask.Trigger();
}
