// Play, recalculation and record-mode paths that only show in the middle of a scenario or after
// an earlier gesture: the real libQuorin.so in the in-process host, driven by the host's own
// commands. The steps each command must show come from a reference calculation of the drawing
// and the commands' rules (play_reference.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play_reference.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::kRecordingButtons;
using quorin_test::PlayRules;
using quorin_test::RefStep;
using quorin_test::StepBoxText;
using quorin_test::TimeBoxMs;
using quorin_test::TimeBoxText;
using quorin_test::UserSession;

// The shown step, by its step counter and TIME box.
void ExpectShown(UserSession& user, const std::vector<RefStep>& steps, std::size_t n,
                 std::size_t count) {
    EXPECT_EQ(user.Text("StepNumb"), StepBoxText(n, count));
    EXPECT_EQ(user.Text("Time"), TimeBoxText(steps[n - 1].clock));
}

// Back and Fwd 'x' msecs with a play step shorter than the gaps between some steps: where the
// nearest step to the target is the shown one, the command goes one step instead, also in the
// middle of the scenario. Each walks the whole scenario, forward from the start and back from
// the end.
TEST(PlayBySeconds, FallsBackToOneStepWhereThePlayStepReachesNoOtherStep) {
    DemoDrawing drawing;
    const std::vector<RefStep> steps = quorin_test::ReferenceStepsOf(drawing);
    ASSERT_GT(steps.size(), 3u);
    const PlayRules rules{steps};
    const std::size_t last = steps.size();
    // The smallest play step, and half the widest gap between two steps.
    for (std::int32_t playStep : {1, rules.WidestGap() / 2}) {
        SCOPED_TRACE("play step " + std::to_string(playStep));
        // The walks must fall back somewhere between the ends, or they would not tell a
        // fallback from no fallback.
        bool fallsBackInside = false;
        for (std::size_t s = 2; s < last; ++s) {
            fallsBackInside = fallsBackInside || rules.BySeconds(s, +1, playStep) == s ||
                              rules.BySeconds(s, -1, playStep) == s;
        }
        ASSERT_TRUE(fallsBackInside);

        UserSession user;
        user.Open(drawing);
        user.Do("set-text ButtMillisecsFwd \"= " + std::to_string(playStep) + "\"");
        user.Do("click CmdCalc_StabTime");
        struct Walk {
            const char* start;
            std::size_t from;
            const char* word;
            std::int32_t direction;
        };
        for (const Walk& walk : {Walk{"CmdPlay_GotoStart", 1, "CmdPlay_FwdSeconds", +1},
                                 Walk{"CmdPlay_FwdToEnd", last, "CmdPlay_BackSeconds", -1}}) {
            user.Do(std::string("click ") + walk.start);
            std::size_t shown = walk.from;
            for (std::size_t i = 1; i < last && !::testing::Test::HasFailure(); ++i) {
                SCOPED_TRACE(std::string(walk.word) + " from step " + std::to_string(shown));
                user.Do(std::string("click ") + walk.word);
                shown = rules.Seconds(shown, walk.direction, playStep);
                ExpectShown(user, steps, shown, last);
            }
        }
    }
}

// Calculate forward one step while an earlier step is shown: the steps after it are
// recalculated up to its time first, so the one more step is the step that followed it.
TEST(CalculateForwardOneStep, FromAnEarlierStepRecalculatesToItAndAddsTheNextStep) {
    DemoDrawing drawing;
    const std::vector<RefStep> steps = quorin_test::ReferenceStepsOf(drawing);
    ASSERT_GT(steps.size(), 3u);
    const std::size_t last = steps.size();
    for (std::size_t shown : {std::size_t{1}, std::size_t{2}, last / 2, last - 1}) {
        SCOPED_TRACE("from step " + std::to_string(shown));
        UserSession user;
        user.Open(drawing);
        user.Do("click CmdCalc_StabTime");
        user.Do("set-text Time " + TimeBoxText(steps[shown - 1].clock));
        user.Do("click CmdPlay_ShowTime");
        ExpectShown(user, steps, shown, last);
        user.Do("click CmdCalc_ExtendFwd");
        ExpectShown(user, steps, shown + 1, shown + 1);
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    }
}

// A stored segment-end row: at `t`, `end` of Seg.11 moved from one shape's connection point to
// another's.
std::string MoveRow(UserSession& user, std::int32_t t, const std::string& end,
                    const std::string& from, int fromPoint, const std::string& to, int toPoint) {
    return "\"1 1 " + std::to_string(t) + " " + user.Find("Seg.11")->uniqueId + " " + end + " 1 " +
           user.Find(from)->uniqueId + " Connections.X" + std::to_string(fromPoint) + " 1 " +
           user.Find(to)->uniqueId + " Connections.X" + std::to_string(toPoint) + "\"";
}

