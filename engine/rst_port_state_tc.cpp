// Port State Transition (learn/forward requests become the learning and forwarding
// states) and Topology Change (tcWhile, propagation to the other ports, acknowledgements).
// No filtering database is simulated: a flush is only counted.
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"

namespace {
// Bounds the passes of one evaluation, so a machine whose conditions keep firing returns instead
// of looping forever.
constexpr int kMaxTransitions = 32;
}  // namespace

// Each pass makes one transition. With learn and forward both set, a discarding port needs two:
// learning first, then forwarding. forward without learn leaves it discarding.
void RstPort::PortStateTransition() {
    auto discarding = [this] {
        // Called before the assignments below, while the fields still hold the old state.
        NoteStateChange(learning, 0);
        NoteStateChange(forwarding, 0);
        disableLearning();
        learning = 0;
        disableForwarding();
        forwarding = 0;
    };
    auto learningState = [this] {
        enableLearning();
        NoteStateChange(learning, 1);
        learning = 1;
    };
    auto forwardingState = [this] {
        enableForwarding();
        NoteStateChange(forwarding, 1);
        forwarding = 1;
    };
    if (BEGIN) {
        discarding();
        return;
    }
    for (int i = 0; i < kMaxTransitions; ++i) {
        if (forwarding) {  // FORWARDING
            if (forward) return;
            // Losing forward drops learning too. If learn is still set, the next pass enters
            // learning again.
            discarding();
        } else if (learning) {  // LEARNING
            if (!learn) {
                discarding();
            } else if (forward) {
                forwardingState();
            } else {
                return;
            }
        } else {  // DISCARDING
            if (!learn) return;
            learningState();
        }
    }
}

void RstPort::newTcWhile() {
    // A running timer is left alone, so repeated notices do not extend it.
    if (tcWhile != 0) return;
    if (sendRSTP) {
        // A HelloTime() of 2000 gives 3000.
        tcWhile = HelloTime() + 1000;
        newInfo = 1;
    } else {
        tcWhile = MaxAge() + FwdDelay();
    }
}

// Skips this port, so a change is not propagated back to where it was noticed.
void RstPort::setTcPropTree() {
    for (RstPort* p : bridge->Ports())
        if (p != this) p->tcProp = 1;
}

void RstPort::TopologyChange() {
    auto inactive = [this] {
        tcmState = TCM_INACTIVE;
        fdbFlush = 1;
        fdbFlush = 0;  // the flush completes at once
        tcWhile = 0;
        tcAck = 0;
    };
    auto learningState = [this] {
        tcmState = TCM_LEARNING;
        rcvdTcAck = 0;
        rcvdTcn = 0;
        rcvdTc = 0;
        tcProp = 0;
    };
    auto notifiedTc = [this] {
        rcvdTc = 0;
        rcvdTcn = 0;
        // txConfig sends tcAck as the acknowledgement flag, and PortTransmit then clears it.
        if (role == DesignatedPort) tcAck = 1;
        setTcPropTree();
    };
    if (BEGIN || (tcmState != TCM_INACTIVE && tcmState != TCM_LEARNING && tcmState != TCM_ACTIVE)) {
        inactive();
        if (BEGIN) return;
        ++fdbFlushes_NS;
    }
    for (int i = 0; i < kMaxTransitions; ++i) {
        if (tcmState == TCM_INACTIVE) {
            if (!(learn && !fdbFlush)) return;
            learningState();
        } else if (tcmState == TCM_LEARNING) {
            if (rcvdTc || rcvdTcn || rcvdTcAck || tcProp) {
                // Notices that arrive before the port is active are dropped here, not propagated.
                learningState();
            } else if ((role == RootPort || role == DesignatedPort) && forward && !operEdge) {
                newTcWhile();  // DETECTED
                setTcPropTree();
                tcmState = TCM_ACTIVE;
            } else {
                return;
            }
        } else {  // TCM_ACTIVE
            if ((role != RootPort && role != DesignatedPort) || operEdge) {
                learningState();
                // Skips the assignment at the loop's end, which would put the state back to
                // TCM_ACTIVE.
                continue;
            }
            if (rcvdTcn) {
                // Only a TCN starts this port's own tcWhile; a received TC is just passed on to
                // the other ports.
                newTcWhile();  // NOTIFIED_TCN
                notifiedTc();
            } else if (rcvdTc) {
                notifiedTc();  // NOTIFIED_TC
            } else if (tcProp && !operEdge) {
                // While tcWhile runs, txRstp and txConfig set the topology change flag.
                newTcWhile();  // PROPAGATING
                fdbFlush = 1;
                tcProp = 0;
                fdbFlush = 0;
                ++fdbFlushes_NS;
            } else if (rcvdTcAck) {
                // With tcWhile at zero, a root port no longer renews newInfo each Hello Time on
                // its account.
                tcWhile = 0;  // ACKNOWLEDGED
                rcvdTcAck = 0;
            } else {
                return;
            }
            tcmState = TCM_ACTIVE;
        }
    }
}
