// Through the add-on, as a user drives it: the real libQuorin.so in the in-process host, on the
// generated 100-bridge mesh: one forward step of playback from the first step (wall time and the
// host writes it makes). The Calculate command against the calculation alone, at several sizes,
// is in bench_product.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "bench/addon_host.h"
#include "host/addons.h"
#include "host/session.h"
#include "support/drawn_network.h"

namespace {

drawn::Network Mesh100() {
    drawn::Network n = drawn::Network::Mesh(100);
    n.Setting("StabilitySecs", "20").Setting("BackstopSecs", "200");
    return n;
}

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
