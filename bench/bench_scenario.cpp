// The scenario's copies and look-ups on grid networks of 10, 100 and 500 bridges:
//  - Clone: a checkpoint copy of a world that has run for 3 s (bytes = pool blocks taken);
//  - TakeSnapshot: a step copy of the live world (bytes per port, records included);
//  - Restart: restart from the middle checkpoint and recalculate to stability, against
//    FreshCalculation from the build;
//  - SelectStepSweep / FindNearestSweep: every step selected once, as a playback does;
//  - BuildDisplayLines: a 38-line window at the middle step, and the whole run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/engine_memory.h"
#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "tests/engine/scenario_harness.h"

namespace {

// FreshCalculation, Restart and BuildLines pass the same three values to Calculate, so that a
// restarted run and a fresh one work to the same limits and their times can be compared.
constexpr int32_t kStableMs = 20000;
constexpr int32_t kLimitMs = 120000;
constexpr int32_t kInterval = 50;

// Lays the bridges out row by row in a nearly square grid and links each to its right and lower
// neighbour. For n = 10 the width is 4: rows of 4, 4 and 2 bridges, with 7 links across and 6
// down.
void BuildGrid(NetHarness& net, int n) {
    std::vector<RstBridge*> b;
    for (int i = 0; i < n; ++i) b.push_back(net.AddBridge(0x111 + static_cast<uint32_t>(i)));
    const int w = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int i = 0; i < n; ++i) {
        // The first test stops a link from wrapping from a row's end to the next row; the second
        // guards a short last row, where bridge 9 of 10 has no b[10] beside it.
        if ((i % w) + 1 < w && i + 1 < n) net.Link(b[i], b[i + 1]);
        if (i + w < n) net.Link(b[i], b[i + w]);
    }
}

int32_t PortCount(const SimWorld& w) {
    int32_t n = 0;
    for (RstBridge* b : w.Bridges())
        for (RstPort* p : b->Ports()) {
            (void)p;
            ++n;
        }
    return n;
}

void Clone(benchmark::State& state) {
    NetHarness net;
    BuildGrid(net, static_cast<int>(state.range(0)));
    net.Start();
    net.RunFor(3000);
    // The size is measured on one copy outside the timed loop, as the growth of blocks in use, so
    // it must be read before that copy is deleted.
    const int64_t before = EnginePoolBytes();
    SimWorld* probe = net.world->Clone();
    const int64_t bytes = EnginePoolBytes() - before;
    delete probe;
    for (auto _ : state) {
        SimWorld* copy = net.world->Clone();
        benchmark::DoNotOptimize(copy);
        // Only the copying is timed; deleting here also keeps the pools from growing with the
        // iteration count.
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["timers"] = net.world->timers->TimerCount();
}
BENCHMARK(Clone)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void TakeSnapshot(benchmark::State& state) {
    ScenarioNet sn;
    BuildGrid(sn.net, static_cast<int>(state.range(0)));
    sn.Build();
    SimWorld* live = sn.scenario.GetLiveWorld();
    const int32_t ports = PortCount(*live);
    const int64_t before = EnginePoolBytes();
    sn.scenario.TakeSnapshot();
    // Growth of all the engine pools for one step, so bytes_per_port spreads the world's and
    // bridges' blocks over the ports too.
    const int64_t bytes = EnginePoolBytes() - before;
    int64_t taken = 0;
    for (auto _ : state) {
        live->timers->clock += 1;  // steps' clocks increase
        benchmark::DoNotOptimize(sn.scenario.TakeSnapshot());
        // After every 1000 copies the steps later than clock 0 are dropped, untimed, so that
        // memory stays bounded however many iterations run.
        if (++taken % 1000 == 0) {
            state.PauseTiming();
            sn.scenario.TruncateAfter(0);
            state.ResumeTiming();
        }
    }
    state.counters["bytes_per_port"] = static_cast<double>(bytes) / ports;
    state.counters["ports"] = ports;
}
BENCHMARK(TakeSnapshot)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kNanosecond);

void FreshCalculation(benchmark::State& state) {
    int32_t steps = 0;
    for (auto _ : state) {
        // Made anew in each iteration, so building the grid and destroying the whole net are timed
        // along with the calculation.
        ScenarioNet sn;
        BuildGrid(sn.net, static_cast<int>(state.range(0)));
        sn.Build();
        sn.Calculate(kStableMs, kLimitMs, kInterval);
        steps = sn.scenario.GetSnapshotCount();
    }
    state.counters["steps"] = steps;
}
BENCHMARK(FreshCalculation)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void Restart(benchmark::State& state) {
    ScenarioNet sn;
    BuildGrid(sn.net, static_cast<int>(state.range(0)));
    sn.Build();
    sn.Calculate(kStableMs, kLimitMs, kInterval);
    // Kept as a clock value rather than a checkpoint pointer, since each iteration discards and
    // recalculates what follows it. Of 5 checkpoints this takes number 3, of 4 number 2.
    const int32_t middle =
        sn.scenario.GetCheckpoint((sn.scenario.GetCheckpointCount() + 1) / 2)->Clock();
    int32_t recalculated = 0;
    for (auto _ : state) {
        sn.RestartAt(middle);
        // Counted after the restart, so that the difference below holds only the steps calculated
        // again.
        const int32_t kept = sn.scenario.GetSnapshotCount();
        sn.Calculate(kStableMs, kLimitMs, kInterval);
        recalculated = sn.scenario.GetSnapshotCount() - kept;
    }
    state.counters["restart_ms"] = middle;
    state.counters["steps_recalculated"] = recalculated;
}
BENCHMARK(Restart)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A scenario of idle worlds with S steps, one per millisecond.
std::unique_ptr<SimScenario> StepsOnly(int32_t count) {
    auto s = std::make_unique<SimScenario>(nullptr, "steps");
    s->AdoptBuiltWorld();
    for (int32_t i = 0; i < count; ++i) {
        // Gives the steps the clocks 0 to count - 1, increasing as the scenario's steps must.
        s->GetLiveWorld()->timers->clock = i;
        s->TakeSnapshot();
    }
    return s;
}

void SelectStepSweep(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    auto s = StepsOnly(count);
    for (auto _ : state) {
        for (int32_t i = 1; i <= count; ++i) {
            // A copy, so that nothing SelectStep does to its argument can disturb the sweep.
            int32_t n = i;
            s->SelectStep(n);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SelectStepSweep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void FindNearestSweep(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    auto s = StepsOnly(count);
    for (auto _ : state) {
        // Every time asked for is exactly some step's clock, so this measures exact hits, not
        // times that fall between steps.
        for (int32_t t = 0; t < count; ++t) benchmark::DoNotOptimize(s->FindNearestSnapshot(t));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(FindNearestSweep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BuildLines(benchmark::State& state, bool window) {
    ScenarioNet sn;
    BuildGrid(sn.net, static_cast<int>(state.range(0)));
    sn.Build();
    sn.Calculate(kStableMs, kLimitMs, kInterval);
    int32_t middle = sn.scenario.GetSnapshotCount() / 2;
    sn.scenario.SelectStep(middle);
    // A height of -1 asks for the whole run. With no callback the build includes no change-list
    // lines, unlike the one ShowActivityList makes.
    for (auto _ : state) sn.scenario.BuildDisplayLines(window ? 38 : -1, nullptr, nullptr);
    state.counters["lines"] = sn.scenario.GetDisplayLines().GetSize();
    state.counters["steps"] = sn.scenario.GetSnapshotCount();
}
BENCHMARK_CAPTURE(BuildLines, window, true)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BuildLines, whole_run, false)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
