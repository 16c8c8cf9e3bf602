// Memory that runs out, or reaches a calculation's budget, while the user calculates: the
// add-on library with test hooks loaded into the in-process host, driven by the host's own
// commands. Whatever the failure, the user sees one message, the page stays usable, and the
// add-on keeps answering later commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "play_reference.h"
#include "segment_move_row.h"
#include "support/results_folder.h"
#include "test_hooks.h"
#include "user_session.h"

namespace {

using quorin_test::AtPoint;
using quorin_test::BeginOfSeg11;
using quorin_test::DemoDrawing;
using quorin_test::Hook;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::TimeBoxMs;
using quorin_test::UserSession;
using quorin_test::WithSeg11BeginMoved;

const std::string kNoMemoryToBuild = "[Quorin] Not enough memory to build the scenario";
// The drawing reader's own message for a bridge whose block cannot be had.
const std::string kBridgeNotCreated = "[Quorin] Sys err, the RstBridge was not created!";
const std::string kOutOfMemory =
    "[Quorin] The calculation stopped for want of memory; steps so far shown";
const std::string kMemoryLimit =
    "[Quorin] The calculation stopped at its memory limit; steps so far shown";
const std::string kHeldElsewhere =
    "[Quorin] Stopped: other scenarios hold the memory; Reset one to free it";
// The add-on's answer to a command word it does not know, with the word's length in hex.
const std::string kUnknownWord =
    "[Quorin] Sys Err, unknown Toorbar Cmd received  NoSuchWord,  0000000a";

using FailAfterFn = void (*)(std::int64_t);
using BudgetFn = void (*)(std::int64_t);
using FailLinesFn = void (*)(int);

// A user of the add-on with test hooks; the hooks are disarmed when the session ends, since
// the library may stay loaded for the next test.
class MemoryUser : public UserSession {
  public:
    explicit MemoryUser(DemoDrawing drawing = DemoDrawing{})
        : UserSession(QUORIN_TEST_HOOKS_LIBRARY) {
        Open(drawing.Set("Pusher", "user",
                         quorin_test::Json::array({{{"name", "Cmd"}, {"value", "0"}}})));
    }
    ~MemoryUser() {
        FailAfter(0);
        Budget(0);
        FailResultsFileLines(false);
    }
    void FailAfter(std::int64_t count) {
        Hook<FailAfterFn>("QuorinTestFailAllocationAfter")(count);
    }
    void Budget(std::int64_t bytes) { Hook<BudgetFn>("QuorinTestSetMemoryBudget")(bytes); }
    void FailResultsFileLines(bool fail) {
        Hook<FailLinesFn>("QuorinTestFailResultsFileLines")(fail ? 1 : 0);
    }

    // The add-on run with an unknown command word from a shape's cell formula.
    void RunUnknownWord() {
        Do("set-formula Pusher User.Cmd "
           "\"RUNADDONWARGS(\\\"Quorin\\\",\\\"NoSuchWord\\\")\"");
        Do("trigger Pusher User.Cmd");
    }
    // N of the step counter "n  of  N".
    int StepCount() {
        const std::string counter = Text("StepNumb");
        const std::size_t of = counter.find(" of ");
        return of == std::string::npos ? -1 : std::stoi(counter.substr(of + 4));
    }
    // The steps of a run that stopped at the budget: `steps` of them, or for -1 more than 2
    // and fewer than the `full` run's.
    void ExpectStepsAtTheBudget(int steps, int full) {
        if (steps > 0) {
            EXPECT_EQ(StepCount(), steps);
        } else {
            EXPECT_GT(StepCount(), 2);
            EXPECT_LT(StepCount(), full);
        }
    }
    std::vector<std::string> BoxesSince(std::size_t start) {
        std::vector<std::string> all = Boxes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())), all.end()};
    }
};

