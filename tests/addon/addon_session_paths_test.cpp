// Paths through a session that only a user meets: documents closed out of turn, pages turned to
// again, edits and ticks that arrive in a state that must ignore them, menus rebuilt as shapes
// are selected, and command words that end a longer text. The real libQuorin.so in the
// in-process host, driven by the host's own commands; what each path must leave behind is
// worked out from the page's states, its toolbar and its subscriptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::kRecordingButtons;
using quorin_test::UserSession;

const std::size_t kAllEvents = 9;         // every subscription: a scenario is shown
const std::size_t kNoScenarioEvents = 7;  // no shape added or deleting
const std::size_t kDefaultEvents = 4;     // no current page

constexpr int kActionsSection = 240;

// Calculates and shows a step that is neither the first nor the last.
void ShowAMiddleStep(UserSession& user) {
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    user.Do("click CmdPlay_FwdOneStep");
}

// The first number of the step counter's "n  of  m".
int ShownStep(UserSession& user) { return std::stoi(user.Text("StepNumb")); }

// --- documents and pages ---

TEST(Documents, ClosingAnotherDocumentLeavesTheCurrentPageAsItWas) {
    UserSession user;
    user.Open(DemoDrawing(), "quorin-first.vsd");
    user.Open(DemoDrawing(), "quorin-second.vsd");  // its page is now the current one
    ShowAMiddleStep(user);
    const int shown = ShownStep(user);

    user.Do("close quorin-first.vsd");
    EXPECT_EQ(user.AdviseCount(), kAllEvents);
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    // The page still answers its commands, with its scenario.
    user.Do("click CmdPlay_FwdOneStep");
    EXPECT_EQ(ShownStep(user), shown + 1);
    EXPECT_TRUE(user.Boxes().empty());

    // Its own document closed, no page is current.
    user.Do("close quorin-second.vsd");
    EXPECT_EQ(user.AdviseCount(), kDefaultEvents);
}

// The page's states outside continuous play, with the toolbar and subscriptions each shows.
struct StateCase {
    const char* name;
    bool calculate;
    bool record;
    const std::string* buttons;
    std::size_t events;
};

const StateCase kStateCases[] = {
    {"no scenario", false, false, &kNoScenarioButtons, kNoScenarioEvents},
    {"playing", true, false, &kPlayingButtons, kAllEvents},
    {"recording", true, true, &kRecordingButtons, kAllEvents},
};

// Opens the demo drawing and brings its page into the state of `c`.
void OpenIn(UserSession& user, const StateCase& c) {
    user.Open(DemoDrawing());
    if (c.calculate) ShowAMiddleStep(user);
    if (c.record) user.Do("click CmdRec_OnOff");
}

// A page shown again, by a marker or by turning back to it, takes up its state's toolbar and
// subscriptions again, whatever the page shown in between had.
TEST(Pages, APageShownAgainKeepsItsState) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        OpenIn(user, c);
        const std::string step = user.Text("StepNumb");

        user.Do("marker");
        EXPECT_EQ(user.EnabledButtons(), *c.buttons);
        EXPECT_EQ(user.AdviseCount(), c.events);

        user.Do("add-page Page-2");
        user.Do("page Page-2");
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        user.Do("page Page-1");
        EXPECT_EQ(user.EnabledButtons(), *c.buttons);
        EXPECT_EQ(user.AdviseCount(), c.events);
        EXPECT_EQ(user.Text("StepNumb"), step);
    }
}

TEST(Pages, RecordModeGoesOnRecordingAfterThePageIsShownAgain) {
    UserSession user;
    user.Open(DemoDrawing());
    ShowAMiddleStep(user);
    user.Do("click CmdRec_OnOff");
    user.Do("add-page Page-2");
    user.Do("page Page-2");
    user.Do("page Page-1");
    user.Do("drag-end Seg.11 begin to Hub.4 3");
    EXPECT_EQ(user.StoredRows().size(), 1u);
    EXPECT_EQ(user.EnabledButtons(), kRecordingButtons);
}

// --- what record mode and playing ignore ---

