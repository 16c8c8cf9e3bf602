// Port Role Transitions: moves a port into the role that role selection chose, decides
// when it may learn and forward, and runs the proposal/agreement handshake. The disabled
// and alternate parts keep their state in prtState; the root and designated parts rest in
// their main state and derive everything else from the variables.
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"

// 17.21.14
void RstPort::setSyncTree() {
    ++bridge->sharedWrites;
    for (RstPort* p : bridge->LivePorts()) p->sync = 1;
}

// 17.21.15
void RstPort::setReRootTree() {
    ++bridge->sharedWrites;
    for (RstPort* p : bridge->LivePorts()) p->reRoot = 1;
}

// 17.20.10
bool RstPort::reRooted() const { return reRooted(*bridge); }

bool RstPort::reRooted(const RstBridge& on) const {
    for (RstPort* p : on.Ports())
        if (p != this && p->rrWhile != 0) return false;
    return true;
}

// 17.20.3
bool RstPort::allSynced() const { return allSynced(*bridge); }

bool RstPort::allSynced(const RstBridge& on) const {
    for (RstPort* p : on.Ports()) {
        if (!(p->synced || p->role == RootPort) || !p->selected || p->updtInfo ||
            p->role != p->selectedRole)
            return false;
    }
    return true;
}

// INIT_PORT (17.29.1), entered at BEGIN and from an unknown role or state.
void RstPort::InitPort() {
    entered = 1;
    role = DisabledPort;
    synced = 0;
    reRoot = 1;
    sync = 1;
    rrWhile = FwdDelay();
    fdWhile = MaxAge();
    rbWhile = 0;
    forward = 0;
    learn = 0;
}

// Port Role Transitions (IEEE 802.1D-2004 17.29): INIT_PORT, then the disabled, root,
// designated and alternate/backup parts of the machine.
void RstPort::PortRoleTransitions() {
    if (BEGIN) {
        InitPort();  // the machine stops here while BEGIN is set
        return;
    }
    if (!selected || updtInfo) return;

    auto initPort = [this] {
        InitPort();
        DisabledPart(true);  // INIT_PORT passes on to DISABLE_PORT
    };

    if (role != selectedRole) {
        entered = 1;  // every case below enters a state
        switch (selectedRole) {
            case DisabledPort:
                DisabledPart(true);
                return;
            case RootPort:
                role = RootPort;  // ROOT_PORT
                rrWhile = FwdDelay();
                RootPart();
                return;
            case DesignatedPort:
                role = DesignatedPort;  // DESIGNATED_PORT
                DesignatedPart();
                return;
            case AlternatePort:
            case BackupPort:
                AlternatePart(true);
                return;
            default:
                initPort();
                return;
        }
    }
    switch (role) {
        case RootPort:
            RootPart();
            return;
        case DesignatedPort:
            DesignatedPart();
            return;
        case DisabledPort:
            DisabledPart(prtState != PRT_DISABLE_PORT && prtState != PRT_DISABLED_PORT);
            return;
        case AlternatePort:
        case BackupPort:
            if (prtState == PRT_BLOCK_PORT || prtState == PRT_ALTERNATE_PORT)
                AlternatePart(false);
            else
                initPort();
            return;
        default:
            initPort();
            return;
    }
}

// 17.29.1: DISABLE_PORT and DISABLED_PORT.
void RstPort::DisabledPart(bool enter) {
    auto disablePort = [this] {
        entered = 1;
        prtState = PRT_DISABLE_PORT;
        role = selectedRole;
        forward = 0;
        learn = 0;
    };
    auto disabledPort = [this] {
        entered = 1;
        prtState = PRT_DISABLED_PORT;
        fdWhile = MaxAge();
        synced = 1;
        rrWhile = 0;
        TriggerAllPortTasks();
        reRoot = 0;
        sync = 0;
    };
    if (enter) disablePort();
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (prtState == PRT_DISABLE_PORT) {
            if (learning || forwarding) return;
        } else if (!(fdWhile != MaxAge() || sync || reRoot || !synced)) {
            return;
        }
        disabledPort();
    }
    ++RstMachineCounters.guardTrips;
}

