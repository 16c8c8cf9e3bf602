// A simulated LAN: a broadcast ring of attachment nodes headed by the LAN's own hub node.
// A BPDU sent by one node is handed to every other node of the ring, in ring order (the
// order of attachment), synchronously; each receiver queues its own copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/class_pool.h"

class SimLan;
class SimScenario;
class SimWorld;
struct Pdu;
struct SimSegDisplay;

// A growable array of pointers that owns nothing, in the shape of the class library's typed
// pointer arrays.
template <class T>
class EnginePtrArray {
  public:
    int32_t GetSize() const { return static_cast<int32_t>(items_.size()); }
    void SetSize(int32_t size) { items_.resize(size > 0 ? static_cast<size_t>(size) : 0); }
    // The grow step is only a capacity hint.
    void SetGrowBy(int32_t step) {
        if (step > 0) items_.reserve(items_.size() + static_cast<size_t>(step));
    }
    int32_t Add(T* item) {
        items_.push_back(item);
        return GetSize() - 1;
    }
    // Element i, or none when i is outside the array.
    T* GetAt(int32_t i) const {
        return i >= 0 && i < GetSize() ? items_[static_cast<size_t>(i)] : nullptr;
    }
    // Sets element i, growing the array when needed; a negative i is ignored.
    void SetAtGrow(int32_t i, T* item) {
        if (i < 0) return;
        if (i >= GetSize()) SetSize(i + 1);
        items_[static_cast<size_t>(i)] = item;
    }
    void RemoveAll() { items_.clear(); }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

  private:
    std::vector<T*> items_;
};

// One drawn LAN-segment connector. Kept on the ordinary heap, in the scenario's segment ring.
struct SimSeg {
    SimSeg* next = nullptr;
    SimScenario* owner = nullptr;
    std::string name;  // the segment shape's name
    // Shape and cell bindings of the segment (line weight, pattern, colour); filled by the
    // drawing reader, empty in the ring's head record.
    std::shared_ptr<SimSegDisplay> display;
    // Texts last written by the display, in this order: line pattern, colour, weight, text.
    std::string shownPattern;
    std::string shownColor;
    std::string shownWeight;
    std::string shownText;
};

using CSimSegPtrArray = EnginePtrArray<SimSeg>;
// Element n is the LAN numbered n; element 0 stays empty.
using CSimLanPtrArray = EnginePtrArray<SimLan>;

// The attachment point of a port (owner a RstPort) or the hub of a LAN (owner the SimLan).
class Node {
  public:
    using PduHook = void (*)(Node* node, Pdu* bpdu);
    using LinkHook = void (*)(Node* node, int up, int unused);

    // Alone, as Init(nullptr) leaves it (the members' initial values are Init's).
    Node() = default;
    // Takes the node off its LAN ring if it is still on one.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // Alone (next = itself), no hub, hooks that do nothing, link down.
    void Init(void* nodeOwner);
    // If the link is up, hands the record to the tx hook and returns true; else false.
    bool Send(Pdu* bpdu);
    // Links this node in at the tail of hub's ring (just before the hub) and sets its hub;
    // constant time.
    void JoinRing(Node* hubNode);
    // Unlinks this node from its ring: next = itself, hub none. Alone already: nothing.
    void LeaveRing();

    static void NoOpCallback(Node* node, Pdu* bpdu);
    static void NoLinkAction(Node* node, int up, int unused);

    template <class V>
    void Fields(V&& v) {
        v("linkUp", linkUp);
    }

    void* owner = nullptr;  // RstPort* for a port's node, SimLan* for a hub
    Node* next = this;
    Node* hub = nullptr;
    Node* tail = this;  // a hub's: the last node of its ring, so that joining walks nothing
    PduHook rxHook = &Node::NoOpCallback;
    PduHook txHook = &Node::NoOpCallback;
    LinkHook linkHook = &Node::NoLinkAction;
    uint8_t linkUp = 0;
};

// Inline: every port and every LAN has a node, and a copy of a world makes them all again.
inline ClassPool& Node::Pool() {
    static ClassPool pool("Node", sizeof(Node));
    return pool;
}
inline void* Node::operator new(size_t size) { return Pool().Alloc(size); }
inline void Node::operator delete(void* block) { Pool().Free(block); }

class SimLan {
  public:
    // For a copy that fills the LAN in itself: id 0, no hub, alone.
    SimLan() = default;
    // The sentinel of a world's LAN ring: id 0, no hub, alone.
    explicit SimLan(SimWorld* world);
    // A LAN with a new hub node, appended at the tail of the world's LAN ring.
    SimLan(SimWorld* world, int32_t id);
    // Deletes the hub; nodes still attached are taken off the ring first.
    ~SimLan();
    SimLan(const SimLan&) = delete;
    SimLan& operator=(const SimLan&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // Hands the record to every node of the sender's LAN except the sender, in ring order,
    // after writing the LAN id and the sender into it. The record stays the sender's.
    static void BroadcastPdu(Node* sender, Pdu* bpdu);
    // Nodes on the ring other than the hub.
    int32_t NodeCount() const;

    template <class V>
    void Fields(V&& v) {
        v("id", id);
        v("attached", attached);
        v("powered", powered);
        v("endStation", endStation);
        v("sharedHub", sharedHub);
    }

    int32_t id = 0;
    Node* hub = nullptr;       // owned; none for the sentinel
    SimLan* next = this;       // world's LAN ring
    int32_t attached = 0;      // ports attached when the drawing was read
    int32_t powered = 0;       // of those, ports whose bridge is ON
    int32_t endStation = 0;    // nonzero: an end station is glued to a segment
    int32_t sharedHub = 0;     // nonzero: a "Hub" (not a "Hublet") joins the segments
    CSimSegPtrArray segments;  // segment records drawing this LAN; not owned
};