// Fixed identifiers for the shapes of a stored row.
const std::string kSegUid = "{00000000-0000-4000-8000-0000000000A8}";
const std::string kHubUid = "{00000000-0000-4000-8000-0000000000A4}";
const std::string kStationUid = "{00000000-0000-4000-8000-0000000000A5}";
// Seg.11's end goes from the end station to the hub's point 3 at 3 s.
const std::string kStationToHubRow = "\"1 1 3000 " + kSegUid + " EndX 1 " + kStationUid +
                                     " Connections.X1 1 " + kHubUid + " Connections.X3\"";

DemoDrawing WithStationToHubLine() {
    DemoDrawing drawing;
    drawing.Set("Seg.11", "uniqueId", kSegUid);
    drawing.Set("Hub.4", "uniqueId", kHubUid);
    drawing.Set("EndStation.5", "uniqueId", kStationUid);
    drawing.Set("ChangeList", "user", quorin_test::Json::array({{{"value", kStationToHubRow}}}));
    return drawing;
}

// Record mode switched on while a segment is the selection compares its next move with where
// its ends are then, although no selection change told the page of it in record mode.
TEST(RecordOn, WithASegmentSelectedComparesItsNextMoveWithWhereItsEndsAreThen) {
    // Selected before there was a scenario, so no selection while playing snapshotted it.
    {
        SCOPED_TRACE("selected before the calculation");
        UserSession user;
        user.Open(DemoDrawing{});
        user.Do("select Seg.11");
        user.Do("click CmdCalc_StabTime");
        user.Do("click CmdPlay_FwdMajorStep");
        const std::int32_t t = TimeBoxMs(user.Text("Time"));
        ASSERT_GT(t, 0);
        user.Do("click CmdRec_OnOff");
        user.Do("drag-end Seg.11 begin to Hub.4 3");
        EXPECT_EQ(user.StoredRows(),
                  std::vector<std::string>{MoveRow(user, t, "BeginX", "Hub.4", 8, "Hub.4", 3)});
        EXPECT_EQ(user.EnabledButtons(), kRecordingButtons);
    }
    // Selected at the start, then moved by the change list as a later step was shown.
    {
        SCOPED_TRACE("moved by the change list after it was selected");
        UserSession user;
        user.Open(WithStationToHubLine());
        user.Do("click CmdCalc_StabTime");
        user.Do("click CmdPlay_GotoStart");
        user.Do("select Seg.11");
        user.Do("click CmdPlay_FwdToEnd");
        const std::int32_t t = TimeBoxMs(user.Text("Time"));
        ASSERT_GT(t, 3000);
        user.Do("click CmdRec_OnOff");
        user.Do("drag-end Seg.11 end to Hub.4 5");
        EXPECT_EQ(user.StoredRows(),
                  (std::vector<std::string>{kStationToHubRow,
                                            MoveRow(user, t, "EndX", "Hub.4", 3, "Hub.4", 5)}));
        EXPECT_EQ(user.EnabledButtons(), kRecordingButtons);
    }
}

// An undo's events are the undo, not the edits they look like: in record mode an undone move
// must not be recorded as a move back, and while playing an undone probe move discards the
// scenario as any undo does (a probe moved by the user only shows another port).
struct UndoCase {
    const char* name;
    std::vector<std::string> edits;  // after the calculation, before the undo
    std::size_t rowsAfter;           // stored rows after the undo
};

const UndoCase kUndoCases[] = {
    {"while playing, of a probe move", {"drag-end QuenbyPortProbe end to Bridge.1/IBridge 7"}, 0},
    {"in record mode, of a recorded move",
     {"click CmdRec_OnOff", "drag-end Seg.11 begin to Hub.4 3"},
     1},
};

TEST(Undo, IsToldFromTheEditItUndoesAndDiscardsTheScenario) {
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        user.Open(DemoDrawing{});
        user.Do("click CmdCalc_StabTime");
        user.Do("click CmdPlay_FwdMajorStep");
        for (const std::string& edit : c.edits) user.Do(edit);
        EXPECT_NE(user.EnabledButtons(), kNoScenarioButtons);  // the edit kept the scenario
        const std::vector<std::string> rows = user.StoredRows();
        ASSERT_EQ(rows.size(), c.rowsAfter);
        user.Do("undo");
        EXPECT_EQ(user.StoredRows(), rows);
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        EXPECT_EQ(user.AdviseCount(), 7u);
        EXPECT_TRUE(user.Boxes().empty());
    }
}

}  // namespace
