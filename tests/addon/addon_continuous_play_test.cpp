// Continuous play for real: the host program with the real libQuorin.so, whose timer thread
// starts the real assistant beside the library; the assistant finds the host through the
// running-host registry and triggers the activation icon's cell, which comes back as the tick.
// The pause is shortened through the page's own settings box, and every wait for ticks is the
// host's bounded await-runs, so a lost tick fails the script instead of hanging it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon_fixture/host_process.h"

namespace {

using host_process::ReadFile;
using host_process::ScratchDir;

// Runs `script` in the host on the demo drawing, registered in a registry of its own; the
// host's printed output.
std::string RunHost(const std::string& script) {
    ScratchDir dir;
    const std::string registry = dir.File("registry");
    mkdir(registry.c_str(), 0700);
    std::ofstream(dir.File("script.vhs")) << script;
    pid_t pid = host_process::Spawn(
        {QUORIN_TEST_VHOST, "--registry-dir", registry, "--addon", QUORIN_TEST_LIBRARY, "--script",
         dir.File("script.vhs"), QUORIN_TEST_EXAMPLES "/quorin-demo.json"},
        {"VHOST_REGISTRY_DIR=" + registry}, dir.File("host.out"));
    EXPECT_NE(pid, 0);
    EXPECT_EQ(host_process::WaitExit(pid, 120000), 0);
    return ReadFile(dir.File("host.out"));
}

// The texts the script's "dump shape StepNumb" printed, in order.
std::vector<std::string> StepTexts(const std::string& output) {
    std::vector<std::string> texts;
    const std::string head = "shape StepNumb (2d)\n  text \"";
    for (std::size_t at = output.find(head); at != std::string::npos;
         at = output.find(head, at + 1)) {
        std::size_t start = at + head.size();
        texts.push_back(output.substr(start, output.find('"', start) - start));
    }
    return texts;
}

// Which buttons each "dump toolbar" showed enabled and pressed, as "E/P" strings of 15 digits.
std::vector<std::string> Toolbars(const std::string& output) {
    std::vector<std::string> bars;
    std::size_t at = 0;
    while ((at = output.find("toolbar \"Quorin\"", at)) != std::string::npos) {
        std::string enabled, pressed;
        for (int i = 0; i < 18; ++i) {
            at = output.find('\n', at) + 1;
            std::size_t end = output.find('\n', at);
            std::string line = output.substr(at, end - at);
            if (line.find(": button ") == std::string::npos) continue;
            enabled += line.find(" enabled -1") != std::string::npos ? '1' : '0';
            pressed += line.find(" state -1") != std::string::npos ? '1' : '0';
        }
        bars.push_back(enabled + "/" + pressed);
    }
    return bars;
}

const std::string kContPlayBar = "000000000100000/000000000100000";
const std::string kPlayingBar = "111111111111111/000000000000000";
const std::string kNoScenarioBar = "000000000010100/000000000000000";

const char kStart[] =
    "click CmdCalc_StabTime\n"
    "set-text CpMillisecsPause \"= 10\"\n";

TEST(ContinuousPlay, EachTickShowsTheNextStepUntilASelectionStopsIt) {
    const std::string output = RunHost(std::string(kStart) +
                                       "click CmdPlay_GotoStart\n"
                                       "click CmdPlay_ContPlay\n"
                                       "dump toolbar\n"
                                       "await-runs 3 30000\n"
                                       "dump shape StepNumb\n"
                                       "select Seg.6\n"
                                       "dump toolbar\n"
                                       "wait 300\n"
                                       "dump shape StepNumb\n");
    const std::vector<std::string> steps = StepTexts(output);
    ASSERT_EQ(steps.size(), 2u) << output;
    EXPECT_EQ(steps[0].substr(0, 4), "4  o") << output;
    EXPECT_EQ(steps[1], steps[0]);  // no tick after the stop
    EXPECT_EQ(Toolbars(output), (std::vector<std::string>{kContPlayBar, kPlayingBar})) << output;
}

TEST(ContinuousPlay, AtTheLastStepItStopsOrBeginsAgainAsTheSettingSays) {
    const std::string output = RunHost(std::string(kStart) +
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
    const std::vector<std::string> steps = StepTexts(output);
    ASSERT_EQ(steps.size(), 3u) << output;
    const std::string count = steps[0].substr(steps[0].find("of"));
    EXPECT_EQ(steps[0].substr(0, steps[0].find(' ')) + "  " + count, steps[0]);
    EXPECT_EQ(steps[0], steps[0].substr(steps[0].rfind(' ') + 1) + "  " + count);  // the last
    EXPECT_EQ(steps[1], "1  " + count);
    EXPECT_EQ(steps[2], "2  " + count);
    // A bridge toggle stops continuous play and discards the scenario.
    EXPECT_EQ(Toolbars(output), (std::vector<std::string>{kPlayingBar, kNoScenarioBar})) << output;
    EXPECT_EQ(output.find("await-runs: timed out"), std::string::npos) << output;
}

}  // namespace
