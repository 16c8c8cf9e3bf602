// Port Role Selection (IEEE 802.1D-2004 17.28): the bridge-wide machine that computes the
// root port, the priority vectors and the role of every port of a bridge.
#include <cstring>

#include "engine/rst_bridge.h"
#include "engine/rst_ids.h"
#include "engine/rst_port.h"
#include "engine/sim_world.h"

// 17.28 ROLE_SELECTION, entered when some port has reselect set: clearReselectTree,
// updtRolesTree, setSelectedTree. The walk that looks for reselect clears it as it goes.
void RstBridge::PortRoleSelection() {
    bool reselect = false;
    for (RstPort* p : LivePorts()) {
        reselect = reselect || p->reselect;
        p->reselect = 0;
    }
    if (!reselect) return;
    ++sharedWrites;  // selection writes into every port
    updtRolesTree();
    for (RstPort* p : LivePorts()) p->selected = 1;
}

RstPriVect RootPathPriority(const RstPort& port) {
    RstPriVect v = port.portPriority;
    // Path costs add modulo 2^32.
    v.rootPathCost += static_cast<uint32_t>(port.PortPathCost);
    v.bridgePortId = port.portId;
    return v;
}

RstPriVect DesignatedPriority(const RstPort& port) {
    const RstBridge* bridge = port.bridge;
    const RstPort* sentinel = bridge->sentinelPort;
    const RstPort* root = bridge->rootPort;
    RstPriVect v;
    if (root == nullptr || root == sentinel) {
        v = sentinel->portPriority;
    } else {
        v.rootId = root->portPriority.rootId;
        v.rootPathCost =
            root->portPriority.rootPathCost + static_cast<uint32_t>(root->PortPathCost);
        v.designatedBridgeId = sentinel->portPriority.designatedBridgeId;
    }
    v.designatedPortId = port.portId;
    v.bridgePortId = port.portId;
    return v;
}

// 17.21.25: the root path, root port and designated vectors, then each port's role.
void RstBridge::updtRolesTree() {
    RstPort* const S = sentinelPort;
    const RstBridgeId& ownId = S->portPriority.designatedBridgeId;
    rootPort = S;
    RstPriVect bridgeVector;
    bridgeVector.SetBridgeVector(number);
    if (std::memcmp(&S->rootPriority, &bridgeVector, sizeof(RstPriVect)) != 0) {
        S->rootPriority = bridgeVector;
        sentinelChangedSinceStep = 1;
    }
    for (RstPort* p : LivePorts()) {
        if (p->infoIs != Received) continue;
        p->updtInfo = 0;
        if (p->portPriority.designatedBridgeId == ownId) {
            p->selectedRole = BackupPort;
        } else {
            p->selectedRole = AlternatePort;
            p->rootPriority = RootPathPriority(*p);
            if (p->rootPriority < rootPort->rootPriority) rootPort = p;  // ties keep the first
        }
    }
    if (rootPort != S) rootPort->selectedRole = RootPort;
    RstTimes rootTimes = rootPort->portTimes;
    if (rootPort != S) rootTimes.IncrementMessageAge();
    for (RstPort* p : LivePorts()) {
        p->designatedPriority = DesignatedPriority(*p);
        p->designatedTimes = rootTimes;
        if (p->infoIs == Disabled) {
            p->selectedRole = DisabledPort;
            p->updtInfo = 0;
        } else if (p->infoIs == Aged ||
                   (p->infoIs == Mine && (!(p->designatedPriority == p->portPriority) ||
                                          !p->designatedTimes.SameTimes(p->portTimes))) ||
                   (p->infoIs == Received && p->designatedPriority < p->portPriority)) {
            p->selectedRole = DesignatedPort;
            p->updtInfo = 1;
        }
        if (p->selectedRole != p->lastSelectedRole) {
            if (power == pow_ON) world->roleChanged = 1;
            p->lastSelectedRole = p->selectedRole;
        }
    }
}
