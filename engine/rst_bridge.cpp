// The bridge: construction and step copy, its port ring, the one-second tick, and the
// bridge task that runs Port Role Selection and then the machines of every port.
#include "engine/rst_bridge.h"

#include <cassert>
#include <cstddef>

#include "engine/class_pool.h"
#include "engine/display_side.h"
#include "engine/field_list.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

namespace {
constexpr int32_t kMigrateTime = 3000;
constexpr int32_t kTickPeriod = 999;  // fires again 1000 ticks later
}  // namespace

static_assert(FieldsListEveryMember<RstBridgeVars>(),
              "every bridge value needs its entry in RstBridgeVars::Fields");

RstBridge::RstBridge(SimWorld* owner, uint32_t bridgeNumber, int32_t txHoldCount, int32_t maxAge,
                     int32_t helloTime, int32_t fwdDelay)
    : RstBridgeVars{.number = bridgeNumber,
                    .TxHoldCount = txHoldCount,
                    .MaxAge = maxAge,
                    .HelloTime = helloTime,
                    .FwdDelay = fwdDelay},
      world(owner),
      next(this) {
    new RstPort(this);  // stores itself as sentinelPort
    rootPort = sentinelPort;
    MigrateTime = kMigrateTime;
    ForceProtocolVersion = 2;
    tick = 0;
    power = pow_ON;
    // The allocations come before the bridge joins the world's ring, so that a failure
    // leaves nothing behind; the order of the timers (task first, then tick) is kept.
    try {
        task.Init(world->timers, kTaskMaxRuns, kTaskWindow, &RstBridge::BridgeTaskCallback, this);
        tickTimer = new SysTimer(world->timers, &RstBridge::OnTickTimer, this);
    } catch (...) {
        delete sentinelPort;
        throw;
    }
    world->InsertBridge(this);
    task.Trigger();
    portCount = 0;
}

RstBridge::RstBridge(SimWorld* owner) : world(owner), next(this) {
    TxHoldCount = MaxAge = FwdDelay = MigrateTime = 0;
    ForceProtocolVersion = 2;
    power = pow_OFF;
}

namespace {
bool SentOrReceived(const RstPort& port) {
    if (port.live == nullptr) return false;  // a sentinel, which never sends or receives
    return !port.live->txRecord.Empty() || !port.live->rxRecord.Empty();
}
bool SamePort(const RstPort& a, const RstPort& b) { return FieldsEqual<RstPortVars>(a, b); }
}  // namespace

// The step's port for a live port: before (earlier's port at the same place) when it holds
// the same values, else a copy for this step.
RstPort* RstBridge::StepPortFor(const RstPort& original, RstPort* before) {
    if (before != nullptr && SamePort(*before, original)) {
        ++before->stepShares;
        return before;
    }
    RstPort* port = NewUncleared<RstPort>(original, this);
    port->next = nullptr;  // the step's array holds it, not a ring
    return port;
}

RstBridge::RstBridge(RstBridge& source, SimWorld* owner, const RstBridge* earlier)
    : RstBridgeVars(source), world(owner), next(this) {
    // Earlier's ports stand at the same places as the live ones only when it has as many;
    // a port is shared only when every value, its number included, is the same.
    const size_t count = static_cast<size_t>(source.PortCount()) + 1;
    RstPort* const* before = earlier != nullptr && earlier->stepPorts.Size() == count
                                 ? earlier->stepPorts.begin()
                                 : nullptr;
    stepPorts.Reserve(count);
    try {
        RstPort* sentinel = nullptr;
        if (before != nullptr && earlier->number == number &&
            source.sentinelChangedSinceStep == 0) {
            sentinel = before[0];
            assert(SamePort(*sentinel, *source.sentinelPort));
            ++sentinel->stepShares;
        } else {
            sentinel = StepPortFor(*source.sentinelPort, before != nullptr ? before[0] : nullptr);
        }
        stepPorts.PushBack(sentinel);  // reserved: does not throw
        if (source.rootPort == source.sentinelPort) rootPort = sentinel;
        std::unique_ptr<PortRecords>* recordsEnd = &stepRecords;
        size_t at = 1;
        for (RstPort* original : source.LivePorts()) {
            RstPort* port = StepPortFor(*original, before != nullptr ? before[at] : nullptr);
            stepPorts.PushBack(port);
            if (original == source.rootPort) rootPort = port;
            if (SentOrReceived(*original)) {
                recordsEnd->reset(NewUncleared<PortRecords>());
                PortRecords& records = **recordsEnd;
                recordsEnd = &records.next;
                records.place = at;
                records.sent.TakeOver(original->live->txRecord);
                records.received.TakeOver(original->live->rxRecord);
            }
            ++at;
        }
    } catch (...) {
        DeletePorts();
        throw;
    }
    sentinelPort = stepPorts[0];
    if (rootPort == nullptr) rootPort = sentinelPort;
}

RstBridge::~RstBridge() {
    DeletePorts();
    delete tickTimer;
    delete display;  // releases the shape and cell bindings
    delete portInfo;
}

void RstBridge::DeletePorts() {
    if (stepPorts.Empty()) {
        DeleteRing(sentinelPort);
    } else {
        // A step copy's port goes with the last step copy that holds it.
        for (RstPort* port : stepPorts)
            if (port->stepShares-- == 0) delete port;
        stepPorts.Clear();
    }
    sentinelPort = rootPort = nullptr;
}

namespace {
const PduList& NoRecords() {
    static const PduList none;
    return none;
}
}  // namespace

