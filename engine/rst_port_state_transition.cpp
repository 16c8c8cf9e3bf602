// Port State Transition: the learn and forward requests of Port Role Transitions become
// the port's learning and forwarding states.
#include "engine/rst_port.h"

// Port State Transition (IEEE 802.1D-2004 17.30): DISCARDING, LEARNING and FORWARDING.
// No filtering database is simulated, so the enable and disable procedures do nothing.
void RstPort::PortStateTransition() {
    auto discarding = [this] {
        entered = 1;
        NoteStateChange(learning, 0);
        NoteStateChange(forwarding, 0);
        disableLearning();
        learning = 0;
        disableForwarding();
        forwarding = 0;
    };
    auto learningState = [this] {
        entered = 1;
        enableLearning();
        NoteStateChange(learning, 1);
        learning = 1;
    };
    auto forwardingState = [this] {
        entered = 1;
        enableForwarding();
        NoteStateChange(forwarding, 1);
        forwarding = 1;
    };
    if (BEGIN) {
        discarding();
        return;
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (forwarding) {  // FORWARDING
            if (forward) return;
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
    ++RstMachineCounters.guardTrips;
}
