// The two help boxes of the right-click menus, compared whole, in each page state: the texts
// below are typed out from the help the add-on documents for its menus, line by line, so that
// any changed character, blank or line break shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/names.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::kRecordingButtons;
using quorin_test::UserSession;

// Kept as the users know them, typos included ("exaclty", "oen", "Procced", "(hex)n").
const std::string kBridgeHelp =
    "How do I - change a Port's ID? \n"
    "\n"
    "Ans        Select the ports 'box' this is a small area around the displayed\n"
    "                ID of the port.  (It will show with tiny padlocks at the\n"
    "                corners).  Right click the mouse and select 'Format' from that\n"
    "                menu, from the next menu select 'Special'.  You will now see a\n"
    "                data entry box with three lines marked 'Data1' 'Data2' and 'Data3'.\n"
    "                Put the port ID you want in 'Data1'.   It can be any ONE or\n"
    "                TWO digit hex number, except zero  (e.g. 3, 15, b4) \n"
    "\n"
    "\n"
    "How do I - change a Port's RST path cost? \n"
    "\n"
    "Ans        Proceed exaclty as above except that you need to change the value in\n"
    "                'Data2'. The value needs to be a positive decimal number.  (e.g. 150)\n"
    "                Note - a ports path cost is only used when the port is a root port.\n"
    "                Also note there is a standard input line for setting the global default\n"
    "                for a ports path cost.\n"
    "\n"
    "\n"
    "How do I - change a Port's RST priority? \n"
    "\n"
    "Ans        Proceed exaclty as above except that you need to change the value in\n"
    "                'Data3'. The value needs to be a oen or two digit hex number.  Left\n"
    "                blank it will take the middle value of 80 (hex)n\n"
    "\n"
    "How do I - change a Bridge's ID? \n"
    "\n"
    "Ans        Proceed exaclty as in question one above except that you need to select the\n"
    "                bridge's 'number box'.  This an area around the bridge ID in the top\n"
    "                half of the bridge box. (It will show with tiny padlocks at the\n"
    "                corners when selected).  Procced through the two menus and again set the\n"
    "                value in 'Data1'.   Max of 3 hex digits   (e.g.  a, b2, 1e4, 333)\n"
    "\n"
    "\n";

const std::string kChangeListHelp =
    "How do I - change the time of a line in the change list? \n"
    "\n"
    "Ans          Edit the time to be what you want then then re-invoke the menu\n"
    "                   and select 'Accept'\n"
    "\n"
    "\n"
    "How do I - delete only one of the lines in the change list? \n"
    "\n"
    "Ans          Change the first character of the time to be non-numeric\n"
    "                   e.g. an 'X'  then re-invoke the menu and select 'Accept'\n"
    "\n"
    "\n"
    "                (Bridges also have their own Menu and Help)\n";

// A help box: the add-on's caption, the help, two line breaks, four blanks and the about line.
std::string HelpBox(const std::string& help) {
    return "[Quorin] " + help + "\n\n    " + names::AboutLine.GetString() + "\n";
}

const std::string kContPlayButtons = "000000000100000";

enum class State { NoScenario, Playing, ContPlay, Recording };

// Brings the page into `state` with `selected` the one selected shape. The help row is then
// right-clicked on the shape already selected, so that no selection change reaches continuous
// play (which it would stop).
void Enter(UserSession& user, State state, const std::string& selected) {
    if (state != State::NoScenario) {
        user.Do("click CmdCalc_StabTime");
        user.Do("click CmdPlay_GotoStart");
        user.Do("click CmdPlay_FwdOneStep");  // record mode is refused at the first step
    }
    user.Do("select " + selected);
    if (state == State::ContPlay) user.Do("click CmdPlay_ContPlay");
    if (state == State::Recording) user.Do("click CmdRec_OnOff");
}

struct HelpCase {
    State state;
    const char* shape;  // the shape whose menu is used
    int row;            // its help row
    const std::string* help;
    const std::string* buttons;  // the toolbar of the state, before and after
};

const HelpCase kHelpCases[] = {
    {State::NoScenario, "Bridge.1", 3, &kBridgeHelp, &kNoScenarioButtons},
    {State::NoScenario, "ChangeList", 5, &kChangeListHelp, &kNoScenarioButtons},
    {State::Playing, "Bridge.3", 3, &kBridgeHelp, &kPlayingButtons},
    {State::Playing, "ChangeList", 5, &kChangeListHelp, &kPlayingButtons},
    {State::ContPlay, "Bridge.2", 3, &kBridgeHelp, &kContPlayButtons},
    {State::ContPlay, "ChangeList", 5, &kChangeListHelp, &kContPlayButtons},
    {State::Recording, "Bridge.1", 3, &kBridgeHelp, &kRecordingButtons},
    {State::Recording, "ChangeList", 5, &kChangeListHelp, &kRecordingButtons},
};

TEST(HelpBoxes, ShowTheirWholeTextInEveryStateAndChangeNothing) {
    for (const HelpCase& c : kHelpCases) {
        SCOPED_TRACE(std::string(c.shape) + " in state " +
                     std::to_string(static_cast<int>(c.state)));
        UserSession user;
        user.Open(DemoDrawing());
        Enter(user, c.state, c.shape);
        ASSERT_EQ(user.EnabledButtons(), *c.buttons);
        const std::string step = user.Text("StepNumb");
        const std::string list = user.Text("ChangeList");

        user.Do("rclick " + std::string(c.shape) + " " + std::to_string(c.row));
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{HelpBox(*c.help)});
        EXPECT_EQ(user.EnabledButtons(), *c.buttons);
        EXPECT_EQ(user.Text("StepNumb"), step);
        EXPECT_EQ(user.Text("ChangeList"), list);
    }
}

}  // namespace
