// The add-on as a user meets it, end to end: the real libQuorin.so loaded into the in-process
// host, driven by the host's own commands. Expected texts come from the add-on's documented
// toolbar, menus and messages, not from the code.
#include <gtest/gtest.h>

#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::UserSession;

// A drawing with a shape whose User.Cmd cell the tests point at any argument text, so that the
// add-on can be run with texts no button or menu carries.
DemoDrawing WithPusher(DemoDrawing drawing = {}) {
    drawing.Set("Pusher", "user", quorin_test::Json::array({{{"name", "Cmd"}, {"value", "0"}}}));
    return drawing;
}

// Runs the add-on with `args` as a cell formula would.
void RunWith(UserSession& user, const std::string& args) {
    std::string escaped;
    for (char c : args) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    user.Do("set-formula Pusher User.Cmd \"RUNADDONWARGS(\\\"Quorin\\\",\\\"" + escaped +
            "\\\")\"");
    user.Do("trigger Pusher User.Cmd");
}

// The toolbar as the host prints it, item by item.
const char* const kToolbarItems[] = {
    "1: button 1 Quorin CmdPlay_GotoStart type 2 face 159 enabled 0 state 0 priority 1 tip \"Play - Show start\"",
    "2: button 2 Quorin CmdPlay_BackMajorStep type 2 face 175 enabled 0 state 0 priority 1 tip \"Play - Back to state change\"",
    "3: button 3 Quorin CmdPlay_BackSeconds type 2 face 175 enabled 0 state 0 priority 1 tip \"Play - Back 'x' msecs\"",
    "4: button 4 Quorin CmdPlay_BackOneStep type 2 face 175 enabled 0 state 0 priority 1 tip \"Play - Back a step\"",
    "5: button 5 Quorin CmdPlay_ShowTime type 2 face 186 enabled 0 state 0 priority 1 tip \"Play - Show at TIME, use nearest step\"",
    "6: button 6 Quorin CmdPlay_FwdOneStep type 2 face 176 enabled 0 state 0 priority 1 tip \"Play - Fwd a step\"",
    "7: button 7 Quorin CmdPlay_FwdSeconds type 2 face 176 enabled 0 state 0 priority 1 tip \"Play - Fwd 'x' msecs\"",
    "8: button 8 Quorin CmdPlay_FwdMajorStep type 2 face 176 enabled 0 state 0 priority 1 tip \"Play - Fwd to state change\"",
    "9: button 9 Quorin CmdPlay_FwdToEnd type 2 face 191 enabled 0 state 0 priority 1 tip \"Play - Fwd show end\"",
    "10: separator",
    "11: button 10 Quorin CmdPlay_ContPlay type 3 face 108 enabled 0 state 0 priority 1 tip \"CP - Continuous Play\"",
    "12: separator",
    "13: button 11 Quorin CmdCalc_StabTime type 2 face 166 enabled -1 state 0 priority 1 tip \"Calculate - from the start, to stability and display the selected TIME\"",
    "14: button 12 Quorin CmdCalc_Reset type 2 face 28 enabled 0 state 0 priority 1 tip \"Reset - so requiring 'from start' calcualtion\"",
    "15: button 13 Quorin CmdCalc_MkTime type 2 face 186 enabled -1 state 0 priority 1 tip \"Calculate - to TIME, ensure that it exists as a step\"",
    "16: button 14 Quorin CmdCalc_ExtendFwd type 2 face 174 enabled 0 state 0 priority 1 tip \"Calculate - Forward one step, from 'now' time\"",
    "17: separator",
    "18: button 15 Quorin CmdRec_OnOff type 3 face 163 enabled 0 state 0 priority 1 tip \"Record Mode - On/Off\"",
};

// The rows of a menu as the host prints them: menu, prompt, action per row.
std::vector<std::string> MenuRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string row = "Actions.Row_" + std::to_string(i + 1);
        lines.push_back(row + ".Menu = \"\\\"" + rows[i][0] + "\\\"\"");
        lines.push_back(row + ".Prompt = \"\\\"" + rows[i][1] + "\\\"\"");
        lines.push_back(row + ".Action = \"RUNADDONWARGS( \\\"Quorin\\\",\\\"" + rows[i][2] +
                        "\\\")\"");
    }
    return lines;
}

const std::vector<std::string> kBridgeMenu = MenuRows({
    {"Toggle Power, On/Off", "Toggle the Bridge's Power, On/Off", "CmdBridge_TogPower"},
    {"Toggle 'forceVersion', Two/Zero",
     "Toggle the Bridge's use of RSTP: forceVersion Two (RSTP) or Zero (STP)",
     "CmdBridge_TogRstRstp"},
    {"_How do I - change a Ports/Bridges ID? (and other Help) ",
     "How do I - change a Ports/Bridges ID? (and other Help) ", "CmdBridge_MenuHelp"},
});

