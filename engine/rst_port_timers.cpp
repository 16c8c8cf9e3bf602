// Port Timers, Port Receive, Bridge Detection and Port Protocol Migration: the four small
// machines that the driver runs around the larger ones.
#include "engine/rst_port.h"

namespace {
// Upper bound on the transitions of one evaluation; every machine here settles in a few.
constexpr int kMaxTransitions = 16;
}  // namespace

void DecrementTimer(int32_t& timer) {
    if (timer != 0) {
        timer -= 1000;
        if (timer < 0) timer = 0;
    }
}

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
    }
}

void RstPort::PortReceive() {
    auto enterDiscard = [this] {
        prxState = PRX_DISCARD;
        rcvdMsg = 0;
        rcvdBpdu = 0;
        rcvdRSTP = 0;
        rcvdSTP = 0;
        edgeDelayWhile = MigrateTime();
    };
    auto enterReceive = [this] {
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
    for (int i = 0; i < kMaxTransitions; ++i) {
        if (prxState == PRX_DISCARD) {
            if (!(rcvdBpdu && portEnabled)) return;
        } else if (!(rcvdBpdu && portEnabled && !rcvdMsg)) {
            return;
        }
        enterReceive();
    }
}

void RstPort::BridgeDetection() {
    if (BEGIN) {
        operEdge = AdminEdge ? 1 : 0;  // EDGE or NOT_EDGE
        return;
    }
    if (operEdge > 1) operEdge = 1;
    for (int i = 0; i < kMaxTransitions; ++i) {
        if (operEdge) {
            if (!(!portEnabled && !AdminEdge)) return;
            operEdge = 0;  // NOT_EDGE
        } else {
            if (!((!portEnabled && AdminEdge) ||
                  (edgeDelayWhile == 0 && AutoEdge && sendRSTP && proposing)))
                return;
            operEdge = 1;  // EDGE
        }
    }
}

void RstPort::PortProtocolMigration() {
    auto enterCheckingRstp = [this] {
        ppmState = PPM_CHECKING_RSTP;
        mcheck = 0;
        sendRSTP = rstpVersion() ? 1 : 0;
        mdelayWhile = MigrateTime();
    };
    auto enterSensing = [this] {
        ppmState = PPM_SENSING;
        rcvdRSTP = 0;
        rcvdSTP = 0;
    };
    auto enterSelectingStp = [this] {
        ppmState = PPM_SELECTING_STP;
        sendRSTP = 0;
        mdelayWhile = MigrateTime();
    };
    if (BEGIN || (ppmState != PPM_CHECKING_RSTP && ppmState != PPM_SELECTING_STP &&
                  ppmState != PPM_SENSING)) {
        enterCheckingRstp();
        if (BEGIN) return;
    }
    for (int i = 0; i < kMaxTransitions; ++i) {
        switch (ppmState) {
            case PPM_CHECKING_RSTP:
                if (mdelayWhile != 0) return;
                enterSensing();
                break;
            case PPM_SENSING:
                if (sendRSTP && rcvdSTP) {
                    enterSelectingStp();
                } else if (!portEnabled || mcheck || (rstpVersion() && !sendRSTP && rcvdRSTP)) {
                    enterCheckingRstp();
                } else {
                    return;
                }
                break;
            default:  // PPM_SELECTING_STP
                if (!(mdelayWhile == 0 || !portEnabled || mcheck)) return;
                enterSensing();
                break;
        }
    }
}