const RstBridge::PortRecords* RstBridge::StepRecordsOf(const RstPort& port) const {
    for (const PortRecords* records = stepRecords.get(); records != nullptr;
         records = records->next.get()) {
        if (stepPorts[records->place] == &port) return records;
    }
    return nullptr;
}

const PduList& RstBridge::SentRecords(const RstPort& port) const {
    if (stepPorts.Empty()) return port.live != nullptr ? port.live->txRecord : NoRecords();
    const PortRecords* records = StepRecordsOf(port);
    return records != nullptr ? records->sent : NoRecords();
}

const PduList& RstBridge::ReceivedRecords(const RstPort& port) const {
    if (stepPorts.Empty()) return port.live != nullptr ? port.live->rxRecord : NoRecords();
    const PortRecords* records = StepRecordsOf(port);
    return records != nullptr ? records->received : NoRecords();
}

int32_t RstBridge::PortCount() const {
    if (stepPorts.Empty()) return RingCount(sentinelPort);
    return static_cast<int32_t>(stepPorts.Size()) - 1;  // the sentinel comes first
}

void RstBridge::InsertPort(RstPort* port) {
    if (world != nullptr) world->NotePortOrderChanged();
    RstPort* before = sentinelPort;
    while (before->next != sentinelPort && before->next->number <= port->number)
        before = before->next;
    port->next = before->next;
    before->next = port;
}

void RstBridge::RemovePort(RstPort* port) {
    if (world != nullptr) world->NotePortOrderChanged();
    for (RstPort* before = sentinelPort; before->next != sentinelPort; before = before->next) {
        if (before->next == port) {
            before->next = port->next;
            port->next = port;
            return;
        }
    }
}

bool RstBridge::HoldsRecords() const {
    if (!stepPorts.Empty()) return stepRecords != nullptr;
    for (RstPort* p : Ports())
        if (SentOrReceived(*p)) return true;
    return false;
}

bool RstBridge::StandsForUnchanged(const RstBridge& live) const {
    // A port records a BPDU only where it sends or receives one, which marks its bridge: an
    // unchanged live bridge holds no records, and its ports need not be looked at.
    if (live.changedSinceStep != 0 || live.sentinelChangedSinceStep != 0 || live.number != number ||
        HoldsRecords())
        return false;
    // Whatever changes a bridge marks it: a mark forgotten would show here, in the tests.
    assert(!live.HoldsRecords() && RecordsSameAs(live));
    return true;
}

bool RstBridge::SameStepAs(const RstBridge& earlier) const {
    if (stepRecords != nullptr || earlier.stepRecords != nullptr) return false;
    if (stepPorts.Size() != earlier.stepPorts.Size() || rootPort != earlier.rootPort) return false;
    for (size_t i = 0; i < stepPorts.Size(); ++i)
        if (stepPorts[i] != earlier.stepPorts[i]) return false;
    return FieldsEqual<RstBridgeVars>(*this, earlier);
}

bool RstBridge::RecordsSameAs(const RstBridge& live) const {
    // The records first: a bridge that sent or received anything is copied whatever its
    // values, and most such bridges are told apart without comparing any.
    if (HoldsRecords() || live.HoldsRecords()) return false;
    if (!FieldsEqual<RstBridgeVars>(*this, live)) return false;
    if (!SamePort(*sentinelPort, *live.sentinelPort)) return false;
    if ((rootPort == sentinelPort) != (live.rootPort == live.sentinelPort)) return false;
    const RingOrArrayRange<RstPort> mine = Ports();
    const RingOrArrayRange<RstPort> theirs = live.Ports();
    auto a = mine.begin();
    auto b = theirs.begin();
    for (; a != mine.end() && b != theirs.end(); ++a, ++b) {
        if (!SamePort(**a, **b)) return false;
        if ((rootPort == *a) != (live.rootPort == *b)) return false;
    }
    return !(a != mine.end()) && !(b != theirs.end());
}

RstPort* RstBridge::FindPort(int32_t connectionIndex) const {
    for (RstPort* p : Ports())
        if (p->connectionIndex == connectionIndex) return p;
    return nullptr;
}

void RstBridge::ResetPorts() {
    NoteOutsideChange();
    for (RstPort* p : Ports()) {
        p->selectedRole = DisabledPort;
        p->Begin();
    }
}

void RstBridge::OnTickTimer(void* owner) {
    RstBridge* bridge = static_cast<RstBridge*>(owner);
    bridge->changedSinceStep = 1;
    bridge->tick = 1;
    bridge->task.Trigger();
    bridge->tickTimer->Start(kTickPeriod);
}

void RstBridge::BridgeTaskCallback(void* owner) {
    RstBridge* bridge = static_cast<RstBridge*>(owner);
    bridge->changedSinceStep = 1;
    bridge->RunBridgeTask();
}

void RstBridge::RunBridgeTask() {
    if (power != pow_ON) return;
    if (tickTimer != nullptr && tickTimer->IsStopped()) {
        tick = 0;
        tickTimer->Start(kTickPeriod);
    }
    if (tick) {
        tick = 0;
        for (RstPort* p : LivePorts()) {
            p->tick = 1;
            p->live->quiet = 0;
        }
    }
    PortRoleSelection();
    // Every port runs twice, in ring order: a later port's first run may change what an
    // earlier port reads. A second run of a port that nothing has touched since its first
    // finds it quiet and makes no pass (RstPort::RunMachines).
    for (RstPort* p : LivePorts()) p->RunMachines();
    for (RstPort* p : LivePorts()) {
        p->RunMachines();
        p->live->machineTask.Trigger();
    }
}
