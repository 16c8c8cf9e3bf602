// Continuous play for real: the host program with the real libQuorin.so, whose timer thread
// starts the real assistant beside the library; the assistant finds the host through the
// running-host registry and triggers the activation icon's cell, which comes back as the tick.
// The pause is shortened through the page's own settings box, and every wait for ticks is the
// host's bounded await-runs, so a lost tick fails the script instead of hanging it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon_fixture/host_process.h"
#include "host_script.h"

namespace {

using quorin_test::HostRun;
using quorin_test::kContPlayBar;
using quorin_test::kNoScenarioBar;
using quorin_test::kPlayingBar;

// Runs `script` in the host on the demo drawing; every line must succeed.
HostRun RunHost(const std::string& script) {
    HostRun run = quorin_test::RunHostScript(
        host_process::ReadFile(QUORIN_TEST_EXAMPLES "/quorin-demo.json"), script);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return run;
}

const char kStart[] =
    "click CmdCalc_StabTime\n"
    "set-text CpMillisecsPause \"= 10\"\n";

TEST(ContinuousPlay, EachTickShowsTheNextStepUntilASelectionStopsIt) {
    const HostRun run = RunHost(std::string(kStart) +
                                "click CmdPlay_GotoStart\n"
                                "click CmdPlay_ContPlay\n"
                                "dump toolbar\n"
                                "await-runs 3 30000\n"
                                "dump shape StepNumb\n"
                                "select Seg.6\n"
                                "dump toolbar\n"
                                "wait 300\n"
                                "dump shape StepNumb\n");
    const std::vector<std::string> steps = run.StepTexts();
    ASSERT_EQ(steps.size(), 2u) << run.output;
    EXPECT_EQ(steps[0].substr(0, 4), "4  o") << run.output;
    EXPECT_EQ(steps[1], steps[0]);  // no tick after the stop
    EXPECT_EQ(run.Toolbars(), (std::vector<std::string>{kContPlayBar, kPlayingBar})) << run.output;
}

TEST(ContinuousPlay, AtTheLastStepItStopsOrBeginsAgainAsTheSettingSays) {
    const HostRun run = RunHost(std::string(kStart) +
                                "click CmdPlay_FwdToEnd\n"
                                "set-text CpAtEndBeginAgain \"= no\"\n"
                                "click CmdPlay_ContPlay\n"
                                "await-runs 1 30000\n"
                                "dump toolbar\n"
                                "dump shape StepNumb\n"
                                "set-text CpAtEndBeginAgain \"= yes\"\n"
                                "click CmdPlay_ContPlay\n"
                                "await-runs 1 30000\n"
                                "dump shape StepNumb\n"
                                "await-runs 1 30000\n"
                                "dump shape StepNumb\n"
                                "rclick Bridge.1 1\n"
                                "dump toolbar\n"
                                "wait 300\n");
    const std::vector<std::string> steps = run.StepTexts();
    ASSERT_EQ(steps.size(), 3u) << run.output;
    const std::string count = steps[0].substr(steps[0].find("of"));
    EXPECT_EQ(steps[0].substr(0, steps[0].find(' ')) + "  " + count, steps[0]);
    EXPECT_EQ(steps[0], steps[0].substr(steps[0].rfind(' ') + 1) + "  " + count);  // the last
    EXPECT_EQ(steps[1], "1  " + count);
    EXPECT_EQ(steps[2], "2  " + count);
    // A bridge toggle stops continuous play and discards the scenario.
    EXPECT_EQ(run.Toolbars(), (std::vector<std::string>{kPlayingBar, kNoScenarioBar}))
        << run.output;
    EXPECT_EQ(run.output.find("await-runs: timed out"), std::string::npos) << run.output;
}

}  // namespace
