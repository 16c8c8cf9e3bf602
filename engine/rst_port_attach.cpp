// A port's attachment to a LAN: linking its node into the LAN ring and out of it, the hooks
// through which BPDUs are sent, queued and delivered (with a trace line while a results
// file is written), and the handling of a link change.
#include <ostream>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/rst_print.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

EngineWarningHook PointToPointWarningHook = nullptr;

namespace {

RstPort* PortOf(Node* node) { return static_cast<RstPort*>(node->owner); }

void WriteTraceLine(const RstPort& port, const Pdu& bpdu, bool received) {
    std::ostream* os = port.World()->trace;
    if (os == nullptr) return;
    *os << "   " << *port.World()->timers << "  ";
    PrintBpduListingLine(*os, port, bpdu, received);
}

// The link change of the node's port on lan (the LAN it is on, or has just left).
void UpdateLinkOnLan(Node* node, const SimLan* lan, bool up) {
    RstPort* port = PortOf(node);
    RstBridge* bridge = port->bridge;
    bridge->NoteOutsideChange();
    if (bridge->power != pow_ON) bridge->ResetPorts();
    if (lan != nullptr) {
        UpdateOperPointToPoint(*port, *lan);
        if (lan->attached >= 3 && lan->sharedHub == 0 && PointToPointWarningHook != nullptr)
            PointToPointWarningHook(kPointToPointWarning);
    }
    node->linkHook(node, up ? 1 : 0, 0);
}

const SimLan* LanOfHub(const Node* hub) {
    return hub != nullptr ? static_cast<const SimLan*>(hub->owner) : nullptr;
}

}  // namespace

void UpdateOperPointToPoint(RstPort& port, const SimLan& lan) {
    port.bridge->NoteOutsideChange();
    switch (port.AdminPointToPointMAC) {
        case Auto:
            port.operPointToPointMAC = (lan.attached <= 2 && lan.sharedHub == 0) ? 1 : 0;
            break;
        case ForceTrue:
            port.operPointToPointMAC = 1;
            break;
        case ForceFalse:
            port.operPointToPointMAC = 0;
            break;
        default:
            break;
    }
}

void AttachNodeToLan(Node* node, Node* hub, bool quiet) {
    node->JoinRing(hub);
    node->txHook = &SimLan::BroadcastPdu;
    if (!quiet) RstPort::UpdateLink(node, true);
}

void DetachNodeFromLan(Node* node, bool quiet) {
    if (node->hub == nullptr) return;
    const SimLan* left = LanOfHub(node->hub);
    node->LeaveRing();
    node->txHook = &Node::NoOpCallback;
    if (!quiet) UpdateLinkOnLan(node, left, false);
}

void RstPort::AttachToLan(SimLan* lan, bool quiet) {
    bridge->NoteOutsideChange();
    AttachNodeToLan(node, lan->hub, quiet);
    node->txHook = &RstPort::TransmitHook;
    node->rxHook = &RstPort::EnqueueBpdu;
}

void RstPort::UpdateLink(Node* node, bool up) { UpdateLinkOnLan(node, LanOfHub(node->hub), up); }

void RstPort::EnqueueBpdu(Node* node, Pdu* bpdu) {
    Pdu* copy = Pdu::Alloc();
    copy->CopyFrom(*bpdu);
    RstPort* port = PortOf(node);
    const bool wasEmpty = port->live->rxQueueNext->Empty();
    port->live->rxQueueNext->Append(copy);
    port->World()->NoteQueued(port, wasEmpty);
}

void RstPort::DeliverBpdu(Node* node, Pdu* bpdu) {
    RstPort* port = PortOf(node);
    WriteTraceLine(*port, *bpdu, true);
    port->ReceiveOwnedBpdu(bpdu);
}

void RstPort::TransmitHook(Node* node, Pdu* bpdu) {
    WriteTraceLine(*PortOf(node), *bpdu, false);
    SimLan::BroadcastPdu(node, bpdu);
}
