// The user's path through the host with the add-on loaded, on generated meshes of 10, 100, 500
// and 2,000 bridges (a ring with two chords from every bridge, automatic bridge numbers):
//  - Calculate: the Calculate command to stability from no scenario (page-object discovery,
//    settings, build, calculation, the steps shown), against CalculationAlone, the
//    calculation driver alone on the scenario built from the same drawing;
//  - ForwardStep: the forward-one-step command, stepping through the whole run;
//  - ContinuousPlayTick: a tick of continuous play, the activation icon's cell triggered
//    straight from the host instead of by the assistant (ticks per second);
//  - SeededStartupMemory: the calculation to stability with a random seed, whose start-up
//    powers the bridges up at random times, in a fresh process of its own (this program
//    started again): its peak resident memory, and that of one that only opens the drawing.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "addon/host_services.h"
#include "addon/page.h"
#include "bench/addon_host.h"
#include "drawing/calculation.h"
#include "engine/sim_scenario.h"
#include "support/demo_page.h"
#include "support/drawn_network.h"

namespace {

// Chords about sqrt(n/2) bridges long keep the network's diameter near its smallest (about
// 16 hops at 500 bridges, within the default Max Age of 20), so that up to 500 bridges the
// network becomes stable.
drawn::Network Mesh(int64_t bridges) {
    const auto step =
        std::max<int32_t>(3, static_cast<int32_t>(std::lround(std::sqrt(bridges / 2.0))));
    drawn::Network n = drawn::Network::Mesh(static_cast<int32_t>(bridges), step);
    // 2,000 bridges never become stable: their run is held to 30 simulated seconds.
    n.Setting("StabilitySecs", "20").Setting("BackstopSecs", bridges > 500 ? "30" : "200");
    return n;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : {10, 100, 500, 2000}) b->Arg(n);
}

void Calculate(benchmark::State& state) {
    AddonHost h(Mesh(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        h.Do("click CmdCalc_MkTime");  // any scenario, so that Reset has one to discard
        h.Do("click CmdCalc_Reset");
        state.ResumeTiming();
        h.Do("click CmdCalc_StabTime");
    }
}
BENCHMARK(Calculate)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void CalculationAlone(benchmark::State& state) {
    quorin_test::HostedPage hosted(Mesh(state.range(0)).Text());
    {
        CMoxPage page(nullptr, hosted.page);
        for (auto _ : state) {
            state.PauseTiming();
            BuildScenario(page);
            state.ResumeTiming();
            ::Calculate(page, CalcMode_Stable, 0);
        }
    }
    ForgetVisioApplication();
}
BENCHMARK(CalculationAlone)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From the first step to the last, then from the first again.
void ForwardStep(benchmark::State& state) {
    AddonHost h(Mesh(state.range(0)));
    h.Do("click CmdCalc_StabTime");
    h.Do("click CmdPlay_GotoStart");
    std::string shown = h.Text("StepNumb");
    for (auto _ : state) {
        h.Do("click CmdPlay_FwdOneStep");
        state.PauseTiming();
        std::string now = h.Text("StepNumb");
        if (now == shown) h.Do("click CmdPlay_GotoStart");  // the last step was shown
        shown = h.Text("StepNumb");
        state.ResumeTiming();
    }
}
BENCHMARK(ForwardStep)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Each tick shows the next step; at the last one it begins again from the first.
void ContinuousPlayTick(benchmark::State& state) {
    drawn::Network network = Mesh(state.range(0));
    // The timer thread's own interval never ends during the run: every tick comes from here.
    network.Setting("CpMillisecsPause", "10000").Setting("CpAtEndBeginAgain", "Yes");
    AddonHost h(network);
    h.Do("click CmdCalc_StabTime");
    h.Do("click CmdPlay_GotoStart");
    h.Do("click CmdPlay_ContPlay");
    for (auto _ : state) h.Do("trigger UlvoActivationIcon User.Pavlen");
    state.counters["ticks_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    h.Do("click CmdPlay_ContPlay");
}
BENCHMARK(ContinuousPlayTick)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The seeded drawing opened in the host and, when asked, calculated to stability; returns the
// process's peak resident memory in MB (VmHWM of /proc/self/status), or 0 when unreadable.
double OpenSeeded(int64_t bridges, bool calculate) {
    drawn::Network network = Mesh(bridges);
    network.Setting("RandomSeed", "1");
    AddonHost h(network);
    if (calculate) h.Do("click CmdCalc_StabTime");
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// The first argument that makes this program the child of SeededPeakInChild.
constexpr const char* kChildArgument = "--seeded-startup-child";

// OpenSeeded in a fresh process: this program started again. A forked copy would start with
// the pages of this process, which holds whatever the benchmarks before left it (a copy's peak,
// and even the peak of a program it starts, counts them), so the child reads its own peak
// and writes it to a pipe.
double SeededPeakInChild(int64_t bridges, bool calculate) {
    int out[2];
    if (pipe(out) != 0) return 0;
    const std::string count = std::to_string(bridges);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "bench_product", kChildArgument, count.c_str(),
              calculate ? "calculate" : "open", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; pid > 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0) return 0;
    return std::strtod(text.c_str(), nullptr);
}

void SeededStartupMemory(benchmark::State& state) {
    double peak = 0;
    double opened = 0;
    for (auto _ : state) {
        peak = SeededPeakInChild(state.range(0), true);
        opened = SeededPeakInChild(state.range(0), false);
    }
    state.counters["peak_rss_mb"] = peak;
    state.counters["open_rss_mb"] = opened;
}
BENCHMARK(SeededStartupMemory)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The benchmarks, or the child of SeededPeakInChild: "--seeded-startup-child BRIDGES
// calculate|open" prints the child's peak in MB.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kChildArgument) {
        std::printf("%.3f\n", OpenSeeded(std::strtoll(argv[2], nullptr, 10),
                                         std::string(argv[3]) == "calculate"));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
