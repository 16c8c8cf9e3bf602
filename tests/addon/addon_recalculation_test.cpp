// Recalculating while playing, through the real libQuorin.so in the in-process host: a
// calculation started from any shown step gives the steps a fresh calculation gives, and a step
// looks the same on the drawing whether it was reached going forward or going back. The
// drawings change bridge powers by lines whose before state is not what the calculation had
// there (a start-up power-up lies between, or the row was written so), move segment ends by
// lines whose times reverse the order their before states tell, and record lines between
// recalculations from checkpoints of both kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "play_reference.h"
#include "segment_move_row.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::Json;
using quorin_test::StepBoxText;
using quorin_test::UserSession;

const std::string kBody2 = "{51554F52-0000-4000-8000-0000000000B2}";
const std::string kBody3 = "{51554F52-0000-4000-8000-0000000000B3}";

std::string PowerRow(std::int32_t t, const std::string& body, int before, int after) {
    return "\"2 1 " + std::to_string(t) + " " + body + " " + std::to_string(before) + " " +
           std::to_string(after) + "\"";
}

// Bridge.3 off at 0.535 s and on at 5.806 s, Bridge.2 off at 3.098 s and on at 5.020 s. With
// random seed 7 Bridge.3 powers up at 0.947 s, after its line to off: it is on from then until
// its line to on, whose before state says off.
DemoDrawing PowersAgainstTheirRows() {
    DemoDrawing drawing;
    drawing.Shape("Bridge.2")["override"]["IBridge"]["uniqueId"] = kBody2;
    drawing.Shape("Bridge.3")["override"]["IBridge"]["uniqueId"] = kBody3;
    drawing.Set("ChangeList", "user",
                Json::array({{{"value", PowerRow(535, kBody3, 1, 3)}},
                             {{"value", PowerRow(3098, kBody2, 1, 3)}},
                             {{"value", PowerRow(5020, kBody2, 3, 1)}},
                             {{"value", PowerRow(5806, kBody3, 3, 1)}}}));
    return drawing;
}

void OpenSeeded(UserSession& user) {
    user.Open(PowersAgainstTheirRows());
    user.Do("set-text RandomSeed \"RandomSeed   =   7\"");
    user.Do("set-text StabilitySecs \"= 4\"");
}

// The step counter and TIME box shown at the end of the scenario.
std::string End(UserSession& user) {
    user.Do("click CmdPlay_FwdToEnd");
    return user.Text("StepNumb") + " at " + user.Text("Time");
}

TEST(RecalculateWhilePlaying, FromAnyShownTimeGivesTheStepsOfAFreshCalculation) {
    UserSession user;
    OpenSeeded(user);
    user.Do("click CmdCalc_StabTime");
    const std::string fresh = End(user);
    const std::size_t count = static_cast<std::size_t>(std::stoi(user.Text("StepNumb")));
    ASSERT_GT(count, 20u);
    // Times before, between and at the lines, one after another; the TIME box set by hand (the
    // last step stays shown) or its step shown first.
    struct From {
        const char* time;
        bool shownFirst;
    };
    for (const From from : {From{"3.937", false}, From{"0.000", false}, From{"0.700", false},
                            From{"2.000", false}, From{"4.500", false}, From{"5.500", true},
                            From{"6.000", false}, From{"5.806", true}, From{"3.937", true}}) {
        SCOPED_TRACE(std::string("from ") + from.time);
        user.Do(std::string("set-text Time \"") + from.time + "\"");
        if (from.shownFirst) user.Do("click CmdPlay_ShowTime");
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(End(user), fresh);
    }
    // A new scenario gives the same steps again.
    user.Do("click CmdCalc_Reset");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(End(user), fresh);
    EXPECT_EQ(user.Text("StepNumb"), StepBoxText(count, count));
}

// The whole page, every box and cell (the elapsed time masked), at each step as one command after
// another reaches it.
std::vector<std::string> PagesWalking(UserSession& user, const char* start, const char* step,
                                      std::size_t count) {
    std::vector<std::string> pages;
    user.Do(std::string("click ") + start);
    pages.push_back(user.Output("dump page --mask"));
    for (std::size_t i = 1; i < count; ++i) {
        user.Do(std::string("click ") + step);
        pages.push_back(user.Output("dump page --mask"));
    }
    return pages;
}

