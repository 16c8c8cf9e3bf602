// The bridge: construction and step copy, its port ring, the one-second tick, and the
// bridge task that runs Port Role Selection and then the machines of every port.
#include "engine/rst_bridge.h"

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

ClassPool& RstBridge::Pool() {
    static ClassPool pool("RstBridge", sizeof(RstBridge));
    return pool;
}

void* RstBridge::operator new(size_t size) { return Pool().Alloc(size); }

void RstBridge::operator delete(void* block) { Pool().Free(block); }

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

RstBridge::RstBridge(RstBridge& source, SimWorld* owner)
    : RstBridgeVars(source), world(owner), next(this) {
    sentinelPort = new RstPort(*source.sentinelPort, this);
    rootPort = sentinelPort;
    RstPort* last = sentinelPort;
    try {
        for (RstPort* p : source.Ports()) {
            RstPort* copy = new RstPort(*p, this);
            AppendToRing(last, copy, sentinelPort);
            if (p == source.rootPort) rootPort = copy;
        }
    } catch (...) {
        DeletePorts();
        throw;
    }
}

RstBridge::~RstBridge() {
    DeletePorts();
    delete tickTimer;
    delete display;  // releases the shape and cell bindings
    delete portInfo;
}

void RstBridge::DeletePorts() {
    DeleteRing(sentinelPort);
    sentinelPort = rootPort = nullptr;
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

namespace {
bool SentOrReceived(const RstPort& port) {
    return !port.txRecord.Empty() || !port.rxRecord.Empty();
}
bool SamePort(const RstPort& a, const RstPort& b) { return FieldsEqual<RstPortVars>(a, b); }
}  // namespace

bool RstBridge::RecordsSameAs(const RstBridge& live) const {
    // The records first: a bridge that sent or received anything is copied whatever its
    // values, and most such bridges are told apart without comparing any.
    for (RstPort* p : Ports())
        if (SentOrReceived(*p)) return false;
    for (RstPort* p : live.Ports())
        if (SentOrReceived(*p)) return false;
    if (!FieldsEqual<RstBridgeVars>(*this, live)) return false;
    if (!SamePort(*sentinelPort, *live.sentinelPort)) return false;
    if ((rootPort == sentinelPort) != (live.rootPort == live.sentinelPort)) return false;
    RstPort* mine = sentinelPort->next;
    RstPort* theirs = live.sentinelPort->next;
    for (; mine != sentinelPort && theirs != live.sentinelPort;
         mine = mine->next, theirs = theirs->next) {
        if (!SamePort(*mine, *theirs)) return false;
        if ((rootPort == mine) != (live.rootPort == theirs)) return false;
    }
    return mine == sentinelPort && theirs == live.sentinelPort;
}

RstPort* RstBridge::FindPort(int32_t connectionIndex) const {
    for (RstPort* p : Ports())
        if (p->connectionIndex == connectionIndex) return p;
    return nullptr;
}

void RstBridge::ResetPorts() {
    for (RstPort* p : Ports()) {
        p->selectedRole = DisabledPort;
        p->Begin();
    }
}

void RstBridge::OnTickTimer(void* owner) {
    RstBridge* bridge = static_cast<RstBridge*>(owner);
    bridge->tick = 1;
    bridge->task.Trigger();
    bridge->tickTimer->Start(kTickPeriod);
}

void RstBridge::BridgeTaskCallback(void* owner) { static_cast<RstBridge*>(owner)->RunBridgeTask(); }

void RstBridge::RunBridgeTask() {
    if (power != pow_ON) return;
    if (tickTimer != nullptr && tickTimer->IsStopped()) {
        tick = 0;
        tickTimer->Start(kTickPeriod);
    }
    if (tick) {
        tick = 0;
        for (RstPort* p : Ports()) p->tick = 1;
    }
    PortRoleSelection();
    // A port's run ends at a fixed point (settled) when its last pass entered no state. A
    // second run of that port changes nothing unless something it reads changed since: its
    // own variables that other ports set (sync, reRoot, tcProp), or what it reads of other
    // ports (SharedValues). So the second run is skipped for a settled port when no run
    // after its first changed those: no later port in the first round, no earlier port in
    // the second. The ports still run in their order, and a skipped run would have left
    // every value as it was.
    int lastShared = -1;  // index of the last port whose first run changed a shared value
    int index = 0;
    for (RstPort* p : Ports()) {
        if (RunAndNoteShared(p)) lastShared = index;
        ++index;
    }
    bool sharedChanged = false;  // in the second round
    index = 0;
    for (RstPort* p : Ports()) {
        if (!p->settled || index < lastShared || sharedChanged) {
            if (RunAndNoteShared(p)) sharedChanged = true;
        }
        p->machineTask.Trigger();
        ++index;
    }
}

namespace {
// What a port's machines read of the other ports of the bridge (reRooted, allSynced).
struct SharedValues {
    bool rrWhileRunning;
    uint8_t synced;
    uint8_t selected;
    uint8_t updtInfo;
    int32_t role;
    int32_t selectedRole;
    bool operator==(const SharedValues&) const = default;
};
SharedValues SharedValuesOf(const RstPort& p) {
    return {p.rrWhile != 0, p.synced, p.selected, p.updtInfo, p.role, p.selectedRole};
}
}  // namespace

bool RstBridge::RunAndNoteShared(RstPort* port) {
    const SharedValues before = SharedValuesOf(*port);
    const uint32_t writes = treeWrites;
    port->RunMachines();
    return treeWrites != writes || !(SharedValuesOf(*port) == before);
}
