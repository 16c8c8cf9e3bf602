// The drawing side against the in-process host: reading generated drawings (rings and meshes
// of 10, 100 and 500 bridges), calculating the 100-bridge drawing to stability through the
// calculation driver against ticking the same network in the engine alone, and showing a
// step of it (wall time and host writes, for a step with role changes and for that step
// shown again).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "addon/host_services.h"
#include "addon/page.h"
#include "bench/page_fixture.h"
#include "drawing/calculation.h"
#include "drawing/step_display.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "support/demo_page.h"
#include "support/drawn_network.h"

namespace {

drawn::Network Generated(bool mesh, int32_t bridges) {
    drawn::Network n = mesh ? drawn::Network::Mesh(bridges) : drawn::Network::Ring(bridges);
    n.Setting("StabilitySecs", "20").Setting("BackstopSecs", "200");
    return n;
}

int64_t Writes(const vhost::Host& host) {
    int64_t n = 0;
    for (const auto& [method, count] : host.callCounts)
        if (method.find(".put_") != std::string::npos) n += count;
    return n;
}

void BM_ReadDrawing(benchmark::State& state) {
    BenchPage p(Generated(state.range(0) != 0, static_cast<int32_t>(state.range(1))));
    for (auto _ : state) benchmark::DoNotOptimize(BuildScenario(p.page));
    state.counters["bridges"] = static_cast<double>(p.page.scenario->GetLiveWorld()->BridgeCount());
    state.counters["lans"] = static_cast<double>(p.page.scenario->GetLiveWorld()->LanCount());
}
BENCHMARK(BM_ReadDrawing)
    ->ArgNames({"mesh", "bridges"})
    ->ArgsProduct({{0, 1}, {10, 100, 500}})
    ->Unit(benchmark::kMillisecond);

// The driver: step loop, change-list cursor, step and checkpoint recording.
void BM_CalculateDriver(benchmark::State& state) {
    BenchPage p(Generated(true, 100));
    int32_t clock = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BuildScenario(p.page);
        state.ResumeTiming();
        Calculate(p.page, CalcMode_Stable, 0);
        clock = p.page.scenario->GetLiveWorld()->Clock();
    }
    state.counters["sim_ms"] = clock;
    state.counters["steps"] = p.page.scenario->GetSnapshotCount();
}
BENCHMARK(BM_CalculateDriver)->Unit(benchmark::kMillisecond);

// The driver's loop without the page: recording, no change list.
void BM_CalculateLoopOnly(benchmark::State& state) {
    BenchPage p(Generated(true, 100));
    for (auto _ : state) {
        state.PauseTiming();
        BuildScenario(p.page);
        const CalcLimits pageLimits = LimitsFromSettings(p.page.settings);
        state.ResumeTiming();
        RunCalculation(*p.page.scenario, CalcMode_Stable, 0, pageLimits, nullptr);
    }
}
BENCHMARK(BM_CalculateLoopOnly)->Unit(benchmark::kMillisecond);

// The same network, as the build made it, ticked by the engine alone for as long.
void BM_CalculateEngineAlone(benchmark::State& state) {
    BenchPage p(Generated(true, 100));
    BuildScenario(p.page);
    Calculate(p.page, CalcMode_Stable, 0);
    const int32_t until = p.page.scenario->GetLiveWorld()->Clock();
    for (auto _ : state) {
        state.PauseTiming();
        BuildScenario(p.page);
        std::unique_ptr<SimWorld> world(p.page.scenario->GetLiveWorld()->Clone());
        state.ResumeTiming();
        while (world->Clock() < until) {
            world->activity = 0;
            world->roleChanged = 0;
            world->Tick();
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["sim_ms"] = until;
}
BENCHMARK(BM_CalculateEngineAlone)->Unit(benchmark::kMillisecond);

// Showing a step with role changes after the first step, then the same step again.
void BM_ShowStep(benchmark::State& state) {
    const bool again = state.range(0) != 0;
    BenchPage p(Generated(true, 100));
    BuildScenario(p.page);
    Calculate(p.page, CalcMode_Stable, 0);
    SimScenario& s = *p.page.scenario;
    SimWorld* changed = s.FindLastRoleChange();
    int64_t writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.SetDisplayPosition(again ? changed : s.GetFirstStep());
        Redisplay(p.page);
        p.hosted.host.callCounts.clear();
        p.hosted.host.countCalls = true;
        state.ResumeTiming();
        s.SetDisplayPosition(changed);
        Redisplay(p.page);
        state.PauseTiming();
        p.hosted.host.countCalls = false;
        writes = Writes(p.hosted.host);
        state.ResumeTiming();
    }
    state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_ShowStep)->ArgName("again")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
