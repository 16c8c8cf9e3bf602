/*
 * Nodes form a circular, one-way list closed by the LAN's hub, whose tail makes joining cheap
 * while leaving walks the ring. Send passes a record to the node's txHook; BroadcastPdu runs the
 * other nodes' rxHooks before returning. Init resets links without unlinking, so it belongs before
 * JoinRing.
 */
#include "engine/sim_lan.h"

#include "engine/ring.h"

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/sim_world.h"

// --- Node ---

Node::~Node() { LeaveRing(); }

void Node::Init(void* nodeOwner) {
    owner = nodeOwner;
    next = this;
    hub = nullptr;
    tail = this;
    rxHook = &Node::NoOpCallback;
    txHook = &Node::NoOpCallback;
    linkHook = &Node::NoLinkAction;
    linkUp = 0;
}

bool Node::Send(Pdu* bpdu) {
    if (linkUp != 1) return false;
    txHook(this, bpdu);
    return true;
}

void Node::JoinRing(Node* hubNode) {
    LeaveRing();
    hubNode->tail->next = this;
    next = hubNode;
    hub = hubNode;
    hubNode->tail = this;
}

void Node::LeaveRing() {
    if (next == this) {
        hub = nullptr;
        return;
    }
    // With no back links, the predecessor is found by going round the ring.
    Node* before = next;
    while (before->next != this) before = before->next;
    before->next = next;
    // If B leaves hub, A, B, tail falls back to A; otherwise the next JoinRing would append behind
    // a detached node.
    if (hub != nullptr && hub->tail == this) hub->tail = before;
    next = this;
    hub = nullptr;
}

void Node::NoOpCallback(Node*, Pdu*) {}
void Node::NoLinkAction(Node*, int, int) {}

// --- SimLan ---

ClassPool& SimLan::Pool() {
    static ClassPool pool("SimLan", sizeof(SimLan));
    return pool;
}
void* SimLan::operator new(size_t size) { return Pool().Alloc(size); }
void SimLan::operator delete(void* block) { Pool().Free(block); }

SimLan::SimLan(SimWorld*) {}

SimLan::SimLan(SimWorld* world, int32_t lanId) : id(lanId) {
    hub = new Node();
    hub->Init(this);
    if (world != nullptr) world->AddLan(this);
}

SimLan::~SimLan() {
    if (hub == nullptr) return;
    // Nodes still attached would otherwise point to a hub that is gone.
    while (hub->next != hub) hub->next->LeaveRing();
    delete hub;
}

void SimLan::BroadcastPdu(Node* sender, Pdu* bpdu) {
    Node* hubNode = sender->hub;
    if (hubNode == nullptr) return;  // not on a LAN: nobody to hand it to
    bpdu->lanId = static_cast<SimLan*>(hubNode->owner)->id;
    bpdu->sender = sender;
    // A hook must not unlink its own node: next is read afterwards and would lead back to that
    // node forever.
    for (Node* node = hubNode->next; node != hubNode; node = node->next) {
        if (node != sender) node->rxHook(node, bpdu);
    }
}

int32_t SimLan::NodeCount() const { return RingCount(hub); }
