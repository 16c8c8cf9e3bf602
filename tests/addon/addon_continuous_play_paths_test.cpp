// Continuous play by each forward command the settings can choose, and on a scenario of one
// step: the host program with the real libQuorin.so and the real assistant, every tick counted
// by the host's bounded await-runs. The steps the ticks must show come from a reference
// calculation of the same drawing and the forward commands' rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_script.h"
#include "play_reference.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::HostRun;
using quorin_test::HostScript;
using quorin_test::kPlayingBar;
using quorin_test::PlayRules;
using quorin_test::RefStep;
using quorin_test::StepBoxText;

// The steps the ticks show from the first step with begin-again off: one forward command per
// tick up to the last step, which the next tick shows again as play ends there.
std::vector<std::size_t> TickSteps(const PlayRules& rules,
                                   std::size_t (*forward)(const PlayRules&, std::size_t,
                                                          std::int32_t),
                                   std::int32_t playStep) {
    std::vector<std::size_t> shown;
    for (std::size_t s = 1; s != rules.Count();) {
        s = forward(rules, s, playStep);
        shown.push_back(s);
    }
    shown.push_back(rules.Count());
    return shown;
}

std::size_t OneStep(const PlayRules& rules, std::size_t s, std::int32_t) {
    return rules.Clamp(static_cast<std::int64_t>(s) + 1);
}
std::size_t BySeconds(const PlayRules& rules, std::size_t s, std::int32_t playStep) {
    return rules.Seconds(s, +1, playStep);
}
std::size_t ToStateChange(const PlayRules& rules, std::size_t s, std::int32_t) {
    return rules.FwdMajor(s);
}

TEST(ContinuousPlayByButton, EachTickRunsTheForwardCommandTheSettingChooses) {
    const DemoDrawing drawing;
    const std::vector<RefStep> steps = quorin_test::ReferenceStepsOf(drawing);
    ASSERT_GT(steps.size(), 3u);
    const PlayRules rules{steps};
    // A play step as wide as the widest gap between two steps skips the closer steps.
    const std::int32_t widest = rules.WidestGap();
    const std::vector<std::size_t> oneByOne = TickSteps(rules, OneStep, widest);
    struct Button {
        int number;
        std::size_t (*forward)(const PlayRules&, std::size_t, std::int32_t);
    };
    for (const Button& button : {Button{2, BySeconds}, Button{3, ToStateChange}}) {
        SCOPED_TRACE("CpWhichFwdButton " + std::to_string(button.number));
        const std::vector<std::size_t> expected = TickSteps(rules, button.forward, widest);
        ASSERT_NE(expected, oneByOne);  // else the test could not tell the buttons apart

        HostScript script;
        script.Add("set-text CpMillisecsPause \"= 10\"");
        script.Add("set-text CpWhichFwdButton \"= " + std::to_string(button.number) + "\"");
        script.Add("set-text ButtMillisecsFwd \"= " + std::to_string(widest) + "\"");
        script.Add("set-text CpAtEndBeginAgain \"= no\"");
        script.Add("click CmdCalc_StabTime");
        script.Add("click CmdPlay_GotoStart");
        script.Add("click CmdPlay_ContPlay");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            script.Add("await-runs 1 30000");
            script.Add("dump shape StepNumb");
        }
        script.Add("dump toolbar");
        const int quiet = script.Add("await-runs 1 1000");

        const HostRun run = quorin_test::RunHostScript(drawing.Text(), script.Text());
        std::vector<std::string> texts;
        for (std::size_t n : expected) texts.push_back(StepBoxText(n, steps.size()));
        EXPECT_EQ(run.StepTexts(), texts) << run.output;
        EXPECT_EQ(run.Toolbars(), std::vector<std::string>{kPlayingBar}) << run.output;
        EXPECT_EQ(run.ErrorOfLine(quiet), "await-runs: timed out after 1000 ms") << run.output;
    }
}

// A scenario of one step has nothing to play: continuous play does not start and asks for no
// interval.
TEST(ContinuousPlayByButton, DoesNotStartOnAScenarioOfOneStep) {
    HostScript script;
    script.Add("set-text CpMillisecsPause \"= 10\"");
    script.Add("click CmdCalc_MkTime");  // to the TIME box's 0.000: the first step only
    script.Add("dump shape StepNumb");
    script.Add("click CmdPlay_ContPlay");
    script.Add("dump toolbar");
    const int quiet = script.Add("await-runs 1 1500");

    const HostRun run = quorin_test::RunHostScript(DemoDrawing().Text(), script.Text());
    EXPECT_EQ(run.StepTexts(), std::vector<std::string>{StepBoxText(1, 1)}) << run.output;
    EXPECT_EQ(run.Toolbars(), std::vector<std::string>{kPlayingBar}) << run.output;
    EXPECT_EQ(run.ErrorOfLine(quiet), "await-runs: timed out after 1500 ms") << run.output;
}

}  // namespace
