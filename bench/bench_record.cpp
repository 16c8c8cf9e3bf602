// Record mode and the Port Probe on the 100-bridge mesh drawing (with one hub segment added):
// recording one segment-end move at a step of a calculated scenario and calculating forward one
// step from the checkpoint before it; the probe's text of one port at one step, and the whole
// probe display (look-up, text, write).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/page_fixture.h"
#include "drawing/calculation.h"
#include "drawing/port_probe.h"
#include "drawing/record_mode.h"
#include "engine/rst_bridge.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "support/drawn_network.h"

namespace {

drawn::Network MeshWithHub() {
    drawn::Network n = drawn::Network::Mesh(100);
    n.Hub("Hub.H").Segment("Seg.H", drawn::Port("Bridge.1", 9), drawn::At("Hub.H", 1));
    n.Setting("StabilitySecs", "20").Setting("BackstopSecs", "200");
    return n;
}

// The mesh with its scenario calculated to stability.
struct CalculatedPage : BenchPage {
    CalculatedPage() : BenchPage(MeshWithHub()) {
        BuildScenario(page);
        Calculate(page, CalcMode_Stable, 0);
    }
};

// One move of Seg.H's hub end between hub points 1 and 2, recorded at the middle step, then one
// step calculated from the newest checkpoint at or before it (the lines just recorded apply).
void BM_RecordEditAndCalculateOneStep(benchmark::State& state) {
    CalculatedPage p;
    SimScenario& s = *p.page.scenario;
    state.counters["steps"] = s.GetSnapshotCount();
    state.counters["checkpoints"] = s.GetCheckpointCount();
    SimWorld* middle = s.GetStep(s.GetSnapshotCount() / 2);
    const int32_t t = middle->Clock();
    s.SetDisplayPosition(middle);
    s.TruncateAfter(t);
    vhost::Shape* seg = p.hosted.Find("Seg.H");
    vhost::Shape* hub = p.hosted.Find("Hub.H");
    const CVisioShape segment = p.hosted.Wrap("Seg.H");
    int32_t point = 1;
    for (auto _ : state) {
        SnapshotSegmentEnds(segment, p.page.beforeBegin, p.page.beforeEnd);
        point = 3 - point;
        p.hosted.host.app.Glue(seg, "EndX", hub, "Connections.X" + std::to_string(point));
        SnapshotSegmentEnds(segment, p.page.afterBegin, p.page.afterEnd);
        RecordSegmentEndChange(p.page, p.page.beforeEnd, p.page.afterEnd, "Quorin");
        s.ReplaceLiveWorld(s.FindCheckpointAt(t));
        s.TruncateAfter(s.GetLiveWorld()->Clock());
        Calculate(p.page, CalcMode_OneStep, 0);
        state.PauseTiming();
        p.page.changeList.RemoveAllLines();
        s.TruncateAfter(t);
        s.SetDisplayPosition(s.FindSnapshotAt(t));
        state.ResumeTiming();
    }
    state.counters["record_ms"] = t;
}
BENCHMARK(BM_RecordEditAndCalculateOneStep)->Unit(benchmark::kMicrosecond);

// The probe glued to Bridge.1's port 9, at the last step (a powered port: the whole grid).
struct ProbePage : CalculatedPage {
    ProbePage() {
        hosted.host.app.Glue(hosted.Find("QuenbyPortProbe"), "BeginX", hosted.Find("Bridge.1/IBridge"),
                             "Connections.X9");
        page.scenario->SetDisplayPosition(page.scenario->GetNewestStep());
    }
};

void BM_PortProbeText(benchmark::State& state) {
    ProbePage p;
    const ProbedPort probed = FindProbedPort(p.hosted.Wrap("QuenbyPortProbe"), *p.page.scenario);
    if (probed.port == nullptr) {
        state.SkipWithError("probe not on a port");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PortProbeText(*probed.bridge, *probed.port));
}
BENCHMARK(BM_PortProbeText)->Unit(benchmark::kMicrosecond);

// Look-up through the page's probe, text and write into ProbeOutput, as every redisplay does.
void BM_ShowPortProbe(benchmark::State& state) {
    ProbePage p;
    for (auto _ : state) ShowPortProbe(p.page);
}
BENCHMARK(BM_ShowPortProbe)->Unit(benchmark::kMicrosecond);

}  // namespace