// The number of steps of the demo drawing's calculation to stability, memory permitting.
int FullStepCount() {
    MemoryUser user;
    user.Do("click CmdCalc_StabTime");
    EXPECT_TRUE(user.Boxes().empty());
    return user.StepCount();
}

// The allocations the build of the demo drawing makes: the scenario first, then its world
// with the bridges, ports, LANs, nodes, timers and tasks walked into it, the first step, and
// the copy of the world as built (the first checkpoint) that becomes the live world; some 175
// in all for its three bridges. The counts below lie inside the build, the last in that copy.
// The first is the scenario itself; a later one may be a bridge's own block, which the
// drawing reader reports as a bridge not created.
TEST(MemoryRunsOut, InTheBuildTheCalculateCommandFailsWithOneMessageAndNoScenario) {
    const std::int64_t counts[] = {1, 2, 7, 30, 100, 160};
    for (std::int64_t count : counts) {
        SCOPED_TRACE(count);
        MemoryUser user;
        user.FailAfter(count);
        user.Do("click CmdCalc_StabTime");
        ASSERT_EQ(user.Boxes().size(), 1u);
        if (count == 1 || user.Boxes()[0] != kBridgeNotCreated) {
            EXPECT_EQ(user.Boxes()[0], kNoMemoryToBuild);
        }
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        // The add-on still answers, and the next calculation runs in full.
        user.RunUnknownWord();
        EXPECT_EQ(user.BoxesSince(1), std::vector<std::string>{kUnknownWord});
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes().size(), 2u);
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    }
}

TEST(MemoryRunsOut, InTheStepLoopTheStepsSoFarAreShownWithOneMessage) {
    const int full = FullStepCount();
    ASSERT_GT(full, 20);
    // Past the build, and later: every recorded step copies the bridges and ports, some 25
    // allocations a step, so the loop fails some steps in and further on.
    const std::int64_t counts[] = {400, 800};
    int previous = 1;
    for (std::int64_t count : counts) {
        SCOPED_TRACE(count);
        MemoryUser user;
        user.FailAfter(count);
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{kOutOfMemory});
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
        const int steps = user.StepCount();
        EXPECT_GT(steps, previous);
        EXPECT_LT(steps, full);
        previous = steps;
        // The steps so far can be played.
        user.Do("click CmdPlay_FwdToEnd");
        EXPECT_EQ(user.Text("StepNumb"), std::to_string(steps) + "  of  " + std::to_string(steps));
        user.RunUnknownWord();
        EXPECT_EQ(user.BoxesSince(1), std::vector<std::string>{kUnknownWord});
        // Calculating again restarts from a checkpoint and reaches the full run.
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes().size(), 2u);
        EXPECT_EQ(user.StepCount(), full);
    }
}

TEST(MemoryRunsOut, OneStepForwardThatRunsOutKeepsTheSteps) {
    MemoryUser user;
    user.Do("click CmdCalc_StabTime");
    const int full = user.StepCount();
    user.Do("click CmdPlay_FwdToEnd");
    user.FailAfter(1);
    user.Do("click CmdCalc_ExtendFwd");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{kOutOfMemory});
    EXPECT_EQ(user.StepCount(), full);
    // The next step forward is calculated from a checkpoint as if nothing had happened.
    user.Do("click CmdCalc_ExtendFwd");
    EXPECT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.StepCount(), full + 1);
}

// A calculation asked for while playing first restarts the live world from a checkpoint: a
// copy that cannot be had keeps every step and the page playing.
TEST(MemoryRunsOut, ARecalculationWhoseRestartRunsOutKeepsTheSteps) {
    MemoryUser user;
    user.Do("click CmdCalc_StabTime");
    const int full = user.StepCount();
    user.FailAfter(1);
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{kOutOfMemory});
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    EXPECT_EQ(user.StepCount(), full);
    user.RunUnknownWord();
    EXPECT_EQ(user.BoxesSince(1), std::vector<std::string>{kUnknownWord});
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes().size(), 2u);
    EXPECT_EQ(user.StepCount(), full);
}

