// The page side against the in-process host: page-object discovery and the settings reader on a
// page with 100 bridges; loading, relinking and showing a change list of 1,000 lines.
#include <benchmark/benchmark.h>

#include "addon/page.h"
#include "drawing/change_list_page.h"
#include "support/demo_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::HostedPage;
using quorin_test::Json;

// These ids are written twice, onto the shapes and into the stored lines, so the two sides can be
// matched only while both use the same constants.
const std::string kSeg = "{00000000-0000-4000-8000-0000000000A8}";
const std::string kHub = "{00000000-0000-4000-8000-0000000000A4}";
const std::string kBody = "{00000000-0000-4000-8000-0000000000B3}";

// 1,000 stored lines: segment-end moves and power changes, alternately.
DemoDrawing ThousandLines() {
    auto keep = quorin_test::PageObjectNames();
    keep.insert({"Bridge.1", "Bridge.3", "Hub.4", "Seg.8"});
    DemoDrawing d;
    d.KeepOnly(keep);
    d.Set("Seg.8", "uniqueId", kSeg);
    d.Set("Hub.4", "uniqueId", kHub);
    // The id in the power lines belongs to the sub-shape IBridge, not to Bridge.3 itself, so it is
    // set through the override.
    d.Set("Bridge.3", "override",
          {{"IdOfBridge", {{"data3", "3"}}}, {"IBridge", {{"uniqueId", kBody}}}});
    Json rows = Json::array();
    for (int i = 0; i < 1000; ++i) {
        // Times rise by 7 from line to line, from 1000 at i = 0 to 7993 at i = 999, so no two
        // lines share one.
        std::string time = std::to_string(1000 + 7 * i);
        // Odd i gives a power change, even i a segment-end move. The escaped quotes are part of
        // the stored value: i = 1 stores "2 1 1007 {id of kBody} 1 3" with its quotes.
        rows.push_back({{"value", i % 2 ? "\"2 1 " + time + " " + kBody + " 1 3\""
                                        : "\"1 1 " + time + " " + kSeg + " EndX 1 " + kHub +
                                              " Connections.X1 2 2.5#in 3#in\""}});
    }
    d.Set("ChangeList", "user", rows);
    return d;
}

void BM_FindPageObjects100Bridges(benchmark::State& state) {
    HostedPage host(quorin_test::PassingPage(100));
    CMoxPage page(nullptr, host.page);
    for (auto _ : state) benchmark::DoNotOptimize(page.FindPageObjects());
}
BENCHMARK(BM_FindPageObjects100Bridges)->Unit(benchmark::kMicrosecond);

void BM_ReadSettings100Bridges(benchmark::State& state) {
    HostedPage host(quorin_test::PassingPage(100));
    CMoxPage page(nullptr, host.page);
    // Discovery runs once, ahead of the loop, so its cost stays out of the measured time.
    page.FindPageObjects();
    for (auto _ : state) page.ReadSettings();
}
BENCHMARK(BM_ReadSettings100Bridges)->Unit(benchmark::kMicrosecond);

void BM_LoadChangeList1000(benchmark::State& state) {
    HostedPage host(ThousandLines());
    CMoxPage page(nullptr, host.page);
    page.FindPageObjects();
    // Every pass loads into the same page object; the counter below shows the list size left after
    // the last one.
    for (auto _ : state) page.LoadChangeList();
    state.counters["lines"] = page.changeList.GetSize();
}
BENCHMARK(BM_LoadChangeList1000)->Unit(benchmark::kMicrosecond);

void BM_RelinkChangeList1000(benchmark::State& state) {
    HostedPage host(ThousandLines());
    CMoxPage page(nullptr, host.page);
    page.FindPageObjects();
    page.LoadChangeList();
    // The list is loaded once, so from the second pass on this relinks lines that have already
    // been through a relink.
    for (auto _ : state) benchmark::DoNotOptimize(page.RelinkChangeList());
    state.counters["lines"] = page.changeList.GetSize();
}
BENCHMARK(BM_RelinkChangeList1000)->Unit(benchmark::kMicrosecond);

void BM_ShowChangeList1000(benchmark::State& state) {
    HostedPage host(ThousandLines());
    CMoxPage page(nullptr, host.page);
    page.FindPageObjects();
    page.LoadChangeList();
    // Loading and relinking come first and untimed; the loop then shows the same list repeatedly
    // on one page, so later passes start from a page where it was already shown.
    page.RelinkChangeList();
    for (auto _ : state) page.ShowChangeList();
    state.counters["lines"] = page.changeList.GetSize();
}
BENCHMARK(BM_ShowChangeList1000)->Unit(benchmark::kMicrosecond);

}  // namespace
