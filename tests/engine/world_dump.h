// A text dump of a whole world, built from the classes' field lists, for comparing worlds
// in tests. References between objects of the world are written as names ("bridge 111 port
// 2 node", "timer 7"), so two worlds with the same graph give the same text, and a reference
// that leaves the world shows as "foreign". Hooks and callbacks are written as addresses.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"
#include "engine/task.h"

// Works in two passes over one world: the constructor maps the address of each known object to a
// name, then Text walks the rings again and writes the objects, looking up their pointers in that
// map. Naming has to be complete before any text is made, because objects refer forward to others
// that are written later. Plain values take a separate path that needs no map: FieldsOf recurses
// through the Fields visitors. The map holds bare addresses, so the world must not change between
// the passes; Of runs both in one call and returns only the string.
class WorldDump {
  public:
    // Every field of the world, one object per line.
    static std::string Of(SimWorld& world) { return WorldDump(world).Text(); }

    // The fields an object lists, as text.
    template <class T>
    static std::string FieldsOf(T& object) {
        std::ostringstream os;
        Value(os, object);
        return os.str();
    }

  private:
    explicit WorldDump(SimWorld& world) : world_(world) { NameObjects(); }

    template <class T>
    static void Value(std::ostream& os, T& member) {
        // Chosen at compile time: a type with a Fields visitor is opened in braces and each member
        // comes back through Value, so nested objects nest in the text, as in "{a=1 b={c=2 } }".
        if constexpr (requires { member.Fields([](const char*, auto&) {}); }) {
            os << '{';
            member.Fields([&os](const char* name, auto& m) {
                os << name << '=';
                Value(os, m);
                os << ' ';
            });
            os << '}';
        } else if constexpr (std::is_same_v<T, std::array<uint8_t, 6>>) {
            for (uint8_t c : member) os << static_cast<int>(c) << ',';
        } else {
            // Unary plus promotes small integers to int, so a uint8_t of 65 prints as "65" and not
            // as the character "A".
            os << +member;
        }
    }

    template <class F>
    static std::string Address(F function) {
        std::ostringstream os;
        // Without the cast a function pointer would convert to bool, and every non-null hook would
        // print as 1.
        os << reinterpret_cast<const void*>(function);
        return os.str();
    }

    std::string Name(const void* p) const {
        if (p == nullptr) return "none";
        auto it = names_.find(p);
        return it == names_.end() ? "foreign" : it->second;
    }

    void Add(const void* p, const std::string& name) {
        // emplace keeps the first name given to an address. An object is added before its embedded
        // parts, so a first member that shares its owner's address cannot take over the owner's
        // name.
        if (p != nullptr) names_.emplace(p, name);
    }

    void NamePort(RstPort* port, const std::string& prefix) {
        const std::string name = prefix + " port " + std::to_string(port->number);
        Add(port, name);
        Add(port->node, name + " node");
        // A port without live state has no tasks or queues to name; its own name and its node's
        // are already in the map.
        if (port->live == nullptr) return;
        Add(&port->live->machineTask, name + " machineTask");
        Add(&port->live->txTask, name + " txTask");
        Add(&port->live->rxQueue[0], name + " queue 0");
        Add(&port->live->rxQueue[1], name + " queue 1");
    }

    void NameObjects() {
        Add(&world_, "world");
        Add(world_.timers, "timers");
        Add(world_.lanRing, "lan ring");
        Add(world_.bridgeRing, "bridge ring");
        int k = 0;
        // Timers are numbered from 0 by ring position, so equal rings get equal names wherever the
        // timers were allocated.
        for (SysTimer* t = world_.timers->head->next; t != world_.timers->head; t = t->next)
            Add(t, "timer " + std::to_string(k++));
        Add(world_.timers->head, "timer head");
        for (SimLan* lan : world_.Lans()) {
            Add(lan, "lan " + std::to_string(lan->id));
            Add(lan->hub, "lan " + std::to_string(lan->id) + " hub");
        }
        for (RstBridge* b : world_.Bridges()) {
            std::ostringstream os;
            // The bridge number is in hex, so 273 reads "bridge 111"; port numbers go through
            // to_string and stay decimal.
            os << "bridge " << std::hex << b->number;
            Add(b, os.str());
            Add(&b->task, os.str() + " task");
            NamePort(b->sentinelPort, os.str());
            for (RstPort* p : b->Ports()) NamePort(p, os.str());
        }
    }