// --- a change-list line applied when the calculation stops ---

// Memory that runs out anywhere in a calculation whose line moves a segment end: before the
// line, while the move is read back into the live world, in the tick or the step after it, or
// later. However the run ends, the steps so far are shown with one message, and each step the
// user goes to shows the segment end where the change list puts it at that step's time: on
// point 8 before 2.5 s, on point 3 from then on.
TEST(MemoryRunsOut, AroundAChangeListLineEveryStepShowsTheSegmentEndOfItsTime) {
    constexpr std::int32_t kMoveMs = 2500;
    const DemoDrawing drawing = WithSeg11BeginMoved(kMoveMs, 3);
    // How many runs ended before the line's time, at it (the line applied, its step not
    // recorded) and after it.
    int before = 0, atTheLine = 0, after = 0;
    for (std::int64_t count = 300; count <= 700; ++count) {
        SCOPED_TRACE(count);
        MemoryUser user(drawing);
        user.FailAfter(count);
        user.Do("click CmdCalc_StabTime");
        user.FailAfter(0);
        ASSERT_EQ(user.Boxes().size(), 1u);
        user.Do("click CmdPlay_GotoStart");
        EXPECT_EQ(BeginOfSeg11(user), AtPoint(8)) << user.Text("StepNumb");
        user.Do("click CmdPlay_FwdToEnd");
        const std::int32_t end = TimeBoxMs(user.Text("Time"));
        EXPECT_EQ(BeginOfSeg11(user), AtPoint(end < kMoveMs ? 8 : 3)) << user.Text("StepNumb");
        (end < kMoveMs ? before : end == kMoveMs ? atTheLine : after) += 1;
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(atTheLine, 0);
    EXPECT_GT(after, 0);
}

TEST(MemoryBudget, ACalculationEndsAtItsBudgetWithTheStepsSoFar) {
    const int full = FullStepCount();
    struct Case {
        const char* name;
        std::int64_t budget;
        int steps;  // -1: fewer than the full run, more than 2
    };
    // The budget is looked at after every recorded step: a budget below what the build
    // already holds ends the run at the first step the loop records.
    const Case cases[] = {
        {"below the build", 1, 2},
        // The demo's build holds some 40 KB; its full run some 180 KB.
        {"a part of the run's", 100000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUser user;
        const std::int64_t budget = c.budget;
        user.Budget(budget);
        const std::size_t before = user.Boxes().size();
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.BoxesSince(before), std::vector<std::string>{kMemoryLimit});
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
        user.ExpectStepsAtTheBudget(c.steps, full);
        // With the machine's budget the same drawing calculates in full.
        user.Budget(0);
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.BoxesSince(before).size(), 1u);
        EXPECT_EQ(user.StepCount(), full);
    }
}

