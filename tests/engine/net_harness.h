// A small harness that builds bridged networks in code (bridges, LANs, ports), starts them
// as a scenario build does and runs the world's per-tick function; plus an oracle that
// checks a converged network against a spanning tree computed independently.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <queue>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

struct NetSettings {
    int32_t txHoldCount = 6;
    int32_t maxAge = 20000;
    int32_t helloTime = 2000;
    int32_t fwdDelay = 15000;
};

struct NetPortOptions {
    int32_t pathCost = -1;  // -1: the default path cost
    uint8_t priority = RstPortId::kDefaultPriority;
    int autoEdge = 0;
    int adminEdge = 0;
    int adminPointToPointMAC = Auto;
    int32_t number = 0;  // port number and connection point; 0: the bridge's next number
};

class NetHarness {
  public:
    // A world of its own, deleted with the harness.
    explicit NetHarness(SimScenario* owner = nullptr) : world(new SimWorld(owner)) {}
    // Builds into a world that someone else owns (a scenario's live world, say).
    explicit NetHarness(SimWorld* into) : world(into), ownsWorld(false) {}
    ~NetHarness() {
        if (ownsWorld) delete world;
    }
    NetHarness(const NetHarness&) = delete;
    NetHarness& operator=(const NetHarness&) = delete;

    RstBridge* AddBridge(uint32_t number, int32_t forceVersion = 2, NetSettings s = {}) {
        RstBridge* b =
            new RstBridge(world, number, s.txHoldCount, s.maxAge, s.helloTime, s.fwdDelay);
        b->ForceProtocolVersion = forceVersion;
        return b;
    }

    SimLan* AddLan(bool sharedHub = false) {
        SimLan* lan = new SimLan(world, nextLanId++);
        lan->sharedHub = sharedHub ? 1 : 0;
        return lan;
    }

    using PortOptions = NetPortOptions;

    // A port with the next free number of the bridge (or o.number), attached quietly to
    // lan, as the drawing reader does; the LAN's attached count is kept up to date (its
    // powered count is taken when the network starts).
    RstPort* AddPort(RstBridge* b, SimLan* lan, PortOptions o) {
        ++b->portCount;
        const int number = o.number > 0 ? o.number : b->portCount;
        RstPort* p = portsNotStarted
                         ? new RstPort(b, number, o.autoEdge, o.adminEdge, o.adminPointToPointMAC,
                                       RstPort::NotStarted{})
                         : new RstPort(b, number, nullptr, o.autoEdge, o.adminEdge,
                                       o.adminPointToPointMAC);
        if (o.pathCost >= 0) p->PortPathCost = o.pathCost;
        p->portId.priority = o.priority;
        p->connectionIndex = number;
        if (lan != nullptr) {
            p->AttachToLan(lan, true);
            p->lanId = lan->id;
            ++lan->attached;
        }
        return p;
    }
    RstPort* AddPort(RstBridge* b, SimLan* lan) { return AddPort(b, lan, PortOptions{}); }

    // A point-to-point LAN between a and b; returns a's port (b's is the LAN's second node).
    SimLan* Link(RstBridge* a, RstBridge* b, PortOptions oa = {}, PortOptions ob = {}) {
        SimLan* lan = AddLan();
        AddPort(a, lan, oa);
        AddPort(b, lan, ob);
        return lan;
    }

    // Starts the bridges and sets the link states as a scenario build does: the start rule
    // on the world as built, then the live rule (a port is up when its bridge is ON and its
    // LAN has more than one powered port, an end station or a shared hub).
    void Start() {
        CountPoweredPorts();
        world->StartBridges();
        world->InitLinkStates();
        UpdatePortLinks();
    }

    // Powers bridges on during a run and brings the links in line with the live rule, as
    // the re-reading of a drawing after change-list lines does: the powered count of every
    // LAN is recounted, then every port of every bridge, in ring order, whose enabled state
    // differs from the rule gets its link change. Bridges due at the same time are powered
    // together, before one walk.
    void PowerOn(const std::vector<RstBridge*>& bridges) {
        for (RstBridge* b : bridges) {
            b->power = pow_ON;
            b->NoteOutsideChange();
        }
        CountPoweredPorts();
        UpdatePortLinks();
    }

    // Sets every LAN's powered count to the ports on it whose bridge is ON.
    void CountPoweredPorts() {
        for (SimLan* lan : world->Lans()) {
            if (lan->hub == nullptr) continue;
            lan->powered = 0;
            for (Node* n = lan->hub->next; n != lan->hub; n = n->next)
                if (static_cast<RstPort*>(n->owner)->bridge->power == pow_ON) ++lan->powered;
        }
    }
    void PowerOn(RstBridge* bridge) { PowerOn(std::vector<RstBridge*>{bridge}); }