// A connection change in record mode that no single segment's selection explains: the drawing
// keeps the edit, nothing is recorded, and record mode goes on.
TEST(RecordMode, AConnectionChangeWithoutASegmentSelectedRecordsNothingAndKeepsRecording) {
    for (const char* selection :
         {"select-none", "select Bridge.1", "select Time", "select Seg.6 Seg.11", "select Hub.4"}) {
        SCOPED_TRACE(selection);
        UserSession user;
        user.Open(DemoDrawing());
        ShowAMiddleStep(user);
        user.Do("click CmdRec_OnOff");
        const std::string list = user.Text("ChangeList");
        user.Do(selection);
        // Writing a glued end's position pulls it off the hub: a connection is deleted.
        user.Do("set-formula Seg.11 BeginX \"2 in\"");
        EXPECT_TRUE(user.Lines("dump connects", "Seg.11 BeginX").empty());
        EXPECT_EQ(user.EnabledButtons(), kRecordingButtons);
        EXPECT_TRUE(user.StoredRows().empty());
        EXPECT_EQ(user.Text("ChangeList"), list);
        EXPECT_TRUE(user.Boxes().empty());
    }
}

// The tick comes from the activation icon's cell; outside continuous play it is ignored.
TEST(Ticks, OutsideContinuousPlayATickMovesNothing) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        OpenIn(user, c);
        const std::string step = user.Text("StepNumb");
        const std::string time = user.Text("Time");
        for (int tick = 1; tick <= 2; ++tick) {
            user.Do("trigger UlvoActivationIcon User.Pavlen");
            EXPECT_EQ(user.Text("StepNumb"), step) << "tick " << tick;
            EXPECT_EQ(user.Text("Time"), time) << "tick " << tick;
            EXPECT_EQ(user.EnabledButtons(), *c.buttons) << "tick " << tick;
        }
        EXPECT_TRUE(user.Boxes().empty());
    }
}

// --- menus ---

std::vector<std::string> ActionRows(UserSession& user, const std::string& path) {
    return user.Lines("dump shape " + path, "Actions.Row_");
}

// The user's own edit of a menu: one row of theirs in place of the add-on's.
void ReplaceMenuByOwnRow(UserSession& user, const std::string& path) {
    auto row = std::make_shared<vhost::Row>();
    row->cols[0] = "\"Mine\"";
    row->cols[3] = "0";
    user.Find(path)->sections[kActionsSection].rows = {row};
}

struct MenuCase {
    const char* name;
    bool calculate;
    bool record;
    bool contPlay;
    bool rebuilt;  // whether selecting the shape gives it the add-on's menu again
};

// Continuous play ends at the selection without handling it: no menu is rebuilt there.
const MenuCase kMenuCases[] = {
    {"no scenario", false, false, false, true},
    {"playing", true, false, false, true},
    {"recording", true, true, false, true},
    {"continuous play", true, false, true, false},
};

TEST(Menus, SelectingABridgeOrTheChangeListRebuildsItsMenu) {
    for (const MenuCase& c : kMenuCases) {
        for (const char* path : {"Bridge.2", "ChangeList"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + path);
            UserSession user;
            user.Open(DemoDrawing());
            const std::vector<std::string> installed = ActionRows(user, path);
            ASSERT_EQ(installed.size(), std::string(path) == "Bridge.2" ? 9u : 15u);
            if (c.calculate) ShowAMiddleStep(user);
            if (c.record) user.Do("click CmdRec_OnOff");
            if (c.contPlay) user.Do("click CmdPlay_ContPlay");
            ReplaceMenuByOwnRow(user, path);
            const std::vector<std::string> own = ActionRows(user, path);

            user.Do(std::string("select ") + path);
            EXPECT_EQ(ActionRows(user, path), c.rebuilt ? installed : own);
            // Selected again, the same menu again.
            user.Do("select-none");
            user.Do(std::string("select ") + path);
            EXPECT_EQ(ActionRows(user, path), installed);
        }
    }
}

// --- command words ---

// A shape whose User.Cmd cell the tests point at any argument text.
DemoDrawing WithPusher() {
    DemoDrawing drawing;
    drawing.Set("Pusher", "user", quorin_test::Json::array({{{"name", "Cmd"}, {"value", "0"}}}));
    return drawing;
}

void RunWith(UserSession& user, const std::string& args) {
    user.Do("set-formula Pusher User.Cmd \"RUNADDONWARGS(\\\"Quorin\\\",\\\"" + args + "\\\")\"");
    user.Do("trigger Pusher User.Cmd");
}