// The budget is one for the whole process, so what another page's scenario holds counts
// against a calculation here. When the other scenarios hold more than the calculation's own,
// the message says that they hold the memory; when its own steps hold more, it is the message
// of the budget reached.
TEST(MemoryBudget, ReachedWhileAnotherPageHoldsAScenarioTheMessageSaysWhoHoldsTheMemory) {
    const int full = FullStepCount();
    // The demo's build holds some 40 KB, its full run some 180 KB.
    constexpr std::int64_t kBudget = 150000;
    struct Case {
        const char* name;
        const char* otherCalculation;  // on the other page, first
        std::string otherMessage;      // what the other page's calculation said
        std::string message;           // what the calculation here says
        int steps;                     // -1: fewer than the full run, more than 2
    };
    const Case cases[] = {
        // The other run stops at the budget, so the first step this one records is past it.
        {"another scenario at the budget", "CmdCalc_StabTime", kMemoryLimit, kHeldElsewhere, 2},
        // The TIME box reads 0: the other page's calculation to TIME only builds.
        {"another scenario just built", "CmdCalc_MkTime", "", kMemoryLimit, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUser user;  // the other page, quorin-test.vsd
        user.Budget(kBudget);
        user.Do(std::string("click ") + c.otherCalculation);
        std::vector<std::string> said;
        if (!c.otherMessage.empty()) said.push_back(c.otherMessage);
        EXPECT_EQ(user.Boxes(), said);
        user.Open(DemoDrawing{}, "quorin-second.vsd");
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.BoxesSince(said.size()), std::vector<std::string>{c.message});
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
        user.ExpectStepsAtTheBudget(c.steps, full);
        // Discarding the other page's scenario frees what it held: the same calculation here
        // then goes on until its own steps reach the budget.
        user.Do("activate quorin-test.vsd");
        user.Do("click CmdCalc_Reset");
        user.Do("activate quorin-second.vsd");
        user.Do("click CmdCalc_Reset");
        const std::size_t before = user.Boxes().size();
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.BoxesSince(before), std::vector<std::string>{kMemoryLimit});
        user.ExpectStepsAtTheBudget(-1, full);
        // Recalculated by a later command, the steps the page kept are still its own.
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.BoxesSince(before + 1), std::vector<std::string>{kMemoryLimit});
    }
}

using Folder = quorin_test::ResultsFolder;
using quorin_test::ReadFile;

// The results file is written after the calculation, from display lines of every step that
// take ordinary memory: after a calculation that filled the memory, they may not be had. The
// file is then a failed write (the earlier one kept, nothing left beside it), said once, and
// the steps calculated are shown as after any calculation.
TEST(MemoryRunsOut, WhileTheResultsFileIsMadeItIsAFailedWriteAndTheStepsAreShown) {
    const int full = FullStepCount();
    Folder folder;
    const std::string file = folder.path + "/results.txt";
    // An earlier results file: two empty lines, then the whole header with the title.
    const std::string earlier =
        "\n\n\n" + std::string(66, '*') + "\n*\nresults\n\nan earlier run\n";
    const std::string fileFailed = "[Quorin] The results file could not be written: " + file +
                                   " (Cannot allocate memory); the file at that name is unchanged";
    struct Case {
        const char* name;
        std::int64_t failAllocation;  // 0: the calculation itself has memory enough
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"after a calculation to stability", 0, {fileFailed}},
        {"after a calculation that ran out", 400, {kOutOfMemory, fileFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary) << earlier;
        DemoDrawing drawing;
        drawing.Text("MakeResultsFile", "Make Results File   =   Yes");
        drawing.Text("ResultsPath", "Path to Results file   =   " + folder.path);
        drawing.Text("ScenarioTitle", "results");
        MemoryUser user(drawing);
        user.FailAfter(c.failAllocation);
        user.FailResultsFileLines(true);
        user.Do("click CmdCalc_StabTime");
        user.FailResultsFileLines(false);
        EXPECT_EQ(user.Boxes(), c.boxes);
        EXPECT_EQ(ReadFile(file), earlier);
        EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
        const int steps = user.StepCount();
        if (c.failAllocation == 0) {
            EXPECT_EQ(steps, full);
        } else {
            EXPECT_GT(steps, 1);
            EXPECT_LT(steps, full);
        }
        user.Do("click CmdPlay_FwdToEnd");
        EXPECT_EQ(user.Text("StepNumb"), std::to_string(steps) + "  of  " + std::to_string(steps));
        user.RunUnknownWord();
        EXPECT_EQ(user.BoxesSince(c.boxes.size()), std::vector<std::string>{kUnknownWord});
        // Calculating again reaches the full run; a recalculation writes no results file.
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.BoxesSince(c.boxes.size() + 1), std::vector<std::string>{});
        EXPECT_EQ(user.StepCount(), full);
        EXPECT_EQ(ReadFile(file), earlier);
    }
}

}  // namespace