// The TIME box's text in a page dump.
std::string TimeOfPage(const std::string& page) {
    const std::string head = "shape Time (2d)\n    text \"";
    const std::size_t at = page.find(head);
    if (at == std::string::npos) return "";
    const std::size_t start = at + head.size();
    return page.substr(start, page.find('"', start) - start);
}

TEST(RecalculateWhilePlaying, AStepLooksTheSameReachedForwardOrBack) {
    UserSession user;
    OpenSeeded(user);
    user.Do("click CmdCalc_StabTime");
    // Once as calculated from the start, once after a recalculation from between the lines.
    for (const char* recalculateFrom : {"", "3.937"}) {
        SCOPED_TRACE(std::string("recalculated from ") + recalculateFrom);
        if (*recalculateFrom != '\0') {
            user.Do(std::string("set-text Time \"") + recalculateFrom + "\"");
            user.Do("click CmdCalc_StabTime");
        }
        user.Do("click CmdPlay_FwdToEnd");
        const std::size_t count = static_cast<std::size_t>(std::stoi(user.Text("StepNumb")));
        const std::vector<std::string> forward =
            PagesWalking(user, "CmdPlay_GotoStart", "CmdPlay_FwdOneStep", count);
        std::vector<std::string> back =
            PagesWalking(user, "CmdPlay_FwdToEnd", "CmdPlay_BackOneStep", count);
        std::reverse(back.begin(), back.end());
        ASSERT_EQ(forward.size(), back.size());
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(forward[i], back[i]) << "step " << i + 1;
        // Shown from the last step at once, by its time.
        for (std::size_t i = 0; i + 1 < count; ++i) {
            user.Do("click CmdPlay_FwdToEnd");
            user.Do("set-text Time \"" + TimeOfPage(forward[i]) + "\"");
            user.Do("click CmdPlay_ShowTime");
            ASSERT_EQ(user.Output("dump page --mask"), forward[i]) << "step " << i + 1;
        }
    }
}

// Two moves of one segment end whose times reverse the order their before states tell: the
// first row, at 4 s, moves the end from where it is drawn, the second, at 2 s, from where the
// first put it. The build starts the end where the first line by time says it was; until the
// next line of the same end at or before a step, the end stays where its last line put it.
struct ReversedMoves {
    const char* name;
    std::vector<std::string> rows;
    std::vector<const char*> times;  // of steps to show, and to recalculate from
    std::vector<int> seg11Begins;    // the hub point of Seg.11's begin at each of those steps
};

const std::string kSeg10Uid = "{51554F52-0000-4000-8000-0000000000CA}";

std::vector<ReversedMoves> ReversedMoveDrawings() {
    using quorin_test::OnMoveHub;
    using quorin_test::Seg11BeginRow;
    using quorin_test::SegmentEndRow;
    return {
        // Seg.11's begin moves among the hub's points: only the drawing's look changes.
        {"Seg.11 begin on the hub",
         {Seg11BeginRow(4000, 8, 3), Seg11BeginRow(2000, 3, 6)},
         {"3.000", "1.000", "2.500", "4.500", "5.000"},
         {6, 3, 6, 3, 3}},
        // Seg.10's end leaves the hub at 2 s and comes back at 4 s, and a move of Seg.11 at 3.5 s
        // has the drawing read again between: an end drawn at the hub then joins Bridge.3 early.
        {"Seg.10 off the hub and back",
         {SegmentEndRow(4000, kSeg10Uid, "EndX", OnMoveHub(2), OnMoveHub(3)),
          SegmentEndRow(2000, kSeg10Uid, "EndX", OnMoveHub(3), "2 9#in 1#in"),
          Seg11BeginRow(3500, 8, 3)},
         {"3.000", "2.500", "3.600", "1.000", "4.500"},
         {3, 8, 3, 8, 3}},
    };
}