    // The type is written ::Task because inside this class the plain name means this method;
    // ::Node is qualified for the same reason.
    std::string Task(::Task& task) const {
        return FieldsOf(task) + " wt=" + Name(task.windowTimer) + " rt=" + Name(task.runTimer) +
               " cb=" + Address(task.callback) + " owner=" + Name(task.owner);
    }

    std::string Node(::Node* node) const {
        if (node == nullptr) return "none";
        return FieldsOf(*node) + " owner=" + Name(node->owner) + " next=" + Name(node->next) +
               " hub=" + Name(node->hub) + " rx=" + Address(node->rxHook) +
               " tx=" + Address(node->txHook) + " link=" + Address(node->linkHook);
    }

    std::string Records(const PduList& list) const {
        std::ostringstream os;
        // The count comes first, so an empty list still shows as "0:".
        os << list.Count() << ':';
        for (Pdu* r : list) os << ' ' << FieldsOf(*r) << " sender=" << Name(r->sender);
        return os.str();
    }

    void Port(std::ostream& os, const RstBridge& b, RstPort* p) const {
        // For display only its presence is written, as an address would differ between otherwise
        // equal worlds.
        os << "  " << Name(p) << ' ' << FieldsOf(*p) << "\n    bridge=" << Name(p->bridge)
           << " next=" << Name(p->next) << " display=" << (p->display ? "set" : "none")
           << "\n    rcvdBpduBuf=" << FieldsOf(p->rcvdBpduBuf)
           << " sender=" << Name(p->rcvdBpduBuf.sender);
        if (RstPortLive* live = p->live.get()) {
            // The current and next queues are written by name, which shows which of the two queues
            // holds each role.
            os << "\n    current=" << Name(live->rxQueueCurrent)
               << " next=" << Name(live->rxQueueNext)
               << "\n    queue0=" << Records(live->rxQueue[0])
               << "\n    queue1=" << Records(live->rxQueue[1])
               << "\n    machineTask=" << Task(live->machineTask)
               << "\n    txTask=" << Task(live->txTask);
        } else {
            os << "\n    no queues or tasks";
        }
        os << "\n    tx=" << Records(b.SentRecords(*p))
           << "\n    rx=" << Records(b.ReceivedRecords(*p)) << "\n    node=" << Node(p->node)
           << '\n';
    }

    std::string Text() {
        std::ostringstream os;
        os << "world " << FieldsOf(world_) << " clock=" << world_.Clock()
           << " next=" << Name(world_.next) << " prev=" << Name(world_.prev)
           << " timers.owner=" << Name(world_.timers->owner)
           << " cursor=" << Name(world_.timers->cursor) << '\n';
        for (SysTimer* t = world_.timers->head->next; t != world_.timers->head; t = t->next)
            os << Name(t) << ' ' << FieldsOf(*t) << " server=" << Name(t->server)
               << " cb=" << Address(t->callback) << " user=" << Name(t->userData) << '\n';
        os << "lan ring " << FieldsOf(*world_.lanRing) << '\n';
        for (SimLan* lan : world_.Lans()) {
            os << Name(lan) << ' ' << FieldsOf(*lan) << " next=" << Name(lan->next) << " segments=";
            for (SimSeg* seg : lan->segments) os << static_cast<const void*>(seg) << ',';
            os << "\n  hub=" << Node(lan->hub) << "\n  ring=";
            // A LAN without a hub gets an empty ring. Otherwise the walk starts after the hub and
            // ends on coming back to it, so the nodes must form a closed ring.
            if (lan->hub)
                for (::Node* n = lan->hub->next; n != lan->hub; n = n->next) os << Name(n) << ", ";
            os << '\n';
        }
        os << "bridge ring " << FieldsOf(*world_.bridgeRing) << " last=" << Name(world_.lastBridge)
           << '\n';
        for (RstBridge* b : world_.Bridges()) {
            os << Name(b) << ' ' << FieldsOf(*b) << " world=" << Name(b->world)
               << " next=" << Name(b->next) << " root=" << Name(b->rootPort)
               << " tickTimer=" << Name(b->tickTimer)
               << " tickUser=" << (b->tickTimer ? Name(b->tickTimer->userData) : "none")
               << " display=" << (b->display ? "set" : "none") << "\n  task=" << Task(b->task)
               << '\n';
            Port(os, *b, b->sentinelPort);
            for (RstPort* p : b->Ports()) Port(os, *b, p);
        }
        return os.str();
    }

    SimWorld& world_;
    std::map<const void*, std::string> names_;
};