    // The world's own link rule: a port is up when its bridge is ON and its LAN has more than
    // one powered port, an end station or a shared hub.
    void UpdatePortLinks() { world->UpdatePortLinks(); }

    // Marks every bridge as starting (not powered) before Start; PowerOn brings each up.
    void MarkAllStarting() {
        for (RstBridge* b : world->Bridges()) {
            b->power = pow_Starting;
            b->NoteOutsideChange();
        }
    }

    int32_t Clock() const { return world->Clock(); }

    // One tick; the flags are cleared first, as the calculation clears them per step.
    void Tick() {
        world->activity = 0;
        world->roleChanged = 0;
        world->Tick();
        if (world->roleChanged) lastRoleChange = Clock();
    }

    void RunFor(int32_t ms, const std::function<void()>& afterTick = {}) {
        for (int32_t i = 0; i < ms; ++i) {
            Tick();
            if (afterTick) afterTick();
        }
    }

    // Runs until no role or state has changed for quietMs (counted from this call at the
    // earliest), or until the clock reaches limitMs; returns true when it became stable.
    bool RunToStable(int32_t quietMs = 40000, int32_t limitMs = 600000,
                     const std::function<void()>& afterTick = {}) {
        lastRoleChange = std::max(lastRoleChange, Clock());
        while (Clock() < limitMs) {
            Tick();
            if (afterTick) afterTick();
            if (Clock() - lastRoleChange > quietMs) return true;
        }
        return false;
    }

    std::vector<RstBridge*> Bridges() const {
        std::vector<RstBridge*> v;
        for (RstBridge* b : world->Bridges()) v.push_back(b);
        return v;
    }

    SimWorld* world;
    // Ports are made as the drawing reader makes them, through BEGIN only when Start starts
    // them; otherwise each goes through BEGIN when made, and again in Start.
    bool portsNotStarted = false;
    bool ownsWorld = true;
    int32_t nextLanId = 1;
    int32_t lastRoleChange = 0;
};

// "name=value;" for every member that obj.Fields lists, members with Fields of their own
// written as "name={...}"; two objects with equal dumps hold equal values.
template <class T>
std::string DumpFields(T& obj) {
    std::ostringstream os;
    auto visit = [&os](auto& self, const char* name, auto& member) -> void {
        using M = std::remove_cvref_t<decltype(member)>;
        os << name << '=';
        if constexpr (requires { member.Fields([](const char*, auto&) {}); }) {
            os << '{';
            member.Fields([&](const char* n, auto& m) { self(self, n, m); });
            os << '}';
        } else if constexpr (requires {
                                 member.size();
                                 member[0];
                             }) {
            for (auto byte : member) os << int(byte) << ',';
        } else if constexpr (sizeof(M) == 1) {
            os << int(member);
        } else {
            os << member;
        }
        os << ';';
    };
    obj.Fields([&](const char* name, auto& member) { visit(visit, name, member); });
    return os.str();
}

// Ports of a LAN in ring order.
inline std::vector<RstPort*> PortsOn(const SimLan* lan) {
    std::vector<RstPort*> v;
    for (Node* n = lan->hub->next; n != lan->hub; n = n->next)
        v.push_back(static_cast<RstPort*>(n->owner));
    return v;
}

inline RstPort* PortNumbered(const RstBridge* b, int number) {
    for (RstPort* p : b->Ports())
        if (p->number == number) return p;
    return nullptr;
}

// A cycle among forwarding ports: bridges and LANs as vertices, every forwarding port as
// an edge between its bridge and its LAN. Empty when there is none.
inline std::string FindForwardingLoop(const SimWorld* world) {
    std::map<const void*, int> index;
    auto id = [&](const void* key) {
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        const int n = static_cast<int>(index.size());
        index.emplace(key, n);
        return n;
    };
    std::vector<int> parent;
    std::function<int(int)> find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (RstBridge* b : world->Bridges()) {
        for (RstPort* p : b->Ports()) {
            if (!p->forwarding || p->node == nullptr || p->node->hub == nullptr) continue;
            const int u = id(b), w = id(p->node->hub);
            while (static_cast<int>(parent.size()) < static_cast<int>(index.size()))
                parent.push_back(static_cast<int>(parent.size()));
            const int ru = find(u), rw = find(w);
            if (ru == rw) {
                std::ostringstream os;
                os << "forwarding loop closed by bridge 0x" << std::hex << b->number << " port "
                   << std::dec << int(p->number) << " at " << world->Clock() << " ms";
                return os.str();
            }
            parent[ru] = rw;
        }
    }
    return {};
}