const std::vector<std::string> kChangeListMenu = MenuRows({
    {"Accept - changed (edited) times", "Accept - changed (edited) times", "CmdChgL_AcceptChanges"},
    {"Cancel - restore times unchanged", "Cancel - restore times unchanged", "CmdChgL_RestoreOld"},
    {"Delete all - remove all Lines (incs auto Accept)",
     "Delete all - remove all Lines (incs auto Accept)", "CmdChgL_DeleteAll"},
    {"_Toggle  display of Segment Numbers ", "Toggle  display of Segment Numbers ",
     "CmdChgL_TogSegNumbs"},
    {"How do I delete only one line? (and other Help) ",
     "How do I delete only one line? (and other Help) ", "CmdChgL_MenuHelp"},
});

std::vector<std::string> ActionRows(UserSession& user, const std::string& path) {
    return user.Lines("dump shape " + path, "Actions.Row_");
}

const std::vector<std::string> kNoScenarioAdvises = {
    "advises (7)",
    "1: PageDeleting (0x4010) add-on 1",
    "2: DocClosing (0x4002) add-on 1",
    "3: Marker (0x1080) add-on 1",
    "4: WinPageTurned (0x2c0) add-on 1",
    "5: SelectionChanged (0x2bd) add-on 1",
    "6: ConnectionsAdded (0x8100) add-on 1",
    "7: ConnectionsDeleted (0x4100) add-on 1"};

TEST(AddonUser, OpeningASimulatorDocumentGivesItsToolbarMenusAndSubscriptions) {
    UserSession user;
    // A stray row the user added to a bridge's menu, and a shape whose name only begins with
    // "Bridge": the rebuild replaces the one and gives the other the Bridge menu.
    DemoDrawing drawing;
    drawing.Set("Bridge.1", "actions",
                quorin_test::Json::array({{{"menu", "\"Mine\""}, {"action", "0"}}}));
    drawing.Set("Bridges", "master", "Time");
    user.Open(drawing);

    std::vector<std::string> toolbar = user.Lines("dump toolbar", "");
    ASSERT_EQ(toolbar.size(), 19u);
    EXPECT_EQ(toolbar[0], "toolbar \"Quorin\" of \"quorin-test.vsd\" visible 1 position 1 (18 items)");
    for (std::size_t i = 0; i < std::size(kToolbarItems); ++i) {
        EXPECT_EQ(toolbar[i + 1], kToolbarItems[i]);
    }
    EXPECT_EQ(user.Advises(), kNoScenarioAdvises);

    for (const char* bridge : {"Bridge.1", "Bridge.2", "Bridge.3", "Bridges"}) {
        EXPECT_EQ(ActionRows(user, bridge), kBridgeMenu) << bridge;
    }
    EXPECT_EQ(ActionRows(user, "ChangeList"), kChangeListMenu);
    EXPECT_TRUE(ActionRows(user, "Time").empty());
    EXPECT_TRUE(user.Boxes().empty());

    // Selecting a bridge or the Change List rebuilds its menu, with the same rows again.
    user.Do("select Bridge.2");
    user.Do("select ChangeList");
    EXPECT_EQ(ActionRows(user, "Bridge.2"), kBridgeMenu);
    EXPECT_EQ(ActionRows(user, "ChangeList"), kChangeListMenu);
}

TEST(AddonUser, ADocumentWithoutTheNameGetsNothingAndCommandsShowNothing) {
    UserSession user;
    // The activation icon is there, but the name alone decides.
    DemoDrawing drawing = WithPusher();
    drawing.Set("ChangeList", "actions",
                quorin_test::Json::array({{{"menu", "\"Mine\""}, {"action", "0"}}}));
    user.Open(drawing, "network.vsd");
    EXPECT_EQ(user.EnabledButtons(), "");
    EXPECT_EQ(ActionRows(user, "ChangeList"),
              (std::vector<std::string>{"Actions.Row_1.Menu = \"\\\"Mine\\\"\"",
                                        "Actions.Row_1.Action = \"0\""}));
    EXPECT_EQ(user.AdviseCount(), 4u);
    for (const char* args : {"CmdCalc_StabTime", "nonsense", "", "CmdBridge_TogPower"}) {
        user.Do("select Bridge.1");
        RunWith(user, args);
    }
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), "");
}

TEST(AddonUser, TheNameCountsInAnyCase) {
    UserSession user;
    user.Open(DemoDrawing{}, "My QUORIN Net.vsd");
    EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
}

// Command texts with a current page: whole words must match exactly, the words of cell formulas
// may end a longer text, and anything else is shown back in the unknown-command box, its number
// being the text's length.
struct CommandCase {
    const char* args;
    const char* box;          // the expected message box; null for none
    const char* linePattern;  // Bridge.1's body afterwards (Bridge.1 selected)
};

