// Every way continuous play ends must also cancel the interval it asked the timer thread for:
// an interval left armed starts the assistant once more, which triggers the activation icon of
// whatever page is shown then. The host counts those triggers (await-runs), so after each stop
// a wait for one more must time out. The drawing has a second page with an activation icon of
// its own, so that a stray interval is served on that page too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_script.h"
#include "support/demo_page.h"

namespace {

using quorin_test::HostRun;
using quorin_test::HostScript;
using quorin_test::Json;
using quorin_test::kContPlayBar;
using quorin_test::kNoScenarioBar;
using quorin_test::kPlayingBar;

// The demo drawing with a page "Page-2" that holds only an activation icon.
std::string WithSecondIconPage() {
    Json doc = Json::parse(quorin_test::DemoDrawing().Text());
    Json icon = {{"name", "UlvoActivationIcon"}, {"master", "UlvoActivationIcon"}};
    doc["pages"].push_back(
        {{"name", "Page-2"}, {"shapes", Json::array({icon})}, {"connects", Json::array()}});
    return doc.dump();
}

// The text the host printed between two echoed marks.
std::string Between(const std::string& output, const std::string& from, const std::string& to) {
    std::size_t start = output.find(from + "\n");
    std::size_t end = output.find(to + "\n");
    if (start == std::string::npos || end == std::string::npos || end < start) return "<none>";
    return output.substr(start, end - start);
}

// The pause is long enough for the stop to reach the timer thread before the interval that
// the last tick armed elapses, and the wait after the stop is several pauses long.
const char kPause[] = "set-text CpMillisecsPause \"= 400\"";
const char kQuietWait[] = "await-runs 1 2500";
const std::string kTimedOut = "await-runs: timed out after 2500 ms";

struct StopCase {
    const char* name;
    std::vector<std::string> before;  // before the calculation
    std::string stop;                 // while continuous play runs
    std::vector<std::string> after;   // after the quiet wait
    std::vector<std::string> bars;    // every toolbar dumped from the stop on
    std::string stopMustNotRaise;     // an event the stop must not raise
    std::string afterMustShow;        // what the lines after the quiet wait must print
};

const StopCase kStops[] = {
    {"ASelection", {}, "select Seg.6", {}, {kPlayingBar}, "", ""},
    // The bridge is the selection already, so the menu row runs in continuous play itself, not
    // after a selection change ended it; the bridge is switched off and the scenario goes.
    {"ABridgeToggle",
     {"select Bridge.1"},
     "rclick Bridge.1 1",
     {"dump shape Bridge.1/IBridge"},
     {kNoScenarioBar},
     "EVENT SelectionChanged",
     "LinePattern = \"3\""},
    // The other page has no scenario; the page turned away from is left playing step by step.
    {"TurningToAnotherPage",
     {},
     "page Page-2",
     {"page Page-1", "dump toolbar"},
     {kNoScenarioBar, kPlayingBar},
     "",
     ""},
    {"DeletingThePage", {}, "delete-page Page-1", {}, {kNoScenarioBar}, "", ""},
    // Seg.11's end is pulled free before the calculation; the undo glues it back.
    {"AnUndo", {"drag-end Seg.11 end at 8 1"}, "undo", {}, {kPlayingBar}, "", ""},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppingContinuousPlay : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppingContinuousPlay, LeavesNoIntervalThatWouldStartTheAssistantAgain) {
    const StopCase& c = GetParam();
    HostScript script;
    script.Add(kPause);
    for (const std::string& line : c.before) script.Add(line);
    script.Add("click CmdCalc_StabTime");
    script.Add("click CmdPlay_GotoStart");
    script.Add("click CmdPlay_ContPlay");
    const int tick = script.Add("await-runs 1 30000");
    script.Add("dump toolbar");
    script.Add("trace-events on");
    script.Add("echo --stop--");
    script.Add(c.stop);
    script.Add("echo --stopped--");
    script.Add("trace-events off");
    script.Add("dump toolbar");
    const int quiet = script.Add(kQuietWait);
    for (const std::string& line : c.after) script.Add(line);

    const HostRun run = quorin_test::RunHostScript(WithSecondIconPage(), script.Text());
    EXPECT_EQ(run.ErrorOfLine(tick), "") << run.output;
    EXPECT_EQ(run.ErrorOfLine(quiet), kTimedOut) << run.output;
    std::vector<std::string> bars{kContPlayBar};
    bars.insert(bars.end(), c.bars.begin(), c.bars.end());
    EXPECT_EQ(run.Toolbars(), bars) << run.output;
    const std::string stopTrace = Between(run.output, "--stop--", "--stopped--");
    EXPECT_NE(stopTrace, "<none>") << run.output;
    if (!c.stopMustNotRaise.empty()) {
        EXPECT_EQ(stopTrace.find(c.stopMustNotRaise), std::string::npos) << stopTrace;
    }
    const std::size_t quietEnd = run.output.find(kTimedOut);
    if (!c.afterMustShow.empty() && quietEnd != std::string::npos) {
        EXPECT_NE(run.output.find(c.afterMustShow, quietEnd), std::string::npos) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(EachWay, StoppingContinuousPlay, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