// A page that every command word can act on: a later step shown with Bridge.1 selected, and a
// recorded power line whose time has been edited in the list's text (so that accepting and
// restoring both have something to do).
void PrepareForEveryWord(UserSession& user) {
    user.Open(WithPusher());
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    user.Do("click CmdPlay_FwdMajorStep");
    user.Do("click CmdPlay_FwdMajorStep");
    user.Do("click CmdRec_OnOff");
    user.Do("rclick Bridge.2 \"Toggle Power\"");
    user.Do("click CmdRec_OnOff");
    std::string text = user.Text("ChangeList");
    const std::size_t lastLine = text.rfind('\n') + 1;
    text.replace(lastLine, 3, "  9");
    user.Do("set-text ChangeList \"" + text + "\"");
    user.Do("select Bridge.1");
}

// What the user sees after a command: the page (cells, texts, rows) but the cell that ran the
// command, the toolbar and the boxes; one line each.
std::vector<std::string> Seen(UserSession& user) {
    std::vector<std::string> seen;
    std::istringstream page(user.Output("dump page --mask"));
    for (std::string line; std::getline(page, line);) {
        if (line.find("User.Cmd") == std::string::npos) seen.push_back(line);
    }
    seen.push_back(user.EnabledButtons());
    for (const std::string& box : user.Boxes()) seen.push_back(box);
    return seen;
}

// The first line where two views differ, for a short failure message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return "line " + std::to_string(i) + ": " + a[i] + " | " + b[i];
    }
    return a.size() == b.size()
               ? ""
               : "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// The words of cell formulas, recognised at the end of a longer text.
const char* const kEndWords[] = {
    "CmdAction_TickFired", "CmdBridge_TogPower",    "CmdBridge_TogRstRstp",
    "CmdBridge_MenuHelp",  "CmdChgL_AcceptChanges", "CmdChgL_RestoreOld",
    "CmdChgL_DeleteAll",   "CmdChgL_TogSegNumbs",   "CmdChgL_MenuHelp",
};

// What the user sees after running `args` on the prepared page (nothing run when empty). One
// session at a time: the library is loaded once per process.
std::vector<std::string> SeenAfter(const std::string& args) {
    UserSession user;
    PrepareForEveryWord(user);
    if (!args.empty()) RunWith(user, args);
    return Seen(user);
}

TEST(CommandWords, AFormulaWordAtTheEndOfALongerTextActsAsTheWordAlone) {
    const std::vector<std::string> untouched = SeenAfter("");
    for (const char* word : kEndWords) {
        SCOPED_TRACE(word);
        const std::vector<std::string> alone = SeenAfter(word);
        const std::vector<std::string> ending = SeenAfter(std::string("menu row 4: ") + word);
        EXPECT_EQ(FirstDifference(ending, alone), "");
        for (const std::string& line : ending) {
            EXPECT_EQ(line.find("unknown Toorbar Cmd"), std::string::npos) << line;
        }
        // Each word but the tick (ignored while playing) changes what the user sees.
        if (std::string(word) != "CmdAction_TickFired") {
            EXPECT_NE(FirstDifference(ending, untouched), "");
        }
    }
}

// A toolbar word must be the whole text; so must a formula word that does not end it.
const char* const kWholeWords[] = {
    "CmdPlay_GotoStart", "CmdPlay_BackMajorStep", "CmdPlay_BackSeconds", "CmdPlay_BackOneStep",
    "CmdPlay_ShowTime",  "CmdPlay_FwdOneStep",    "CmdPlay_FwdSeconds",  "CmdPlay_FwdMajorStep",
    "CmdPlay_FwdToEnd",  "CmdPlay_ContPlay",      "CmdCalc_StabTime",    "CmdCalc_Reset",
    "CmdCalc_MkTime",    "CmdCalc_ExtendFwd",     "CmdRec_OnOff",
};

std::string UnknownBox(const std::string& text) {
    char length[16];
    std::snprintf(length, sizeof length, "%08x", static_cast<unsigned>(text.size()));
    return "[Quorin] Sys Err, unknown Toorbar Cmd received  " + text + ",  " + length;
}

TEST(CommandWords, ToolbarWordsAfterOtherTextAndFormulaWordsBeforeItAreUnknown) {
    std::vector<std::string> texts;
    for (const char* word : kWholeWords) texts.push_back(std::string("menu row 4: ") + word);
    for (const char* word : kEndWords) texts.push_back(std::string(word) + ".");
    for (const char* word : kEndWords) texts.push_back(std::string(word).substr(3));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        UserSession user;
        user.Open(WithPusher());
        user.Do("select Bridge.1");
        RunWith(user, text);
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{UnknownBox(text)});
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), "");
    }
}

}  // namespace
