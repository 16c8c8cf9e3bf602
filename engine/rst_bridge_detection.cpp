// Bridge Detection: the machine that decides whether a port is an edge port.
#include "engine/rst_port.h"

// Bridge Detection (IEEE 802.1D-2004 17.25): EDGE or NOT_EDGE from AdminEdge, AutoEdge,
// the port's link and the edge delay.
void RstPort::BridgeDetection() {
    if (BEGIN) {
        operEdge = AdminEdge ? 1 : 0;  // EDGE or NOT_EDGE
        return;
    }
    if (operEdge > 1) {
        operEdge = 1;
        entered = 1;
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (operEdge) {
            if (!(!portEnabled && !AdminEdge)) return;
            operEdge = 0;  // NOT_EDGE
            entered = 1;
        } else {
            if (!((!portEnabled && AdminEdge) ||
                  (edgeDelayWhile == 0 && AutoEdge && sendRSTP && proposing)))
                return;
            operEdge = 1;  // EDGE
            entered = 1;
        }
    }
    ++RstMachineCounters.guardTrips;
}
