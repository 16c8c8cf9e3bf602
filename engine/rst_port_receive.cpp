// Port Receive: the machine that hands a received BPDU to Port Information.
#include "engine/rst_port.h"

// Port Receive (IEEE 802.1D-2004 17.23): DISCARD while the port is disabled, RECEIVE for
// each BPDU, which notes its version and clears operEdge.
void RstPort::PortReceive() {
    auto enterDiscard = [this] {
        entered = 1;
        prxState = PRX_DISCARD;
        rcvdMsg = 0;
        rcvdBpdu = 0;
        rcvdRSTP = 0;
        rcvdSTP = 0;
        edgeDelayWhile = MigrateTime();
    };
    auto enterReceive = [this] {
        entered = 1;
        prxState = PRX_RECEIVE;
        updtBPDUVersion();
        rcvdBpdu = 0;
        operEdge = 0;
        rcvdMsg = 1;
        edgeDelayWhile = MigrateTime();
    };
    if (BEGIN || (!portEnabled && (rcvdBpdu || edgeDelayWhile != MigrateTime())) ||
        (prxState != PRX_DISCARD && prxState != PRX_RECEIVE)) {
        enterDiscard();
        if (BEGIN) return;
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        if (prxState == PRX_DISCARD) {
            if (!(rcvdBpdu && portEnabled)) return;
        } else if (!(rcvdBpdu && portEnabled && !rcvdMsg)) {
            return;
        }
        enterReceive();
    }
    ++RstMachineCounters.guardTrips;
}
