// Loading a drawing of 10,000 and 100,000 shapes: the reader must grow
// linearly with the file (names are checked and connections resolved by hash
// look-up). Every tenth shape is a segment glued to the shape before it.
#include <benchmark/benchmark.h>

#include <string>

#include "host/docio.h"

namespace {

std::string DrawingOf(int64_t shapes) {
    std::string text = R"({"format":"vhost-drawing","version":1,"pages":[{"name":"P","shapes":[)";
    std::string connects;
    for (int64_t i = 0; i < shapes; ++i) {
        const std::string n = std::to_string(i);
        if (i % 10 == 9) {
            text += R"({"name":"Seg.)" + n + R"(","kind":"1d","cells":{"BeginX":"1 in","EndX":"2 in"}},)";
            connects += std::string(connects.empty() ? "" : ",") + R"({"from":"Seg.)" + n +
                        R"(","fromCell":"BeginX","to":"Box.)" + std::to_string(i - 1) +
                        R"(","toCell":"PinX"})";
        } else {
            text += R"({"name":"Box.)" + n + R"(","text":"box )" + n +
                    R"(","cells":{"PinX":")" + std::to_string(i % 100) +
                    R"( in","PinY":"2 in","Width":"1 in","Height":"0.5 in"}},)";
        }
    }
    text.pop_back();  // the last comma
    return text + R"(],"connects":[)" + connects + "]}]}";
}

void LoadDrawing(benchmark::State& state) {
    const std::string text = DrawingOf(state.range(0));
    for (auto _ : state) {
        std::string error;
        auto d = vhost::ParseDrawing(text, "big.json", &error);
        if (!d) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(d);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LoadDrawing)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
