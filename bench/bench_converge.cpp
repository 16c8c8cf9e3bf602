// Calculates networks of 10, 100 and 500 bridges (a ring, a grid and a random mesh) from
// power-up to stability, the way a calculation does: one world tick per millisecond, and a
// step copy of the world for every tick with BPDU activity or a role change.
//
// Counters: sim_ms (simulated time at stability), ticks_per_s, steps, bytes_per_step (the
// bridges and ports a step copy holds). "staggered" powers each bridge on at a random time
// below 2 s (seed 0), as the automatic power-ups of a drawing do. A run that reports
// sim_ms = 120k hit the backstop without becoming stable.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/engine/net_harness.h"

namespace {

enum class Shape { Ring, Grid, Mesh };

constexpr int32_t kStableMs = 20000;  // stable when no role changed for this long
// A ring or grid whose diameter exceeds what Max Age allows (Message Age grows by at least
// one second per hop, so about 18 hops with the default 20 s) never becomes stable: far
// bridges keep ageing out the information they receive. Such runs stop at the backstop.
constexpr int32_t kBackstopMs = 120000;

void Build(NetHarness& net, Shape shape, int n, std::mt19937& rng) {
    std::vector<RstBridge*> b;
    for (int i = 0; i < n; ++i) b.push_back(net.AddBridge(0x111 + static_cast<uint32_t>(i)));
    switch (shape) {
        case Shape::Ring:
            for (int i = 0; i < n; ++i) net.Link(b[i], b[(i + 1) % n]);
            break;
        case Shape::Grid: {
            const int w = static_cast<int>(std::ceil(std::sqrt(n)));
            for (int i = 0; i < n; ++i) {
                if ((i % w) + 1 < w && i + 1 < n) net.Link(b[i], b[i + 1]);
                if (i + w < n) net.Link(b[i], b[i + w]);
            }
            break;
        }
        case Shape::Mesh: {
            // A random tree plus one extra random link per bridge; at most 10 ports a bridge.
            auto free = [&](int i) { return b[i]->portCount < 10; };
            for (int i = 1; i < n; ++i) {
                int j;
                do j = std::uniform_int_distribution<int>(0, i - 1)(rng);
                while (!free(j));
                net.Link(b[i], b[j]);
            }
            for (int k = 0; k < n; ++k) {
                const int i = std::uniform_int_distribution<int>(0, n - 1)(rng);
                const int j = std::uniform_int_distribution<int>(0, n - 1)(rng);
                if (i != j && free(i) && free(j)) net.Link(b[i], b[j]);
            }
            break;
        }
    }
}

size_t StepCopyBytes(const SimWorld* world) {
    size_t bytes = sizeof(SimWorld) + sizeof(SysTmrsrv) + sizeof(SimLan) + sizeof(RstBridge);
    for (RstBridge* b : world->Bridges()) {
        bytes += sizeof(RstBridge) + sizeof(RstPort);
        for (RstPort* p : b->Ports()) bytes += sizeof(RstPort) + p->txRecord.Count() * sizeof(Pdu);
        for (RstPort* p : b->Ports()) bytes += p->rxRecord.Count() * sizeof(Pdu);
    }
    return bytes;
}

void Converge(benchmark::State& state, Shape shape, bool staggered) {
    const int n = static_cast<int>(state.range(0));
    int64_t ticks = 0, steps = 0, simMs = 0;
    double bytes = 0;
    for (auto _ : state) {
        std::mt19937 rng(0);
        NetHarness net;
        Build(net, shape, n, rng);
        std::vector<std::pair<int32_t, RstBridge*>> powerUps;
        if (staggered) {
            for (RstBridge* b : net.Bridges())
                powerUps.push_back({std::uniform_int_distribution<int32_t>(1, 1999)(rng), b});
            net.MarkAllStarting();
        }
        net.Start();
        int64_t localSteps = 0;
        double localBytes = 0;
        while (net.Clock() < kBackstopMs && net.Clock() - net.lastRoleChange <= kStableMs) {
            for (auto& [at, b] : powerUps)
                if (at == net.Clock() + 1) net.PowerOn(b);
            net.Tick();
            if (net.world->activity || net.world->roleChanged) {
                localBytes += static_cast<double>(StepCopyBytes(net.world));
                delete new SimWorld(*net.world, nullptr);
                ++localSteps;
            }
        }
        ticks += net.Clock();
        steps = localSteps;
        simMs = net.Clock();
        bytes = localSteps ? localBytes / static_cast<double>(localSteps) : 0;
    }
    state.counters["sim_ms"] = static_cast<double>(simMs);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["bytes_per_step"] = bytes;
    state.counters["ticks_per_s"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}

void Args(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(Converge, ring, Shape::Ring, false)->Apply(Args);
BENCHMARK_CAPTURE(Converge, grid, Shape::Grid, false)->Apply(Args);
BENCHMARK_CAPTURE(Converge, mesh, Shape::Mesh, false)->Apply(Args);
BENCHMARK_CAPTURE(Converge, ring_staggered, Shape::Ring, true)->Apply(Args);
BENCHMARK_CAPTURE(Converge, grid_staggered, Shape::Grid, true)->Apply(Args);
BENCHMARK_CAPTURE(Converge, mesh_staggered, Shape::Mesh, true)->Apply(Args);

}  // namespace