const CommandCase kCommandCases[] = {
    {"CmdPlay_FwdOneStep ", "Sys Err, unknown Toorbar Cmd received  CmdPlay_FwdOneStep ,  00000013",
     ""},
    {"", "Sys Err, unknown Toorbar Cmd received  ,  00000000", ""},
    {"%s%n%08x", "Sys Err, unknown Toorbar Cmd received  %s%n%08x,  00000008", ""},
    {"cmdplay_gotostart", "Sys Err, unknown Toorbar Cmd received  cmdplay_gotostart,  00000011",
     ""},
    {"xCmdPlay_GotoStart", "Sys Err, unknown Toorbar Cmd received  xCmdPlay_GotoStart,  00000012",
     ""},
    {"Bridge_TogPower", "Sys Err, unknown Toorbar Cmd received  Bridge_TogPower,  0000000f", ""},
    {"CmdDoc_Close", nullptr, ""},
    {"CmdDoc_Open", nullptr, ""},
    {"CmdPlay_FwdOneStep", nullptr, ""},  // ignored without a scenario
    {"CmdBridge_TogPower", nullptr, "3"},
    {"menu row 1: CmdBridge_TogPower", nullptr, "3"},
};

TEST(AddonUser, CommandWordsAreMatchedWholeOrAtTheEnd) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(std::string("args \"") + c.args + "\"");
        UserSession user;
        user.Open(WithPusher());
        user.Do("select Bridge.1");
        RunWith(user, c.args);
        std::vector<std::string> boxes = user.Boxes();
        if (c.box) {
            EXPECT_EQ(boxes, std::vector<std::string>{std::string("[Quorin] ") + c.box});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), c.linePattern);
    }
}

TEST(AddonUser, AboutAndHelp) {
    UserSession user;
    user.Do("about Quorin");
    user.Do("help Quorin");
    std::vector<std::string> boxes = user.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("[About Quorin] ", 0), 0u);
    EXPECT_EQ(boxes[1], "[Quorin Help] Code to jump to this VSL's help file is missing.");
}

// The Bridge menu's toggles without a scenario: the body's line pattern holds the power, its
// line colour the protocol version.
struct ToggleCase {
    int row;                 // menu row chosen on Bridge.1
    const char* cell;        // the body cell that holds the look
    const char* before;      // its formula before ("" for the stencil's default)
    const char* after;
};

const ToggleCase kToggleCases[] = {
    {1, "LinePattern", "", "3"},   // on (the default look) goes off
    {1, "LinePattern", "1", "3"},
    {1, "LinePattern", "3", "1"},  // off comes on
    {1, "LinePattern", "2", "3"},  // a starting bridge goes off
    {1, "LinePattern", "7", "3"},  // anything else reads as on
    {2, "LineColor", "", "4"},     // the default look is RSTP
    {2, "LineColor", "0", "4"},
    {2, "LineColor", "4", "0"},
    {2, "LineColor", "2", "0"},  // anything but "0" is the older protocol
};

TEST(AddonUser, BridgeTogglesWithoutAScenarioChangeTheBodysLook) {
    for (const ToggleCase& c : kToggleCases) {
        SCOPED_TRACE(std::string(c.cell) + " " + c.before + " row " + std::to_string(c.row));
        UserSession user;
        DemoDrawing drawing;
        if (*c.before) {
            drawing.Set("Bridge.1", "override",
                        {{"IBridge", {{"cells", {{c.cell, c.before}}}}}});
        }
        user.Open(drawing);
        user.Do("rclick Bridge.1 " + std::to_string(c.row));
        EXPECT_EQ(user.Formula("Bridge.1/IBridge", c.cell), c.after);
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
    }
}

TEST(AddonUser, TogglesWithAnythingButOneBridgeSelectedChangeNothing) {
    UserSession user;
    user.Open(WithPusher());
    for (const char* selection : {"select-none", "select Bridge.1 Bridge.2", "select Time",
                                  "select Bridge.1/IBridge"}) {
        user.Do(selection);
        RunWith(user, "CmdBridge_TogPower");
        RunWith(user, "CmdBridge_TogRstRstp");
    }
    EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), "");
    EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LineColor"), "");
}

TEST(AddonUser, PagesAndDocumentsComeAndGo) {
    UserSession user;
    user.Open(DemoDrawing{});
    user.Do("add-page Page-2");
    user.Do("page Page-2");
    // The second page of the simulator document is a simulator page too.
    EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
    EXPECT_EQ(user.AdviseCount(), 7u);
    user.Do("delete-page Page-2");
    user.Do("page Page-1");
    EXPECT_EQ(user.AdviseCount(), 7u);

    // Another document's page: no current page, the four default events.
    user.Open(DemoDrawing{}, "network.vsd");
    EXPECT_EQ(user.AdviseCount(), 4u);
    user.Do("activate quorin-test.vsd");
    EXPECT_EQ(user.AdviseCount(), 7u);
    user.Do("close quorin-test.vsd");
    EXPECT_EQ(user.AdviseCount(), 4u);
    user.addons.UnloadAll();
    EXPECT_EQ(user.Lines("dump advises", ""), std::vector<std::string>{"advises (0)"});
}

}  // namespace
