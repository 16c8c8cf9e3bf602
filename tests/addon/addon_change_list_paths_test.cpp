// The Change List in situations a user meets: a drawing opened with stored lines and edited
// through the Change List menu before anything was calculated, two recorded moves of the same
// segment end played back and forth, and a stored move whose re-read a recalculation refuses.
// The real libQuorin.so in the in-process host, driven by the host's own commands. The rows,
// list lines and positions expected here are written out from the stored row format, the
// list's text format and the rule that a step shows every line timed at or before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "change_list_text.h"
#include "play_reference.h"
#include "segment_move_row.h"
#include "user_session.h"

namespace {

using quorin_test::AtPoint;
using quorin_test::BeginOfSeg11;
using quorin_test::DemoDrawing;
using quorin_test::Json;
using quorin_test::kListHeader;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::ListTime;
using quorin_test::Padded;
using quorin_test::TimeBoxMs;
using quorin_test::TimeBoxText;
using quorin_test::UserSession;

// --- the Change List menu before any calculation ---

const char kBodyId[] = "{0A0B0C0D-1111-4222-8333-444455556666}";

// Bridge 2's power going off at `ms`, as a stored row: type 2, one reserved word, the time,
// the body's unique id, power before (1, on) and after (3, off).
std::string PowerRow(int ms) { return "\"2 1 " + std::to_string(ms) + " " + kBodyId + " 1 3\""; }

// The same line in the list's text: time, bridge name and number, the two powers.
std::string PowerLine(int ms) {
    return ListTime(ms) + Padded("Bridge.2  2", 29) + Padded("pow_ON", 24) + " pow_OFF";
}

// The demo drawing as saved with one stored line, its Change List text showing only the header.
// A calculation has written the bridge number into the bridge-ID box's third data field, where
// the list's text takes it from.
DemoDrawing WithStoredPowerLine() {
    DemoDrawing drawing;
    drawing.Set(
        "Bridge.2", "override",
        {{"IdOfBridge", {{"data1", "2"}, {"data3", "2"}}}, {"IBridge", {{"uniqueId", kBodyId}}}});
    drawing.Set("ChangeList", "user", Json::array({{{"value", PowerRow(4000)}}}));
    return drawing;
}

struct NoScenarioCase {
    const char* name;
    std::string editedText;  // set as the list's text before the command; empty for none
    const char* row;         // the Change List menu row chosen
    std::vector<std::string> rows;
    std::string text;
};

const std::vector<NoScenarioCase> kNoScenarioCases = {
    {"restore shows the stored line",
     "",
     "Cancel",
     {PowerRow(4000)},
     kListHeader + PowerLine(4000)},
    {"accept takes the edited time",
     kListHeader + PowerLine(7250),
     "Accept",
     {PowerRow(7250)},
     kListHeader + PowerLine(7250)},
    {"accept of an X deletes the line",
     kListHeader + "  X" + PowerLine(4000).substr(3),
     "Accept",
     {},
     kListHeader},
    {"delete all removes the stored rows", "", "Delete all", {}, kListHeader},
    {"delete all after an edit", kListHeader + PowerLine(7250), "Delete all", {}, kListHeader},
};

TEST(ChangeListBeforeCalculating, TheMenuFindsTheListAndWorksOnItsStoredRows) {
    for (const NoScenarioCase& c : kNoScenarioCases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        user.Open(WithStoredPowerLine());
        ASSERT_EQ(user.StoredRows(), std::vector<std::string>{PowerRow(4000)});
        if (!c.editedText.empty()) user.Do("set-text ChangeList \"" + c.editedText + "\"");
        user.Do("rclick ChangeList \"" + std::string(c.row) + "\"");
        EXPECT_EQ(user.StoredRows(), c.rows);
        EXPECT_EQ(user.Text("ChangeList"), c.text);
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        EXPECT_TRUE(user.Boxes().empty());
    }
}

TEST(ChangeListBeforeCalculating, WhatTheMenuLeftIsWhatTheNextCalculationReplays) {
    UserSession user;
    user.Open(WithStoredPowerLine());
    user.Do("rclick ChangeList \"Delete all\"");
    user.Do("set-text Time 5.000");
    user.Do("click CmdCalc_MkTime");
    // No line is left to switch bridge 2 off.
    EXPECT_EQ(user.Formula("Bridge.2/IBridge", "LinePattern"), "1");
    EXPECT_EQ(user.Text("ChangeList"), kListHeader);
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
}

// --- stored rows that give no line ---

// Rows a drawing made elsewhere may hold that give no line: an unknown type, texts beyond the
// ANSI code page (Greek, Chinese, a character outside the 16-bit plane) and one within it, and
// a power row that would read as a line only with its identifier's last character narrowed.
const std::vector<std::string> kUnreadRows = {
    "\"9 1 100 unknown-kind\"",
    "\"7 1 200 αβγ-kept\"",
    "\"7 1 250 café\"",
    "\"8 1 300 漢字 \U0001F600\"",
    "\"2 1 3500 {0A0B0C0D-1111-4222-8333-44445555666Ω} 1 3\"",
};

const std::string kUnreadTold =
    "[Quorin] These Change List rows could not be read and are kept in the drawing as they are: ";

// The stored power line at 4000 ms, second among the unread rows.
DemoDrawing WithUnreadRows() {
    DemoDrawing drawing = WithStoredPowerLine();
    Json rows = Json::array();
    for (const std::string& row : kUnreadRows) {
        rows.push_back({{"value", row}});
        if (rows.size() == 1) rows.push_back({{"value", PowerRow(4000)}});
    }
    drawing.Set("ChangeList", "user", rows);
    return drawing;
}

struct UnreadRowsCase {
    const char* name;
    bool calculated;                    // the commands are given with a scenario shown
    std::vector<std::string> commands;  // that store the list
    std::vector<std::string> lineRows;  // stored after the unread rows
};

const std::vector<UnreadRowsCase> kUnreadRowsCases = {
    {"accept of an edited time",
     true,
     {"edit-line ChangeList 3 \"  7.250    x\"", "rclick ChangeList Accept"},
     {PowerRow(7250)}},
    {"accept of an X before calculating",
     false,
     {"set-text ChangeList \"" + kListHeader + "  X" + PowerLine(4000).substr(3) + "\"",
      "rclick ChangeList Accept"},
     {}},
    {"delete all", true, {"rclick ChangeList \"Delete all\""}, {}},
    {"delete all before calculating", false, {"rclick ChangeList \"Delete all\""}, {}},
};

// Every store writes the rows that gave no line back as they were, character for character,
// before the list's rows; Delete all removes the lines alone. The next build names the rows
// again, at their new places.
TEST(ChangeListUnreadRows, AreStoredBackAsTheyWereAndNamedAgain) {
    for (const UnreadRowsCase& c : kUnreadRowsCases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        user.Open(WithUnreadRows());
        if (c.calculated) {
            user.Do("click CmdCalc_StabTime");
            EXPECT_EQ(user.Boxes(), std::vector<std::string>{kUnreadTold + "1, 3, 4, 5, 6"});
            ASSERT_EQ(user.Text("ChangeList"), kListHeader + PowerLine(4000));
        }
        for (const std::string& command : c.commands) user.Do(command);
        std::vector<std::string> rows = kUnreadRows;
        rows.insert(rows.end(), c.lineRows.begin(), c.lineRows.end());
        EXPECT_EQ(user.StoredRows(), rows);
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);

        user.Do("clear-msgboxes");
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{kUnreadTold + "1, 2, 3, 4, 5"});
    }
}

