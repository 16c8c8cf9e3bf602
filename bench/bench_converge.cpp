// Calculates rings, grids and random meshes of 10 to 1,000 bridges as a scenario does: one
// world tick per millisecond, a step recorded for every tick with BPDU activity or a role
// change, a checkpoint every 200 steps.
//
//  - Converge: from power-up to stability (no role change for 20 s) or the 120 s backstop;
//    "staggered" powers each bridge on at a random time below 2 s (seed 0), as the
//    automatic power-ups of a drawing do. Runs that never become stable (rings and grids
//    deeper than Max Age allows) are labelled "backstop".
//  - Protocol30s: 30 s of protocol time, all bridges powered at once.
//  - ScenarioMemory: a scenario (staggered, or the 10x10 grid all at once) to stability, the
//    backstop or the given seconds, with its steps and checkpoints held; peak_rss_mb is the
//    process's high-water mark, so run one case per process (--benchmark_filter) to read it for
//    that case.
//
// Counters: sim_ms (simulated time at the end), steps, ticks_per_s, bytes_per_step (pool
// bytes the steps hold, checkpoints not counted, per step), held_mb (pool bytes of the
// whole scenario).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench/engine_memory.h"
#include "tests/engine/network_shapes.h"
#include "tests/engine/scenario_harness.h"

namespace {

constexpr int32_t kStableMs = 20000;
constexpr int32_t kBackstopMs = 120000;
constexpr int32_t kCheckpointEvery = 200;

struct RunFigures {
    int32_t simMs = 0;
    int32_t steps = 0;
    double bytesPerStep = 0;
    double heldMb = 0;
};

// One scenario of the shape, calculated until stable for stableMs or limitMs.
RunFigures Calculate(NetShape shape, int n, bool staggered, int32_t stableMs, int32_t limitMs) {
    const int64_t poolBefore = EnginePoolBytes();
    std::mt19937 rng(0);
    ScenarioNet run;
    BuildShape(run.net, shape, n, rng);
    PowerUpPlan plan;
    if (staggered) plan.Draw(run.net, rng);
    run.Build();
    const int64_t built = EnginePoolBytes();
    run.Calculate(stableMs, limitMs, kCheckpointEvery, [&] { plan.BeforeTick(run.net); });
    const int64_t held = EnginePoolBytes();
    // The checkpoints made during the run, each about a complete copy of the live world.
    SimWorld* probe = run.scenario.GetLiveWorld()->Clone();
    const int64_t checkpointBytes = EnginePoolBytes() - held;
    delete probe;
    RunFigures f;
    f.simMs = run.scenario.GetLiveWorld()->Clock();
    f.steps = run.scenario.GetSnapshotCount();
    const int64_t stepBytes =
        held - built - checkpointBytes * (run.scenario.GetCheckpointCount() - 1);
    f.bytesPerStep = f.steps > 1 ? static_cast<double>(stepBytes) / (f.steps - 1) : 0;
    f.heldMb = static_cast<double>(held - poolBefore) / (1024.0 * 1024.0);
    return f;
}

void Report(benchmark::State& state, const RunFigures& f) {
    state.counters["sim_ms"] = f.simMs;
    state.counters["steps"] = f.steps;
    state.counters["bytes_per_step"] = f.bytesPerStep;
    state.counters["held_mb"] = f.heldMb;
    state.counters["ticks_per_s"] =
        benchmark::Counter(static_cast<double>(f.simMs) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    if (f.simMs >= kBackstopMs) state.SetLabel("backstop");
}

void Converge(benchmark::State& state, NetShape shape, bool staggered) {
    RunFigures f;
    for (auto _ : state)
        f = Calculate(shape, static_cast<int>(state.range(0)), staggered, kStableMs, kBackstopMs);
    Report(state, f);
}

void Args(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(Converge, ring, NetShape::Ring, false)->Apply(Args);
BENCHMARK_CAPTURE(Converge, grid, NetShape::Grid, false)->Apply(Args);
BENCHMARK_CAPTURE(Converge, mesh, NetShape::Mesh, false)->Apply(Args);
BENCHMARK_CAPTURE(Converge, ring_staggered, NetShape::Ring, true)->Apply(Args);
BENCHMARK_CAPTURE(Converge, grid_staggered, NetShape::Grid, true)->Apply(Args);
BENCHMARK_CAPTURE(Converge, mesh_staggered, NetShape::Mesh, true)->Apply(Args);

void Protocol30s(benchmark::State& state, NetShape shape) {
    RunFigures f;
    for (auto _ : state)
        f = Calculate(shape, static_cast<int>(state.range(0)), false, kBackstopMs, 30000);
    Report(state, f);
}
BENCHMARK_CAPTURE(Protocol30s, mesh, NetShape::Mesh)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Protocol30s, ring, NetShape::Ring)->Arg(1000)->Unit(benchmark::kMillisecond);

// Arguments: bridges, seconds at most.
void ScenarioMemory(benchmark::State& state, NetShape shape, bool staggered) {
    RunFigures f;
    const int32_t limitMs = static_cast<int32_t>(state.range(1)) * 1000;
    for (auto _ : state)
        f = Calculate(shape, static_cast<int>(state.range(0)), staggered, kStableMs, limitMs);
    Report(state, f);
    state.counters["peak_rss_mb"] = PeakResidentMb();
}
BENCHMARK_CAPTURE(ScenarioMemory, grid, NetShape::Grid, false)
    ->Args({100, 120})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(ScenarioMemory, grid_staggered, NetShape::Grid, true)
    ->Args({100, 120})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(ScenarioMemory, mesh_staggered, NetShape::Mesh, true)
    ->Args({500, 3})
    ->Args({500, 30})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
