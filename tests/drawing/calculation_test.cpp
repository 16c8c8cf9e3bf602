// Building and calculating the demo drawing: what the build writes into the drawing, the
// results file and the Activity List of a calculation to stability against the texts the
// engine gives for the same network (tests/engine/golden), and the results file's place and
// failures. The calculation's own stop rules are tested against networks built in code.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/calculation.h"
#include "drawing/results_file.h"
#include "drawing/startup_power.h"
#include "drawing/step_display.h"
#include "drawn_page.h"
#include "engine/demo_network.h"
#include "engine/scenario_harness.h"
#include "support/results_folder.h"

namespace {

using drawn::Network;
using quorin_test::ReadFile;
using quorin_test::ResultsFolder;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Network Demo(const std::string& folder) {
    return Network::Demo()
        .Setting("StabilitySecs", std::to_string(kDemoStabilitySecs))
        .Setting("BackstopSecs", std::to_string(kDemoBackstopSecs))
        .Setting("MakeResultsFile", "Yes")
        .Setting("ResultsPath", folder);
}

TEST(DemoCalculation, BuildWritesTheNumbersAndTheFirstStep) {
    ResultsFolder folder;
    DrawnPage p(Demo(folder.path));
    p.page.StartStopwatch();
    ASSERT_GE(BuildScenario(p.page), 0);
    // The bridge-ID boxes ask for 1, 2 and 3; the segments carry their LANs in walk order.
    EXPECT_EQ(p.Data("Bridge.1/IdOfBridge", 3), "1");
    EXPECT_EQ(p.Data("Bridge.2/IdOfBridge", 3), "2");
    EXPECT_EQ(p.Data("Bridge.3/IdOfBridge", 3), "3");
    EXPECT_EQ(p.Data("Seg.6", 1), "1");
    EXPECT_EQ(p.Data("Seg.7", 1), "2");
    for (const char* seg : {"Seg.8", "Seg.9", "Seg.10", "Seg.11"})
        EXPECT_EQ(p.Data(seg, 1), "3") << seg;
    EXPECT_EQ(p.Scenario().GetSnapshotCount(), 1);
    EXPECT_EQ(p.Scenario().GetCheckpointCount(), 1);

    ASSERT_EQ(CalculateWithResultsFile(p.page), 0);
    SimScenario& s = p.Scenario();
    const int32_t stable = s.FindLastRoleChange()->Clock();
    char stab[32];
    std::snprintf(stab, sizeof stab, "%d.%03d", stable / 1000, stable % 1000);
    EXPECT_EQ(p.Text("InterestingTimeStab"), stab);

    s.SetDisplayPosition(s.GetFirstStep());
    Redisplay(p.page);
    p.page.ShowElapsedTime();
    EXPECT_EQ(p.Text("StepNumb"), "1  of  " + std::to_string(s.GetSnapshotCount()));
    EXPECT_EQ(p.Text("Time"), "0.000");
    EXPECT_EQ(p.Text("Bridge.1/IdOfBridge"), "1");
    EXPECT_EQ(p.Text("Bridge.3/IdOfBridge"), "3");
    const std::string elapsed = p.Text("RealElapsedTime");
    ASSERT_GE(elapsed.size(), 4u);
    EXPECT_EQ(elapsed.substr(elapsed.size() - 3, 1), ".");
    EXPECT_EQ(elapsed.find_first_not_of("0123456789."), std::string::npos);
}

TEST(DemoCalculation, ResultsFileAndActivityListMatchTheEngine) {
    ResultsFolder folder;
    DrawnPage p(Demo(folder.path));
    ASSERT_GE(BuildScenario(p.page), 0);
    ASSERT_EQ(CalculateWithResultsFile(p.page), 0);
    EXPECT_TRUE(p.hosted.boxes.empty());
    const std::string results = ReadFile(folder.path + "/results.txt");
    EXPECT_EQ(results, ReadFile(QUORIN_GOLDEN_DIR "/demo-results.txt"));

    // The Activity List at the last step: the column header, an empty line and the 38 display
    // lines before the last step's separator, its own lines marked, each padded to 89
    // characters and closed by ".".
    SimScenario& s = p.Scenario();
    s.SetDisplayPosition(s.GetNewestStep());
    Redisplay(p.page);
    const std::vector<std::string> all = Lines(ReadFile(QUORIN_GOLDEN_DIR "/demo-activity.txt"));
    ASSERT_GT(all.size(), 45u);
    // all: two header lines, an empty line, the display lines, a last empty line.
    std::vector<std::string> display(all.begin() + 3, all.end() - 1);
    size_t lastStepStart = display.size() - 1;
    while (lastStepStart > 0 && display[lastStepStart].substr(1, 13) == std::string(13, ' '))
        --lastStepStart;
    for (size_t i = lastStepStart; i < display.size(); ++i) display[i][0] = '#';
    std::vector<std::string> expected = {all[0], all[1], ""};
    expected.insert(expected.end(), display.end() - 1 - 38, display.end() - 1);
    std::string text;
    for (std::string line : expected) {
        line.resize(89, ' ');
        text += line + ".\n";
    }
    EXPECT_EQ(p.Text("ActivityList"), text);

    // A second build and calculation of the same drawing writes the same file.
    ASSERT_GE(BuildScenario(p.page), 0);
    ASSERT_EQ(CalculateWithResultsFile(p.page), 0);
    EXPECT_EQ(ReadFile(folder.path + "/results.txt"), results);
}

TEST(DemoCalculation, ResultsFileStaysInItsFolder) {
    ResultsFolder folder;
    DrawnPage p(Demo(folder.path).SetPageObject("ScenarioTitle", "text", "../escape"));
    ASSERT_GE(BuildScenario(p.page), 0);
    ASSERT_EQ(CalculateWithResultsFile(p.page), 0);
    EXPECT_EQ(access((folder.path + "/.._escape.txt").c_str(), F_OK), 0);
    EXPECT_NE(access("/tmp/escape.txt", F_OK), 0);
}

TEST(DemoCalculation, AFileThatCannotBeOpenedChangesNothingButAMessage) {
    ResultsFolder folder;
    DrawnPage plain(Demo(folder.path).Setting("MakeResultsFile", "No"));
    ASSERT_GE(BuildScenario(plain.page), 0);
    ASSERT_EQ(CalculateWithResultsFile(plain.page), 0);
    EXPECT_EQ(access((folder.path + "/results.txt").c_str(), F_OK),
              -1);  // no file without the setting

    DrawnPage p(Demo(folder.path + "/missing"));
    ASSERT_GE(BuildScenario(p.page), 0);
    ASSERT_EQ(CalculateWithResultsFile(p.page), 0);
    ASSERT_EQ(p.hosted.boxes.size(), 1u);
    EXPECT_EQ(p.hosted.boxes[0].text,
              "The results file cannot be opened: " + folder.path +
                  "/missing/results.txt; no file can be made in the folder " + folder.path +
                  "/missing (No such file or directory)");
    EXPECT_EQ(AllLines(p.Scenario()), AllLines(plain.Scenario()));
}

// The stop rules of the three modes, on a network built in code.
TEST(CalculationModes, StopRules) {
    ScenarioNet run;
    RstBridge* a = run.net.AddBridge(0x111);
    RstBridge* b = run.net.AddBridge(0x222);
    run.net.Link(a, b);
    run.Build();
    SimScenario& s = run.scenario;
    CalcLimits limits;

    // A target equal to the clock: nothing runs.
    EXPECT_EQ(RunCalculation(s, CalcMode_ToTime, 0, limits, nullptr).result, 0);
    EXPECT_EQ(s.GetSnapshotCount(), 1);
    // One millisecond later: exactly one iteration, a step at the target.
    RunCalculation(s, CalcMode_ToTime, 1, limits, nullptr);
    EXPECT_EQ(s.GetSnapshotCount(), 2);
    EXPECT_EQ(s.GetNewestStep()->Clock(), 1);
    // A quiet stretch: a step at the target though nothing happened in it.
    RunCalculation(s, CalcMode_ToTime, 1500, limits, nullptr);
    EXPECT_EQ(s.GetNewestStep()->Clock(), 1500);
    EXPECT_EQ(s.GetLiveWorld()->Clock(), 1500);
    // One more step: the next tick with anything in it.
    const int32_t steps = s.GetSnapshotCount();
    RunCalculation(s, CalcMode_OneStep, 0, limits, nullptr);
    EXPECT_EQ(s.GetSnapshotCount(), steps + 1);
    EXPECT_EQ(s.GetNewestStep()->Clock(), s.GetLiveWorld()->Clock());
    // A target already passed runs on to the long limit.
    limits.longLimitMs = 3000;
    RunCalculation(s, CalcMode_ToTime, 10, limits, nullptr);
    EXPECT_EQ(s.GetLiveWorld()->Clock(), 3001);
    // Stability longer than the backstop: the run ends at the backstop, not stable.
    limits.backstopMs = 5000;
    limits.stabilityMs = 60000;
    const CalcOutcome o = RunCalculation(s, CalcMode_Stable, 0, limits, nullptr);
    EXPECT_FALSE(o.stable);
    EXPECT_EQ(s.GetLiveWorld()->Clock(), 5001);
}

TEST(CalculationModes, CheckpointCadence) {
    ScenarioNet run;
    RstBridge* a = run.net.AddBridge(0x111);
    RstBridge* b = run.net.AddBridge(0x222);
    RstBridge* c = run.net.AddBridge(0x333);
    run.net.Link(a, b);
    run.net.Link(b, c);
    run.net.Link(c, a);
    run.Build();
    CalcLimits limits;
    limits.checkpointEvery = 50;
    limits.stabilityMs = 20000;
    RunCalculation(run.scenario, CalcMode_Stable, 0, limits, nullptr);
    const SimScenario& s = run.scenario;
    // The build's checkpoint at step 1, then one at every multiple of 50 steps.
    ASSERT_EQ(s.GetCheckpointCount(), 1 + s.GetSnapshotCount() / 50);
    for (int32_t i = 2; i <= s.GetCheckpointCount(); ++i)
        EXPECT_EQ(s.GetCheckpoint(i)->stepCounter, 50 * (i - 1));
}

TEST(CalculationLimits, SettingsAreHeldInRange) {
    PageSettings settings;
    settings.backstopSecs = 3000000;  // in ms it overflows 32 bits
    settings.stabilitySecs = 3000000;
    const CalcLimits limits = LimitsFromSettings(settings);
    EXPECT_EQ(limits.backstopMs, 0x7FFFFFFE);
    EXPECT_EQ(limits.longLimitMs, 0x7FFFFFFE);
    EXPECT_EQ(limits.stabilityMs, 0x7FFFFFFE);
    EXPECT_EQ(SaturatingAdd(0x7FFFFFF0, 1000), 0x7FFFFFFF);
    EXPECT_EQ(SaturatingAdd(-0x7FFFFFF0, -1000), -0x7FFFFFFF - 1);
    EXPECT_EQ(SaturatingAdd(5, -1), 4);
}

TEST(StartupPower, TimesNeverFallAtZero) {
    EXPECT_EQ(StartupPowerTime(0), 1);
    EXPECT_EQ(StartupPowerTime(16), 1);
    EXPECT_EQ(StartupPowerTime(17), 1);
    EXPECT_EQ(StartupPowerTime(33), 2);
    EXPECT_EQ(StartupPowerTime(32767), 1999);
}

}  // namespace
