// Port Transmit: decides when a port sends an RST, configuration or TCN BPDU, limits the
// rate with txCount against TxHoldCount and repeats a designated port's information every
// Hello Time; and the three procedures that fill a BPDU record.
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"

namespace {

// The fifth vector component that a sender writes into its own record.
constexpr uint8_t kSentBridgePort = 0xA5;

uint8_t RoleBits(int32_t role) {
    switch (role) {
        case RootPort:
            return Pdu::kRoleRoot;
        case DesignatedPort:
            return Pdu::kRoleDesignated;
        case AlternatePort:
        case BackupPort:
            return Pdu::kRoleAlternateOrBackup;
        default:
            return Pdu::kRoleUnknown;
    }
}

// The four components a BPDU carries, plus the sender's marker in the fifth.
void SetMessagePriority(Pdu* record, const RstPriVect& from) {
    record->msgPriority.rootId = from.rootId;
    record->msgPriority.rootPathCost = from.rootPathCost;
    record->msgPriority.designatedBridgeId = from.designatedBridgeId;
    record->msgPriority.designatedPortId = from.designatedPortId;
    record->msgPriority.bridgePortId.priority = kSentBridgePort;
    record->msgPriority.bridgePortId.number = kSentBridgePort;
}
}  // namespace

// 17.21.20; the times are those of portTimes, as for a configuration BPDU.
void RstPort::txRstp(Pdu* record) const {
    record->protocolId = 0;
    record->protocolVersion = Pdu::kVersionRst;
    record->bpduType = Pdu::kTypeRst;
    record->flags = 0;
    record->SetRole(RoleBits(role));
    uint8_t flags = record->flags;
    if (tcWhile != 0) flags |= Pdu::kFlagTopologyChange;
    if (proposing) flags |= Pdu::kFlagProposal;
    if (learning) flags |= Pdu::kFlagLearning;
    if (forwarding) flags |= Pdu::kFlagForwarding;
    if (agree) flags |= Pdu::kFlagAgreement;
    record->flags = flags;
    SetMessagePriority(record, designatedPriority);
    record->msgTimes = portTimes;
    record->version1Length = 0;
}

// 17.21.19; the message priority is portPriority, the times portTimes.
void RstPort::txConfig(Pdu* record) const {
    record->protocolId = 0;
    record->protocolVersion = Pdu::kVersionStp;
    record->bpduType = Pdu::kTypeConfig;
    uint8_t flags = 0;
    if (tcWhile != 0) flags |= Pdu::kFlagTopologyChange;
    if (tcAck) flags |= Pdu::kFlagTopologyChangeAck;
    record->flags = flags;
    SetMessagePriority(record, portPriority);
    record->msgTimes = portTimes;
}

// 17.21.21
void RstPort::txTcn(Pdu* record) const {
    record->protocolId = 0;
    record->protocolVersion = Pdu::kVersionStp;
    record->bpduType = Pdu::kTypeTcn;
}

// Port Transmit (IEEE 802.1D-2004 17.26): TRANSMIT_INIT, IDLE, TRANSMIT_PERIODIC and the
// three sending states; at most one BPDU per evaluation.
bool RstPort::PortTransmit(Pdu* record) {
    if (!BEGIN && (!selected || updtInfo)) return false;
    bool sent = false;
    if (BEGIN) {
        newInfo = 1;  // TRANSMIT_INIT
        txCount = 0;
        helloWhen = HelloTime();  // IDLE
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        // IDLE's tests.
        txPending = 0;
        if (helloWhen == 0) {
            // TRANSMIT_PERIODIC
            if (newInfo || role == DesignatedPort || (role == RootPort && tcWhile != 0))
                newInfo = 1;
        } else {
            txPending = CanTransmitRstp();
            if (txPending && record) {
                newInfo = 0;  // TRANSMIT_RSTP
                txRstp(record);
                ++txCount;
                tcAck = 0;
                sent = true;
            } else {
                txPending = txPending || CanTransmitTcn();
                if (txPending && record) {
                    newInfo = 0;  // TRANSMIT_TCN
                    txTcn(record);
                    ++txCount;
                    sent = true;
                } else {
                    txPending = txPending || CanTransmitConfig();
                    if (txPending && record) {
                        newInfo = 0;  // TRANSMIT_CONFIG
                        txConfig(record);
                        ++txCount;
                        tcAck = 0;
                        sent = true;
                    } else {
                        return sent;  // rests in IDLE
                    }
                }
            }
        }
        helloWhen = HelloTime();     // back to IDLE
        if (sent) record = nullptr;  // at most one BPDU per evaluation
    }
    ++RstMachineCounters.guardTrips;
    return sent;
}