// --- two lines on one segment end ---

TEST(ChangeListPlayback, TwoMovesOfOneSegmentEndAreAppliedInTurnAndUndoneLastFirst) {
    UserSession user;
    user.Open(DemoDrawing());
    ASSERT_EQ(BeginOfSeg11(user), AtPoint(8));
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    user.Do("click CmdPlay_FwdMajorStep");
    user.Do("click CmdPlay_FwdMajorStep");
    const int first = TimeBoxMs(user.Text("Time"));
    ASSERT_GT(first, 0);
    // Recorded at `first`: point 8 to point 3; one step later: point 3 to point 6.
    user.Do("click CmdRec_OnOff");
    user.Do("drag-end Seg.11 begin to Hub.4 3");
    user.Do("click CmdRec_OnOff");
    user.Do("click CmdCalc_ExtendFwd");
    const int second = TimeBoxMs(user.Text("Time"));
    ASSERT_GT(second, first);
    user.Do("click CmdRec_OnOff");
    user.Do("drag-end Seg.11 begin to Hub.4 6");
    user.Do("click CmdRec_OnOff");
    ASSERT_EQ(user.StoredRows().size(), 2u);
    user.Do("set-text Time 5.000");
    user.Do("click CmdCalc_MkTime");
    ASSERT_EQ(user.EnabledButtons(), kPlayingButtons);

    // A step shows every line timed at or before its clock.
    auto pointAt = [&](int ms) { return ms < first ? 8 : ms < second ? 3 : 6; };
    struct Move {
        const char* command;
        int ms;  // the TIME box for "show at TIME"; otherwise the step's time is read
    };
    const Move moves[] = {
        {"click CmdPlay_GotoStart", 0},
        {"click CmdPlay_FwdToEnd", 0},   // both lines forward, in turn
        {"click CmdPlay_GotoStart", 0},  // both back, the later first
        {"show", second},
        {"show", first},   // the later line back alone
        {"show", second},  // the later line forward alone
        {"show", first - 1},
        {"click CmdPlay_FwdToEnd", 0},
        {"show", first},
        {"click CmdPlay_GotoStart", 0},
        {"show", 5000},
    };
    for (const Move& m : moves) {
        std::string command = m.command;
        if (command == "show") {
            user.Do("set-text Time " + TimeBoxText(m.ms));
            command = "click CmdPlay_ShowTime";
        }
        user.Do(command);
        const int shownMs = TimeBoxMs(user.Text("Time"));
        SCOPED_TRACE(command + ", shown at " + TimeBoxText(shownMs));
        if (m.ms == first || m.ms == second) {
            EXPECT_EQ(shownMs, m.ms);  // a step exists where each line was recorded
        }
        EXPECT_EQ(BeginOfSeg11(user), AtPoint(pointAt(shownMs)));
    }
    EXPECT_TRUE(user.Boxes().empty());
}

