// Bridge numbers for bridges that ask for none, at 10, 100, 500 and 2,000 bridges:
//  - AllocateUnnumbered: the engine alone, a world given that many bridges, each with the
//    number the allocation gives it (as the drawing reader makes them, one after the other);
//  - ReadUnnumberedRing: the drawing reader's first pass over a generated ring of that many
//    unnumbered bridges in the in-process host, which allocates them in walk order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "addon/host_services.h"
#include "addon/page.h"
#include "bench/page_fixture.h"
#include "drawing/calculation.h"
#include "engine/rst_bridge.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "support/demo_page.h"
#include "support/drawn_network.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("bridges");
    for (int64_t n : {10, 100, 500, 2000}) b->Arg(n);
}

void BM_AllocateUnnumbered(benchmark::State& state) {
    const auto bridges = static_cast<int32_t>(state.range(0));
    uint32_t last = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<SimWorld>();
        state.ResumeTiming();
        int32_t counter = 1;
        for (int32_t i = 0; i < bridges; ++i) {
            last = world->AllocateBridgeId(0, &counter);
            new RstBridge(world.get(), last, 6, 20000, 2000, 15000);
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["last"] = static_cast<double>(last);
}
BENCHMARK(BM_AllocateUnnumbered)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);

void BM_ReadUnnumberedRing(benchmark::State& state) {
    BenchPage p(drawn::Network::Ring(static_cast<int32_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(BuildScenario(p.page));
    state.counters["bridges"] = static_cast<double>(p.page.scenario->GetLiveWorld()->BridgeCount());
}
BENCHMARK(BM_ReadUnnumberedRing)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);

}  // namespace
