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

// The host with the add-on loaded and the drawing open, as `vhost --addon` runs it.
class AddonHost {
  public:
    explicit AddonHost(const drawn::Network& network) {
        host.runAddon = [this](const std::string& name, const std::string& args) {
            return addons.Run(name, args);
        };
        std::string error;
        if (!addons.Load(QUORIN_BENCH_LIBRARY, &error)) throw std::runtime_error(error);
        path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
               "/quorin-bench-addon-" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << network.Text();
        Do("open " + path);
    }
    ~AddonHost() { std::remove(path.c_str()); }
    void Do(const std::string& line) {
        std::string error;
        if (!session.Execute(line, &error)) throw std::runtime_error(line + ": " + error);
    }
    int64_t Writes() const {
        int64_t n = 0;
        for (const auto& [method, count] : host.callCounts)
            if (method.find(".put_") != std::string::npos) n += count;
        return n;
    }

    vhost::Host host;
    std::ostringstream out;
    vhost::AddonLoader addons{host, [](const std::string&) {}};
    vhost::Session session{host, addons, out};
    std::string path;
};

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
