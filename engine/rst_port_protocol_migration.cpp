// Port Protocol Migration: the machine that chooses between RST and configuration BPDUs.
#include "engine/rst_port.h"

// Port Protocol Migration (IEEE 802.1D-2004 17.24): CHECKING_RSTP, SELECTING_STP and
// SENSING, driven by the versions of the BPDUs received and mcheck.
void RstPort::PortProtocolMigration() {
    auto enterCheckingRstp = [this] {
        entered = 1;
        ppmState = PPM_CHECKING_RSTP;
        mcheck = 0;
        sendRSTP = rstpVersion() ? 1 : 0;
        mdelayWhile = MigrateTime();
    };
    auto enterSensing = [this] {
        entered = 1;
        ppmState = PPM_SENSING;
        rcvdRSTP = 0;
        rcvdSTP = 0;
    };
    auto enterSelectingStp = [this] {
        entered = 1;
        ppmState = PPM_SELECTING_STP;
        sendRSTP = 0;
        mdelayWhile = MigrateTime();
    };
    if (BEGIN || (ppmState != PPM_CHECKING_RSTP && ppmState != PPM_SELECTING_STP &&
                  ppmState != PPM_SENSING)) {
        enterCheckingRstp();
        if (BEGIN) return;
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        switch (ppmState) {
            case PPM_CHECKING_RSTP:
                if (mdelayWhile != 0) return;
                enterSensing();
                break;
            case PPM_SENSING:
                if (sendRSTP && rcvdSTP) {
                    enterSelectingStp();
                } else if (!portEnabled || mcheck || (!sendRSTP && rcvdRSTP && rstpVersion())) {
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
    ++RstMachineCounters.guardTrips;
}
