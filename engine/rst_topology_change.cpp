// Topology Change: tcWhile, the propagation of a change to the bridge's other ports and
// its acknowledgement. No filtering database is simulated: a flush is only counted.
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"

// 17.21.7
void RstPort::newTcWhile() {
    if (tcWhile != 0) return;
    if (sendRSTP) {
        tcWhile = HelloTime() + 1000;
        newInfo = 1;
    } else {
        tcWhile = MaxAge() + FwdDelay();
    }
}

// 17.21.18
void RstPort::setTcPropTree() {
    ++bridge->sharedWrites;
    for (RstPort* p : bridge->LivePorts())
        if (p != this) p->tcProp = 1;
}

// Topology Change (IEEE 802.1D-2004 17.31): INACTIVE, LEARNING and ACTIVE with its
// passing states DETECTED, NOTIFIED_TCN, NOTIFIED_TC, PROPAGATING and ACKNOWLEDGED.
void RstPort::TopologyChange() {
    auto inactive = [this] {
        entered = 1;
        tcmState = TCM_INACTIVE;
        fdbFlush = 1;
        fdbFlush = 0;  // the flush completes at once
        tcWhile = 0;
        tcAck = 0;
    };
    auto learningState = [this] {
        entered = 1;
        tcmState = TCM_LEARNING;
        rcvdTcAck = 0;
        rcvdTcn = 0;
        rcvdTc = 0;
        tcProp = 0;
    };
    auto notifiedTc = [this] {
        entered = 1;
        rcvdTc = 0;
        rcvdTcn = 0;
        if (role == DesignatedPort) tcAck = 1;
        setTcPropTree();
    };
    if (BEGIN || (tcmState != TCM_INACTIVE && tcmState != TCM_LEARNING && tcmState != TCM_ACTIVE)) {
        inactive();
        if (BEGIN) return;
        ++fdbFlushes_NS;
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (tcmState == TCM_INACTIVE) {
            if (!(learn && !fdbFlush)) return;
            learningState();
        } else if (tcmState == TCM_LEARNING) {
            if (rcvdTc || rcvdTcn || rcvdTcAck || tcProp) {
                learningState();
            } else if ((role == RootPort || role == DesignatedPort) && forward && !operEdge) {
                newTcWhile();  // DETECTED
                setTcPropTree();
                tcmState = TCM_ACTIVE;
                entered = 1;
            } else {
                return;
            }
        } else {  // TCM_ACTIVE
            if ((role != RootPort && role != DesignatedPort) || operEdge) {
                learningState();
                continue;
            }
            if (rcvdTcn) {
                newTcWhile();  // NOTIFIED_TCN
                notifiedTc();
            } else if (rcvdTc) {
                notifiedTc();  // NOTIFIED_TC
            } else if (tcProp && !operEdge) {
                newTcWhile();  // PROPAGATING
                fdbFlush = 1;
                tcProp = 0;
                fdbFlush = 0;
                ++fdbFlushes_NS;
            } else if (rcvdTcAck) {
                tcWhile = 0;  // ACKNOWLEDGED
                rcvdTcAck = 0;
            } else {
                return;
            }
            tcmState = TCM_ACTIVE;
            entered = 1;
        }
    }
    ++RstMachineCounters.guardTrips;
}