// A page dump with its connects in sorted order: a glue made again goes to the end of the
// host's list, which the drawing does not show.
std::string PageLook(UserSession& user) {
    std::istringstream in(user.Output("dump page --mask"));
    std::string look, line;
    std::vector<std::string> connects;
    bool inConnects = false;
    while (std::getline(in, line)) {
        if (inConnects && line.rfind("  ", 0) == 0) {
            connects.push_back(line);
            continue;
        }
        inConnects = line.rfind("connects (", 0) == 0;
        std::sort(connects.begin(), connects.end());
        for (const std::string& c : connects) look += c + "\n";
        connects.clear();
        look += line + "\n";
    }
    std::sort(connects.begin(), connects.end());
    for (const std::string& c : connects) look += c + "\n";
    return look;
}

void OpenReversed(UserSession& user, const ReversedMoves& d) {
    DemoDrawing drawing = quorin_test::WithSegmentRows(d.rows);
    drawing.Set("Seg.10", "uniqueId", kSeg10Uid);
    user.Open(drawing);
}

TEST(RecalculateWhilePlaying, AMovedEndIsWhereItsLinesPutItReachedFromEitherSide) {
    for (const ReversedMoves& d : ReversedMoveDrawings()) {
        SCOPED_TRACE(d.name);
        UserSession user;
        OpenReversed(user, d);
        user.Do("click CmdCalc_StabTime");
        for (std::size_t i = 0; i < d.times.size(); ++i) {
            SCOPED_TRACE(std::string("step at ") + d.times[i]);
            const std::string showTime = std::string("set-text Time \"") + d.times[i] + "\"";
            user.Do("click CmdPlay_GotoStart");
            user.Do(showTime);
            user.Do("click CmdPlay_ShowTime");
            const std::string forward = PageLook(user);
            EXPECT_EQ(quorin_test::BeginOfSeg11(user), quorin_test::AtPoint(d.seg11Begins[i]));
            user.Do("click CmdPlay_FwdToEnd");
            user.Do(showTime);
            user.Do("click CmdPlay_ShowTime");
            EXPECT_EQ(quorin_test::BeginOfSeg11(user), quorin_test::AtPoint(d.seg11Begins[i]));
            EXPECT_EQ(PageLook(user), forward);
        }
    }
}

TEST(RecalculateWhilePlaying, FromBetweenReversedMovesGivesTheStepsOfAFreshCalculation) {
    for (const ReversedMoves& d : ReversedMoveDrawings()) {
        SCOPED_TRACE(d.name);
        UserSession user;
        OpenReversed(user, d);
        user.Do("click CmdCalc_StabTime");
        const std::string fresh = End(user);
        for (const char* time : d.times) {
            SCOPED_TRACE(std::string("from ") + time);
            user.Do(std::string("set-text Time \"") + time + "\"");
            user.Do("click CmdCalc_StabTime");
            EXPECT_EQ(End(user), fresh);
        }
        user.Do("click CmdCalc_Reset");
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(End(user), fresh);
    }
}

// Lines recorded at earlier and earlier times, each followed by a calculation to a later time:
// the restarts go from a complete checkpoint while the live world went through later power
// changes, then from a checkpoint replayed from it. The last recalculation must give what a
// new scenario of the same lines gives (Bridge.2 off from 0.012 s stays off).
TEST(RecalculateWhilePlaying, AfterRestartsFromCompleteAndReplayedCheckpointsGivesTheFreshSteps) {
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    user.Do("click CmdPlay_FwdMajorStep");
    user.Do("click CmdPlay_FwdMajorStep");
    auto record = [&user](const std::string& edit) {
        user.Do("click CmdRec_OnOff");
        user.Do(edit);
        user.Do("click CmdRec_OnOff");
    };
    auto at = [&user](const char* time, const char* command) {
        user.Do(std::string("set-text Time \"") + time + "\"");
        user.Do(std::string("click ") + command);
    };
    record("drag-end Seg.11 begin to Hub.4 3");
    at("6.000", "CmdCalc_MkTime");
    at("3.000", "CmdPlay_ShowTime");
    record("rclick Bridge.3 \"Toggle Power\"");
    at("8.000", "CmdCalc_MkTime");
    at("1.000", "CmdPlay_ShowTime");
    record("rclick Bridge.2 \"Toggle Power\"");
    at("10.000", "CmdCalc_MkTime");
    at("9.000", "CmdCalc_StabTime");
    const std::string recalculated = End(user);
    ASSERT_EQ(user.StoredRows().size(), 3u);

    user.Do("click CmdCalc_Reset");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(recalculated, End(user));
}

}  // namespace
