// Convergence of whole networks built in code: after stability every network of the table
// must form the spanning tree that an independent shortest-path computation predicts, and
// no forwarding loop may appear at any tick on the way there.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "net_harness.h"

namespace {

// Builds small networks in code, runs each to stability and compares the result with what
// CheckSpanningTree computes on its own. A builder only makes bridges and links; the test then
// calls Start and RunToStable, whose callback looks for loops while roles are still changing.
// Fixed networks come from a table by index, random ones from a seed, so a failure can be repeated
// by its parameter. The last test damages a converged ring by hand to show that the checks report
// it.
struct Topology {
    // Used as the test's name suffix, so gtest needs it to be unique and made of letters and
    // digits.
    const char* name;
    std::function<void(NetHarness&)> build;
};

// Numbers rise with the index (0 gives 0x111, 2 gives 0x113), so bridge 0 has the lowest number
// and is the expected root.
uint32_t Num(int i) { return 0x111 + static_cast<uint32_t>(i); }

std::vector<RstBridge*> MakeBridges(NetHarness& net, int n, int32_t forceVersion = 2) {
    std::vector<RstBridge*> v;
    for (int i = 0; i < n; ++i) v.push_back(net.AddBridge(Num(i), forceVersion));
    return v;
}

void Chain(NetHarness& net, int n) {
    auto b = MakeBridges(net, n);
    for (int i = 0; i + 1 < n; ++i) net.Link(b[i], b[i + 1]);
}

void Ring(NetHarness& net, int n) {
    auto b = MakeBridges(net, n);
    // The modulo closes the ring: n = 3 links 0-1, 1-2 and 2-0. With n = 2 it would make two
    // parallel links instead.
    for (int i = 0; i < n; ++i) net.Link(b[i], b[(i + 1) % n]);
}

void Grid(NetHarness& net, int w, int h) {
    auto b = MakeBridges(net, w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each cell links only right and down, so neighbours are joined once: 3x3 gives 6 + 6
            // = 12 links. Cell (1, 2) is bridge 2 * 3 + 1 = 7.
            if (x + 1 < w) net.Link(b[y * w + x], b[y * w + x + 1]);
            if (y + 1 < h) net.Link(b[y * w + x], b[(y + 1) * w + x]);
        }
}

const std::vector<Topology>& Topologies() {
    // Built on the first call, so the suite registration below can ask for its size during static
    // initialization, whatever the order.
    static const std::vector<Topology> table = {
        {"pair", [](NetHarness& n) { Chain(n, 2); }},
        {"chain5", [](NetHarness& n) { Chain(n, 5); }},
        {"triangle", [](NetHarness& n) { Ring(n, 3); }},
        {"ring6", [](NetHarness& n) { Ring(n, 6); }},
        {"grid3x3", [](NetHarness& n) { Grid(n, 3, 3); }},
        {"doubleLink",
         [](NetHarness& n) {
             auto b = MakeBridges(n, 2);
             n.Link(b[0], b[1]);
             // A second parallel link is a loop by itself, so one of the two must end up blocked.
             n.Link(b[0], b[1]);
         }},
        {"backupOnSharedLan",
         [](NetHarness& n) {
             // Two ports of one bridge and one of another on one hub LAN.
             auto b = MakeBridges(n, 2);
             SimLan* lan = n.AddLan(true);
             n.AddPort(b[0], lan);
             n.AddPort(b[0], lan);
             n.AddPort(b[1], lan);
         }},
        {"hubLan",
         [](NetHarness& n) {
             // Four bridges on one shared LAN through a hub, two of them also linked.
             auto b = MakeBridges(n, 4);
             SimLan* lan = n.AddLan(true);
             for (RstBridge* x : b) n.AddPort(x, lan);
             n.Link(b[2], b[3]);
         }},
        {"pathCosts",
         [](NetHarness& n) {
             // Square 0-1-2-3-0 where the direct link 0-3 is expensive: 3 reaches the root
             // through 2 and 1.
             auto b = MakeBridges(n, 4);
             n.Link(b[0], b[1]);
             n.Link(b[1], b[2]);
             n.Link(b[2], b[3]);
             NetHarness::PortOptions costly;
             costly.pathCost = 100;
             // The cost belongs to bridge 3's end, since a root path cost grows by the cost of the
             // port that receives the information.
             n.Link(b[0], b[3], {}, costly);
         }},
        {"rootNotFirstBuilt",
         [](NetHarness& n) {
             // Bridge numbers out of build order; the lowest number must win.
             RstBridge* a = n.AddBridge(0x555);
             RstBridge* c = n.AddBridge(0x333);
             RstBridge* d = n.AddBridge(0x444);
             n.Link(a, c);
             n.Link(c, d);
             n.Link(d, a);
         }},
        {"stpRing",
         [](NetHarness& n) {
             auto b = MakeBridges(n, 4, 0);
             for (int i = 0; i < 4; ++i) n.Link(b[i], b[(i + 1) % 4]);
         }},
        {"mixedVersions",
         [](NetHarness& n) {
             auto b = MakeBridges(n, 4);
             // Set before Start, so the bridge runs in the older mode from the first tick.
             b[2]->ForceProtocolVersion = 0;
             for (int i = 0; i < 4; ++i) n.Link(b[i], b[(i + 1) % 4]);
         }},
    };
    return table;
}

class Converge : public ::testing::TestWithParam<size_t> {};

TEST_P(Converge, FormsTheExpectedSpanningTreeWithoutLoops) {
    const Topology& t = Topologies()[GetParam()];
    NetHarness net;
    t.build(net);
    net.Start();
    std::string firstLoop;
    const bool stable = net.RunToStable(40000, 600000, [&] {
        // The search stops after the first find, so the message describes the earliest loop and
        // not a later one.
        if (firstLoop.empty() && net.world->roleChanged) firstLoop = FindForwardingLoop(net.world);
    });
    // Without stability there is no final tree to compare, so the test ends here.
    ASSERT_TRUE(stable) << t.name;
    EXPECT_EQ(CheckSpanningTree(net.world), "") << t.name;
    EXPECT_EQ(firstLoop, "") << t.name;
}

// Random meshes: a random tree plus random extra links, some on a shared hub LAN, random
// bridge numbers and path costs, one bridge in the older protocol mode now and then.
void RandomMesh(NetHarness& net, uint32_t seed) {
    // The standard fixes the output of mt19937, so a seed gives the same mesh everywhere. Adding
    // or moving a draw changes all that follow it.
    std::mt19937 rng(seed);
    // Seeds 0 to 15 give 5 to 20 bridges.
    const int n = 5 + static_cast<int>(seed % 16);
    std::vector<RstBridge*> b;
    for (int i = 0; i < n; ++i) {
        // Draws from 0x111 to 0x910; a number already taken moves up to the next free one.
        uint32_t number = 0x111 + rng() % 0x800;
        while (net.world->FindBridge(number)) ++number;
        b.push_back(net.AddBridge(number));
    }
    auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<uint32_t>(below)); };
    // Linking each bridge to an earlier one keeps the mesh connected. The loop starts at 1 because
    // pick(0) would divide by zero.
    for (int i = 1; i < n; ++i) net.Link(b[i], b[pick(i)]);
    for (int k = 0; k < n; ++k) {
        const int i = pick(n), j = pick(n);
        // Self links are skipped, but a pair may be drawn again and get parallel links. The port
        // limit applies to these extra links only.
        if (i != j && b[i]->portCount < 9 && b[j]->portCount < 9) net.Link(b[i], b[j]);
    }
    if (seed % 3 == 0) {
        SimLan* hub = net.AddLan(true);
        // The same bridge can be drawn twice and then has several ports on the hub.
        for (int k = 0; k < 3; ++k) net.AddPort(b[pick(n)], hub);
    }
    if (seed % 4 == 1) b[pick(n)]->ForceProtocolVersion = 0;
    // Comes after the last port is added, so that hub ports get a random cost of 1 to 50 too. Seed
    // 9 meets all three conditions: hub, older bridge and random costs.
    if (seed % 2 == 1)
        for (RstBridge* x : b)
            for (RstPort* p : x->Ports()) p->PortPathCost = 1 + static_cast<int32_t>(rng() % 50);
}

