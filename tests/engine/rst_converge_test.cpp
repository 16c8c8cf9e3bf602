// Convergence of whole networks built in code: after stability every network of the table
// must form the spanning tree that an independent shortest-path computation predicts, and
// no forwarding loop may appear at any tick on the way there.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "net_harness.h"

namespace {

struct Topology {
    const char* name;
    std::function<void(NetHarness&)> build;
};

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
    for (int i = 0; i < n; ++i) net.Link(b[i], b[(i + 1) % n]);
}

void Grid(NetHarness& net, int w, int h) {
    auto b = MakeBridges(net, w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w) net.Link(b[y * w + x], b[y * w + x + 1]);
            if (y + 1 < h) net.Link(b[y * w + x], b[(y + 1) * w + x]);
        }
}

const std::vector<Topology>& Topologies() {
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
        if (firstLoop.empty() && net.world->roleChanged) firstLoop = FindForwardingLoop(net.world);
    });
    ASSERT_TRUE(stable) << t.name;
    EXPECT_EQ(CheckSpanningTree(net.world), "") << t.name;
    EXPECT_EQ(firstLoop, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(Topologies, Converge,
                         ::testing::Range<size_t>(0, Topologies().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Topologies()[info.param].name);
                         });

}  // namespace