// 17.29.2: ROOT_PORT with ROOT_PROPOSED, ROOT_AGREED, REROOT, ROOT_FORWARD, ROOT_LEARN
// and REROOTED.
void RstPort::RootPart() {
    auto rootPort = [this] {
        entered = 1;
        role = RootPort;
        rrWhile = FwdDelay();
    };
    // Evaluated only where a transition needs it, the port's own values first: reRooted
    // walks every port of the bridge, and nothing it reads changes before the test.
    auto mayLearn = [this] {
        return fdWhile == 0 || (rbWhile == 0 && rstpVersion() && reRooted());
    };
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (rrWhile != FwdDelay()) {
            // ROOT_PORT again
        } else if (reRoot && forward) {
            reRoot = 0;  // REROOTED
        } else if (!learn && mayLearn()) {
            fdWhile = forwardDelay();  // ROOT_LEARN
            learn = 1;
        } else if (learn && !forward && mayLearn()) {
            fdWhile = 0;  // ROOT_FORWARD
            forward = 1;
        } else if (!forward && !reRoot) {
            setReRootTree();  // REROOT
        } else if (proposed && !agree) {
            setSyncTree();  // ROOT_PROPOSED
            TriggerAllPortTasks();
            proposed = 0;
        } else if ((proposed && agree) || (!agree && allSynced())) {
            sync = 0;  // ROOT_AGREED
            proposed = 0;
            agree = 1;
            newInfo = 1;
        } else {
            return;
        }
        rootPort();
    }
    ++RstMachineCounters.guardTrips;
}

// 17.29.3: DESIGNATED_PORT with DESIGNATED_PROPOSE, DESIGNATED_SYNCED, DESIGNATED_RETIRED,
// DESIGNATED_DISCARD, DESIGNATED_LEARN and DESIGNATED_FORWARD.
void RstPort::DesignatedPart() {
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        const bool mayLearn =
            (fdWhile == 0 || agreed || operEdge) && (rrWhile == 0 || !reRoot) && !sync;
        if (!forward && !agreed && !proposing && !operEdge) {
            proposing = 1;  // DESIGNATED_PROPOSE
            edgeDelayWhile = operPointToPointMAC ? MigrateTime() : MaxAge();
            newInfo = 1;
        } else if ((!learning && !forwarding && !synced) || (agreed && !synced) ||
                   (operEdge && !synced) || (sync && synced)) {
            rrWhile = 0;  // DESIGNATED_SYNCED
            synced = 1;
            sync = 0;
        } else if (rrWhile == 0 && reRoot) {
            reRoot = 0;  // DESIGNATED_RETIRED
        } else if (((sync && !synced) || (reRoot && rrWhile != 0) || disputed) && !operEdge &&
                   (learn || forward)) {
            disputed = 0;  // DESIGNATED_DISCARD
            forward = 0;
            learn = 0;
            fdWhile = forwardDelay();
        } else if (mayLearn && !learn) {
            learn = 1;  // DESIGNATED_LEARN
            fdWhile = forwardDelay();
        } else if (mayLearn && learn && !forward) {
            forward = 1;  // DESIGNATED_FORWARD
            fdWhile = 0;
            agreed = sendRSTP;
        } else {
            return;
        }
        role = DesignatedPort;  // back to DESIGNATED_PORT
        entered = 1;
    }
    ++RstMachineCounters.guardTrips;
}

// 17.29.4: BLOCK_PORT, ALTERNATE_PORT, ALTERNATE_PROPOSED, ALTERNATE_AGREED, BACKUP_PORT.
void RstPort::AlternatePart(bool enter) {
    auto blockPort = [this] {
        entered = 1;
        prtState = PRT_BLOCK_PORT;
        role = selectedRole;
        forward = 0;
        learn = 0;
    };
    auto alternatePort = [this] {
        entered = 1;
        prtState = PRT_ALTERNATE_PORT;
        fdWhile = forwardDelay();
        synced = 1;
        rrWhile = 0;
        reRoot = 0;
        sync = 0;
    };
    if (enter) blockPort();
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (prtState == PRT_BLOCK_PORT) {
            if (learning || forwarding) return;
        } else if (fdWhile != forwardDelay() || sync || reRoot || !synced) {
            // ALTERNATE_PORT again
        } else if (role == BackupPort && rbWhile != 2 * HelloTime()) {
            rbWhile = 2 * HelloTime();  // BACKUP_PORT
        } else if (proposed && !agree) {
            setSyncTree();  // ALTERNATE_PROPOSED
            proposed = 0;
        } else if ((proposed && agree) || (!agree && allSynced())) {
            proposed = 0;  // ALTERNATE_AGREED
            agree = 1;
            newInfo = 1;
        } else {
            return;
        }
        alternatePort();
    }
    ++RstMachineCounters.guardTrips;
}