class ConvergeRandom : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ConvergeRandom, MeshFormsTheExpectedSpanningTreeWithoutLoops) {
    NetHarness net;
    RandomMesh(net, GetParam());
    net.Start();
    std::string firstLoop;
    ASSERT_TRUE(net.RunToStable(40000, 600000, [&] {
        if (firstLoop.empty() && net.world->roleChanged) firstLoop = FindForwardingLoop(net.world);
    }));
    EXPECT_EQ(CheckSpanningTree(net.world), "");
    EXPECT_EQ(firstLoop, "");
}

TEST_P(ConvergeRandom, StaggeredPowerUpsConvergeWithoutLoops) {
    NetHarness net;
    RandomMesh(net, GetParam());
    // A separate generator, so the delays don't depend on how many draws the mesh took.
    std::mt19937 rng(GetParam());
    std::vector<std::pair<int32_t, RstBridge*>> powerUps;
    for (RstBridge* b : net.Bridges())
        powerUps.push_back({1 + static_cast<int32_t>(rng() % 1999), b});
    net.MarkAllStarting();
    net.Start();
    std::string firstLoop;
    ASSERT_TRUE(net.RunToStable(40000, 600000, [&] {
        // Power-ups due at the same time are applied together, as one re-reading does.
        std::vector<RstBridge*> due;
        // The match is exact, so it relies on the callback seeing every clock value from 1 to
        // 1999; a skipped one would leave its bridge off.
        for (auto& [at, b] : powerUps)
            if (at == net.Clock()) due.push_back(b);
        // Powering on comes before the loop search, so a loop it causes is seen in the same call.
        if (!due.empty()) net.PowerOn(due);
        if (firstLoop.empty() && net.world->roleChanged) firstLoop = FindForwardingLoop(net.world);
    }));
    EXPECT_EQ(CheckSpanningTree(net.world), "");
    EXPECT_EQ(firstLoop, "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConvergeRandom, ::testing::Range<uint32_t>(0, 16));

// The oracle itself must see the faults it is there to catch.
TEST(ConvergeOracle, ReportsAForwardingAlternateAndALoop) {
    NetHarness net;
    std::vector<RstBridge*> b = MakeBridges(net, 3);
    for (int i = 0; i < 3; ++i) net.Link(b[i], b[(i + 1) % 3]);
    net.Start();
    ASSERT_TRUE(net.RunToStable());
    // A faultless start shows that the findings below come from the changes made by hand.
    ASSERT_EQ(CheckSpanningTree(net.world), "");
    RstPort* alternate = nullptr;
    for (RstBridge* x : b)
        for (RstPort* p : x->Ports())
            if (p->role == AlternatePort) alternate = p;
    ASSERT_NE(alternate, nullptr);
    // Opening the one blocked port closes the ring, so both the port state and the loop must be
    // reported.
    alternate->learning = alternate->forwarding = 1;
    const std::string findings = CheckSpanningTree(net.world);
    EXPECT_NE(findings.find("alternate/backup not discarding"), std::string::npos) << findings;
    EXPECT_NE(findings.find("forwarding loop"), std::string::npos) << findings;
    // The first fault is undone so that only the wrong cost remains.
    alternate->learning = alternate->forwarding = 0;
    // Bridge 2 has the highest number, so it is not the root and has a root port to alter.
    b[2]->rootPort->rootPriority.rootPathCost += 1;
    EXPECT_NE(CheckSpanningTree(net.world).find("root path cost"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Topologies, Converge, ::testing::Range<size_t>(0, Topologies().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Topologies()[info.param].name);
                         });

}  // namespace
