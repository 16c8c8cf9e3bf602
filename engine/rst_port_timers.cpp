// Port Timers: the machine that counts a port's timers down once a second.
#include "engine/rst_port.h"

// Port Timers (IEEE 802.1D-2004 17.22): on each tick, every timer of the port one second
// closer to zero, and txCount one lower.
void RstPort::PortTimers() {
    if (BEGIN && !portEnabled) {
        tick = 0;  // ONE_SECOND
        return;
    }
    // ONE_SECOND is the only resting state; TICK passes straight back to it.
    if (tick) {
        DecrementTimer(helloWhen);
        DecrementTimer(tcWhile);
        DecrementTimer(fdWhile);
        DecrementTimer(rcvdInfoWhile);
        DecrementTimer(rrWhile);
        DecrementTimer(rbWhile);
        DecrementTimer(mdelayWhile);
        DecrementTimer(edgeDelayWhile);
        txCount = txCount - 1 < 0 ? 0 : txCount - 1;
        tick = 0;  // ONE_SECOND
        entered = 1;
    }
}