// A recalculation whose re-read of the drawing after a line is refused (a bridge's number box
// edited since the build) stops at the line's step with the refusal's message. The drawing
// then holds the line, as that step does, and every step the user goes to shows the segment
// end where the change list puts it at that step's time.
TEST(ChangeListPlayback, ARefusedRereadAfterALineLeavesEveryStepShowingItsOwnEnd) {
    constexpr std::int32_t kMoveMs = 2500;
    struct Edit {
        const char* data3;  // Bridge.3's number box
        const char* message;
    };
    const Edit edits[] = {
        {"999", "[Quorin] A bridge or port was added or removed since the build"},
        {"", "[Quorin] Sys err, Bridge Number not in data3 on subsequent walk"},
    };
    struct Move {
        const char* command;  // none: the step the recalculation shows
        std::int32_t ms;      // the step it shows; -1 for any
    };
    const Move moves[] = {
        {"", -1},
        {"click CmdPlay_FwdToEnd", kMoveMs},  // the steps end at the line's own time
        {"click CmdPlay_GotoStart", 0},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.message);
        UserSession user;
        user.Open(quorin_test::WithSeg11BeginMoved(kMoveMs, 3));
        user.Do("click CmdCalc_StabTime");
        user.Do("click CmdPlay_GotoStart");
        user.Do(std::string("set-data Bridge.3/IdOfBridge 3 \"") + e.data3 + "\"");
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{e.message});
        ASSERT_EQ(user.EnabledButtons(), kPlayingButtons);
        for (const Move& m : moves) {
            if (*m.command != '\0') user.Do(m.command);
            const std::int32_t shownMs = TimeBoxMs(user.Text("Time"));
            SCOPED_TRACE(std::string(m.command) + ", shown at " + TimeBoxText(shownMs));
            if (m.ms >= 0) {
                EXPECT_EQ(shownMs, m.ms);
            }
            EXPECT_EQ(BeginOfSeg11(user), AtPoint(shownMs < kMoveMs ? 8 : 3));
        }
    }
}

}  // namespace
