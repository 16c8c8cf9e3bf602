// Port Information and BPDU reception: storing a received BPDU, classifying it against
// the port's information, recording it, ageing it out, and taking the designated
// information when role selection asks for it.
#include <algorithm>

#include "engine/rst_bridge.h"
#include "engine/rst_port.h"

namespace {

bool IsRst(const Pdu& bpdu) {
    return bpdu.protocolVersion == Pdu::kVersionRst && bpdu.bpduType == Pdu::kTypeRst;
}

bool IsStpVersion(const Pdu& bpdu) {
    return bpdu.protocolVersion == 0 || bpdu.protocolVersion == 1;
}

// A configuration BPDU always counts as coming from a designated port.
bool ConveysDesignated(const Pdu& bpdu) {
    if (IsRst(bpdu)) return bpdu.Role() == Pdu::kRoleDesignated;
    return IsStpVersion(bpdu) && bpdu.bpduType == Pdu::kTypeConfig;
}
}  // namespace

void RstPort::StoreRcvdBpdu(Pdu* bpdu) {
    // Content only: the buffer's LAN id and sender are not used.
    rcvdBpduBuf.protocolId = bpdu->protocolId;
    rcvdBpduBuf.protocolVersion = bpdu->protocolVersion;
    rcvdBpduBuf.bpduType = bpdu->bpduType;
    rcvdBpduBuf.flags = bpdu->flags;
    rcvdBpduBuf.msgPriority = bpdu->msgPriority;
    rcvdBpduBuf.msgTimes = bpdu->msgTimes;
    rcvdBpduBuf.version1Length = bpdu->version1Length;
    rcvdBpduBuf.msgPriority.bridgePortId.priority = 0xFF;
    rcvdBpduBuf.msgPriority.bridgePortId.number = 0xFF;
    // An older-protocol bridge drops RST and TCN BPDUs, but keeps the last one seen.
    if (ForceProtocolVersion() < 2 && bpdu->bpduType >= Pdu::kTypeRst) return;
    rcvdBpdu = 1;
    PortInformation();
}

// 17.21.8
int32_t RstPort::rcvInfo() const {
    const Pdu& bpdu = rcvdBpduBuf;
    const RstPriVect& msgPriority = bpdu.msgPriority;
    const RstTimes& msgTimes = bpdu.msgTimes;
    const bool designated = ConveysDesignated(bpdu);
    if (designated && (msgPriority < portPriority ||
                       (msgPriority.designatedBridgeId == portPriority.designatedBridgeId &&
                        (!(msgPriority == portPriority) || !msgTimes.SameTimes(portTimes)))))
        return SuperiorDesignatedInfo;
    if (designated && msgPriority == portPriority && msgTimes.SameTimes(portTimes))
        return RepeatedDesignatedInfo;
    if (designated && msgPriority > portPriority) return InferiorDesignatedInfo;
    if (IsRst(bpdu) &&
        (bpdu.Role() == Pdu::kRoleRoot || bpdu.Role() == Pdu::kRoleAlternateOrBackup) &&
        msgPriority >= portPriority)
        return InferiorRootAlternateInfo;
    return OtherInfo;
}

// 17.21.1
bool RstPort::betterorsameInfo(int32_t newInfoIs) const {
    if (newInfoIs == Received) return infoIs == Received && rcvdBpduBuf.msgPriority <= portPriority;
    if (newInfoIs == Mine) return infoIs == Mine && designatedPriority <= portPriority;
    return false;
}

// 17.21.22
void RstPort::updtBPDUVersion() {
    const Pdu& bpdu = rcvdBpduBuf;
    if (IsRst(bpdu))
        rcvdRSTP = 1;
    else if (IsStpVersion(bpdu) &&
             (bpdu.bpduType == Pdu::kTypeConfig || bpdu.bpduType == Pdu::kTypeTcn))
        rcvdSTP = 1;
}

// 17.21.17, with one deliberate difference: the received flags are assigned, not only
// set, so a later BPDU without them clears an rcvdTc or rcvdTcAck not yet acted on.
void RstPort::setTcFlags() {
    const Pdu& bpdu = rcvdBpduBuf;
    if (bpdu.bpduType == Pdu::kTypeTcn) {
        rcvdTcn = 1;
        rcvdTc = 0;
        rcvdTcAck = 0;
    } else {
        rcvdTcn = 0;
        rcvdTc = (bpdu.flags & Pdu::kFlagTopologyChange) ? 1 : 0;
        rcvdTcAck = (bpdu.flags & Pdu::kFlagTopologyChangeAck) ? 1 : 0;
    }
}

// 17.21.11
void RstPort::recordProposal() {
    if (rcvdBpduBuf.Role() == Pdu::kRoleDesignated && (rcvdBpduBuf.flags & Pdu::kFlagProposal))
        proposed = 1;
}

// 17.21.12
void RstPort::recordPriority() { portPriority = rcvdBpduBuf.msgPriority; }

