// Through the add-on, as a user drives it: the real libQuorin.so in the in-process host, on the
// generated 100-bridge mesh. The Calculate command to stability from no scenario (page-object
// discovery, settings, build, calculation, the start and target steps shown) against the build
// and the calculation driver alone on the same drawing; and one forward step of playback (wall
// time and the host writes it makes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "addon/host_services.h"
#include "addon/page.h"
#include "bench/addon_host.h"
#include "drawing/calculation.h"
#include "engine/sim_scenario.h"
#include "host/addons.h"
#include "host/session.h"
#include "support/demo_page.h"
#include "support/drawn_network.h"

namespace {

drawn::Network Mesh100() {
    drawn::Network n = drawn::Network::Mesh(100);
    n.Setting("StabilitySecs", "20").Setting("BackstopSecs", "200");
    return n;
}

void BM_CalculateCommand(benchmark::State& state) {
    AddonHost h(Mesh100());
    for (auto _ : state) {
        state.PauseTiming();
        h.Do("click CmdCalc_MkTime");  // any scenario, so that Reset has one to discard
        h.Do("click CmdCalc_Reset");
        state.ResumeTiming();
        h.Do("click CmdCalc_StabTime");
    }
}
BENCHMARK(BM_CalculateCommand)->Unit(benchmark::kMillisecond);

// The same work below the add-on: the build and the calculation driver on the same drawing.
void BM_CalculateDriverAlone(benchmark::State& state) {
    quorin_test::HostedPage hosted(Mesh100().Text());
    CMoxPage page(nullptr, hosted.page);
    for (auto _ : state) {
        // The old scenario is freed outside the timing, as the command's Reset does.
        state.PauseTiming();
        delete page.scenario;
        page.scenario = nullptr;
        state.ResumeTiming();
        BuildScenario(page);
        Calculate(page, CalcMode_Stable, 0);
    }
    ForgetVisioApplication();
}
BENCHMARK(BM_CalculateDriverAlone)->Unit(benchmark::kMillisecond);

void BM_ForwardOneStep(benchmark::State& state) {
    AddonHost h(Mesh100());
    h.Do("click CmdCalc_StabTime");
    int64_t writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        h.Do("click CmdPlay_GotoStart");
        h.host.callCounts.clear();
        h.host.countCalls = true;
        state.ResumeTiming();
        h.Do("click CmdPlay_FwdOneStep");
        state.PauseTiming();
        h.host.countCalls = false;
        writes = h.Writes();
        state.ResumeTiming();
    }
    state.counters["host_writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_ForwardOneStep)->Unit(benchmark::kMillisecond);

}  // namespace