// Checks a stable network against an independently computed spanning tree; returns the
// findings, empty when everything holds.
inline std::string CheckSpanningTree(const SimWorld* world) {
    std::ostringstream out;
    std::vector<RstBridge*> bridges;
    for (RstBridge* b : world->Bridges())
        if (b->power == pow_ON) bridges.push_back(b);
    std::map<const RstBridge*, int> at;
    for (size_t i = 0; i < bridges.size(); ++i) at[bridges[i]] = static_cast<int>(i);

    // Enabled ports by LAN, and the components of bridges reachable through them.
    std::map<const SimLan*, std::vector<RstPort*>> lanPorts;
    for (RstBridge* b : bridges)
        for (RstPort* p : b->Ports())
            if (p->portEnabled && p->node && p->node->hub)
                lanPorts[static_cast<const SimLan*>(p->node->hub->owner)].push_back(p);

    // Least cost to the lowest-numbered bridge of each component (a receiving port adds
    // its own path cost), by Dijkstra from each component's root.
    const uint64_t kInf = std::numeric_limits<uint64_t>::max();
    std::vector<uint64_t> dist(bridges.size(), kInf);
    std::vector<int> rootOf(bridges.size(), -1);
    for (size_t r = 0; r < bridges.size(); ++r) {
        if (rootOf[r] != -1) continue;  // bridges are in ascending order: r is the lowest
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
        dist[r] = 0;
        rootOf[r] = static_cast<int>(r);
        q.push({0, static_cast<int>(r)});
        while (!q.empty()) {
            auto [d, u] = q.top();
            q.pop();
            if (d != dist[u]) continue;
            for (RstPort* sp : bridges[u]->Ports()) {
                if (!sp->portEnabled || !sp->node || !sp->node->hub) continue;
                for (RstPort* rp : lanPorts[static_cast<const SimLan*>(sp->node->hub->owner)]) {
                    const int v = at[rp->bridge];
                    if (v == u) continue;
                    const uint64_t nd = d + static_cast<uint32_t>(rp->PortPathCost);
                    if (rootOf[v] == -1 || nd < dist[v]) {
                        rootOf[v] = static_cast<int>(r);
                        dist[v] = nd;
                        q.push({nd, v});
                    }
                }
            }
        }
    }

    for (size_t i = 0; i < bridges.size(); ++i) {
        RstBridge* b = bridges[i];
        const bool isRoot = rootOf[i] == static_cast<int>(i);
        int rootPorts = 0;
        for (RstPort* p : b->Ports()) {
            if (p->role != p->selectedRole)
                out << "bridge " << std::hex << b->number << std::dec << " port " << int(p->number)
                    << ": role " << p->role << " but selected " << p->selectedRole << "\n";
            if (p->role == RootPort) {
                ++rootPorts;
                if (p->rootPriority.rootPathCost != dist[i])
                    out << "bridge " << std::hex << b->number << std::dec << ": root path cost "
                        << p->rootPriority.rootPathCost << ", expected " << dist[i] << "\n";
            }
            if ((p->role == AlternatePort || p->role == BackupPort) &&
                (p->learning || p->forwarding))
                out << "bridge " << std::hex << b->number << std::dec << " port " << int(p->number)
                    << ": alternate/backup not discarding\n";
        }
        if (isRoot && rootPorts != 0)
            out << "root bridge " << std::hex << b->number << std::dec << " has a root port\n";
        if (!isRoot && rootPorts != 1)
            out << "bridge " << std::hex << b->number << std::dec << " has " << rootPorts
                << " root ports\n";
        const RstBridge* expectedRoot = bridges[rootOf[i]];
        RstBridgeId rootId = isRoot ? b->sentinelPort->portPriority.designatedBridgeId
                                    : b->rootPort->rootPriority.rootId;
        RstPriVect expected;
        expected.SetBridgeVector(expectedRoot->number);
        if (!(rootId == expected.rootId))
            out << "bridge " << std::hex << b->number << ": root is not " << expectedRoot->number
                << std::dec << "\n";
    }

    for (auto& [lan, ports] : lanPorts) {
        if (ports.size() < 2) continue;
        const auto designated = std::count_if(ports.begin(), ports.end(),
                                              [](RstPort* p) { return p->role == DesignatedPort; });
        if (designated != 1)
            out << "LAN " << lan->id << " has " << designated << " designated ports\n";
    }

    // Forwarding ports: no cycle, and every component connected.
    const std::string loop = FindForwardingLoop(world);
    if (!loop.empty()) out << loop << "\n";
    std::vector<int> parent(bridges.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int(int)> find = [&](int x) {
        return parent[x] == x ? x : parent[x] = find(parent[x]);
    };
    for (auto& [lan, ports] : lanPorts) {
        int first = -1;
        for (RstPort* p : ports) {
            if (!p->forwarding) continue;
            const int u = at[p->bridge];
            if (first == -1)
                first = u;
            else
                parent[find(u)] = find(first);
        }
    }
    for (size_t i = 0; i < bridges.size(); ++i)
        if (find(static_cast<int>(i)) != find(rootOf[i]))
            out << "bridge " << std::hex << bridges[i]->number << std::dec
                << " not reached by forwarding ports\n";
    return out.str();
}