// 17.21.13
void RstPort::recordTimes() { portTimes = rcvdBpduBuf.msgTimes; }

// 17.21.10
void RstPort::recordDispute() {
    if (rcvdBpduBuf.flags & Pdu::kFlagLearning) {
        disputed = 1;
        agreed = 0;
    }
}

// 17.21.9
void RstPort::recordAgreement() {
    if (rstpVersion() && operPointToPointMAC && (rcvdBpduBuf.flags & Pdu::kFlagAgreement)) {
        agreed = 1;
        proposing = 0;
    } else {
        agreed = 0;
    }
}

// 17.21.23
void RstPort::updtRcvdInfoWhile() {
    const RstTimes& t = rcvdBpduBuf.msgTimes;
    const int64_t age = RstTimes::ToMs(t.MessageAge);
    const int64_t maxAge = RstTimes::ToMs(t.MaxAge);
    const int64_t hello = RstTimes::ToMs(t.HelloTime);
    const int64_t increment = RstTimes::MessageAgeIncrementMs(static_cast<uint32_t>(maxAge));
    const int64_t remaining = maxAge - (age + increment);
    if (remaining < 1)
        rcvdInfoWhile = 0;
    else
        rcvdInfoWhile = static_cast<int32_t>(std::min<int64_t>(3 * hello, remaining));
}

// DISABLED of Port Information (17.27).
void RstPort::InfoDisabled() {
    entered = 1;
    rcvdMsg = 0;
    agreed = 0;
    agree = 0;
    proposed = 0;
    proposing = 0;
    rcvdInfoWhile = 0;
    rcvdInfo = NoInfo;
    infoIs = Disabled;
    reselect = 1;
    bridge->task.Trigger();
    selected = 0;
}

// AGED.
void RstPort::InfoAged() {
    entered = 1;
    infoIs = Aged;
    reselect = 1;
    bridge->task.Trigger();
    selected = 0;
}

// UPDATE.
void RstPort::InfoUpdate() {
    entered = 1;
    proposed = 0;
    proposing = 0;
    agreed = agreed && betterorsameInfo(Mine);
    // Deliberately not synced && agreed: a port stays synced when its own information is as
    // good, even if the agreement has not come yet.
    synced = synced && betterorsameInfo(Mine);
    portPriority = designatedPriority;
    portTimes = designatedTimes;
    updtInfo = 0;
    infoIs = Mine;
    newInfo = 1;
}

// RECEIVE, and the state it passes through for the kind of information received, which goes
// on to CURRENT.
void RstPort::InfoReceive() {
    entered = 1;
    rcvdInfo = rcvInfo();
    switch (rcvdInfo) {
        case SuperiorDesignatedInfo:
            InfoSuperiorDesignated();
            return;
        case RepeatedDesignatedInfo:
            recordProposal();
            updtRcvdInfoWhile();
            setTcFlags();
            break;
        case InferiorDesignatedInfo:
            recordDispute();
            break;
        case InferiorRootAlternateInfo:
            recordAgreement();
            setTcFlags();
            break;
        default:  // OtherInfo
            break;
    }
    rcvdMsg = 0;
    TriggerAllPortTasks();
}

// SUPERIOR_DESIGNATED.
void RstPort::InfoSuperiorDesignated() {
    proposing = 0;
    agreed = 0;
    recordProposal();
    agree = agree && betterorsameInfo(Received);
    recordPriority();
    recordTimes();
    updtRcvdInfoWhile();
    setTcFlags();
    infoIs = Received;
    reselect = 1;
    bridge->task.Trigger();
    selected = 0;
    rcvdMsg = 0;
}

// Port Information (IEEE 802.1D-2004 17.27): DISABLED, AGED, UPDATE, CURRENT and RECEIVE
// with the passing states of the received kinds of information.
void RstPort::PortInformation() {
    enum State { DISABLED, AGED, CURRENT };
    State state;
    if (BEGIN || (!portEnabled && infoIs != Disabled)) {
        InfoDisabled();
        if (BEGIN) return;
        state = DISABLED;
    } else {
        state = infoIs == Disabled ? DISABLED : infoIs == Aged ? AGED : CURRENT;
    }
    for (int i = 0; i < kMaxMachineTransitions; ++i) {
        switch (state) {
            case DISABLED:
                if (rcvdMsg) {
                    InfoDisabled();
                } else if (portEnabled) {
                    InfoAged();
                    state = AGED;
                } else {
                    return;
                }
                break;
            case AGED:
                if (!(selected && updtInfo)) return;
                InfoUpdate();
                state = CURRENT;
                break;
            case CURRENT:
                if (selected && updtInfo) {
                    InfoUpdate();
                } else if (infoIs == Received && rcvdInfoWhile == 0 && !updtInfo && !rcvdMsg) {
                    InfoAged();
                    state = AGED;
                } else if (rcvdMsg && !updtInfo) {
                    InfoReceive();
                } else {
                    return;
                }
                break;
        }
    }
    ++RstMachineCounters.guardTrips;
}
