// Record mode and the Change List menu, end to end: the real libQuorin.so in the in-process
// host, driven by toolbar clicks, menu rows, segment drags and text edits. The stored rows and
// list lines expected here are written out from the row and list formats, with the shapes'
// unique identifiers read from the host's model.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "change_list_text.h"
#include "host_script.h"
#include "play_reference.h"
#include "shared/names.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kListHeader;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::kRecordingButtons;
using quorin_test::ListTime;
using quorin_test::Padded;
using quorin_test::TimeBoxMs;
using quorin_test::UserSession;

class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        user_.Open(DemoDrawing());
        user_.Do("click CmdCalc_StabTime");
        user_.Do("click CmdPlay_GotoStart");
        user_.Do("click CmdPlay_FwdMajorStep");
        user_.Do("click CmdPlay_FwdMajorStep");
        t_ = TimeBoxMs(user_.Text("Time"));
        ASSERT_GT(t_, 0);
    }

    std::string Uid(const std::string& path) { return user_.Find(path)->uniqueId; }
    std::string Connection(const std::string& segEnd) {
        for (const std::string& line : user_.Lines("dump connects", segEnd)) return line;
        return "";
    }
    // Records, at the shown step, the move of Seg.11's begin from Hub.4 point 8 to point 3
    // and Bridge.2's power going off, then leaves record mode.
    void RecordTwoEdits() {
        user_.Do("click CmdRec_OnOff");
        user_.Do("drag-end Seg.11 begin to Hub.4 3");
        user_.Do("rclick Bridge.2 \"Toggle Power\"");
        user_.Do("click CmdRec_OnOff");
    }
    std::string MoveRow(int t) {
        return "\"1 1 " + std::to_string(t) + " " + Uid("Seg.11") + " BeginX 1 " + Uid("Hub.4") +
               " Connections.X8 1 " + Uid("Hub.4") + " Connections.X3\"";
    }
    std::string PowerRow(int t) {
        return "\"2 1 " + std::to_string(t) + " " + Uid("Bridge.2/IBridge") + " 1 3\"";
    }
    std::string MoveLine(int t) {
        return ListTime(t) + Padded("Seg.11", 25) + " " + Padded("Hub.4 X8", 23) + " Hub.4 X3";
    }
    std::string PowerLine(int t) {
        return ListTime(t) + Padded("Bridge.2  2", 29) + Padded("pow_ON", 24) + " pow_OFF";
    }

    UserSession user_;
    int t_ = 0;
};

TEST_F(Recording, EditsBecomeRowsAndLinesAndAreReplayedByTheNextCalculation) {
    const std::string shownStep = user_.Text("StepNumb");
    user_.Do("click CmdRec_OnOff");
    EXPECT_EQ(user_.EnabledButtons(), kRecordingButtons);
    // The later steps are gone: the shown step is the last.
    const std::string n = shownStep.substr(0, shownStep.find(' '));
    EXPECT_EQ(user_.Text("StepNumb"), n + "  of  " + n);

    user_.Do("drag-end Seg.11 begin to Hub.4 3");
    user_.Do("rclick Bridge.2 \"Toggle Power\"");
    EXPECT_EQ(user_.StoredRows(), (std::vector<std::string>{MoveRow(t_), PowerRow(t_)}));
    EXPECT_EQ(user_.Text("ChangeList"), kListHeader + MoveLine(t_) + "\n" + PowerLine(t_));
    EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "3");

    // A port connection is refused and put back; nothing is recorded.
    user_.Do("drag-end Seg.6 end to Bridge.2/IBridge 3");
    EXPECT_EQ(user_.Boxes(),
              std::vector<std::string>{
                  "[Quorin] Adding or removing a connection to PORT cannot be recorded"});
    EXPECT_EQ(Connection("Seg.6 EndX"), "Seg.6 EndX -> Bridge.3/IBridge Connections.X1");
    EXPECT_EQ(user_.StoredRows().size(), 2u);
    EXPECT_EQ(user_.EnabledButtons(), kRecordingButtons);

    user_.Do("click CmdRec_OnOff");
    EXPECT_EQ(user_.EnabledButtons(), kPlayingButtons);
    // Calculating one step on from the end of record mode applies the lines just recorded: the
    // next step is one millisecond later.
    user_.Do("click CmdCalc_ExtendFwd");
    EXPECT_EQ(TimeBoxMs(user_.Text("Time")), t_ + 1);

    // Played back and forth, the drawing shows the old end before the edit and the new after.
    user_.Do("set-text Time 5.000");
    user_.Do("click CmdCalc_MkTime");
    user_.Do("click CmdPlay_GotoStart");
    EXPECT_EQ(Connection("Seg.11 BeginX"), "Seg.11 BeginX -> Hub.4 Connections.X8");
    EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "1");
    user_.Do("click CmdPlay_FwdToEnd");
    EXPECT_EQ(Connection("Seg.11 BeginX"), "Seg.11 BeginX -> Hub.4 Connections.X3");
    EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "3");
    EXPECT_EQ(user_.Boxes().size(), 1u);
}

TEST_F(Recording, ARefusedEditThatCannotBePutBackDiscardsTheScenario) {
    user_.Do("click CmdRec_OnOff");
    user_.Do("select Seg.6");
    user_.Do("inject-fail Cell.GlueToAt");
    user_.Do("drag-end Seg.6 end to Bridge.2/IBridge 3");
    user_.Do("inject-clear");
    EXPECT_EQ(user_.Boxes(),
              std::vector<std::string>{
                  "[Quorin] Adding or removing a connection to PORT cannot be recorded"});
    EXPECT_TRUE(user_.StoredRows().empty());
    EXPECT_EQ(user_.EnabledButtons(), kNoScenarioButtons);
}

TEST_F(Recording, IsRefusedAtTheFirstStep) {
    user_.Do("click CmdPlay_GotoStart");
    user_.Do("click CmdRec_OnOff");
    EXPECT_EQ(user_.Boxes(),
              std::vector<std::string>{"[Quorin] No point in try tying to 'RECORD' at time 0.000"});
    EXPECT_EQ(user_.EnabledButtons(), kPlayingButtons);
}

TEST_F(Recording, AStartingBridgeSwitchedOffDiscardsTheScenarioAndRecordsNothing) {
    user_.Do("click CmdRec_OnOff");
    user_.Do("set-formula Bridge.2/IBridge LinePattern 2");
    user_.Do("rclick Bridge.2 \"Toggle Power\"");
    EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "3");
    EXPECT_TRUE(user_.StoredRows().empty());
    EXPECT_EQ(user_.EnabledButtons(), kNoScenarioButtons);
}

TEST_F(Recording, AnAcceptedTimeRewritesTheRowAndKeepsTheListInTimeOrder) {
    RecordTwoEdits();
    // The segment line is moved after the power line by its new time.
    std::string text = user_.Text("ChangeList");
    std::size_t at = text.find(MoveLine(t_));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, ListTime(t_).size(), "  9.000    ");
    user_.Do("set-text ChangeList \"" + text + "\"");
    user_.Do("rclick ChangeList Accept");
    EXPECT_EQ(user_.StoredRows(), (std::vector<std::string>{PowerRow(t_), MoveRow(9000)}));
    EXPECT_EQ(user_.Text("ChangeList"), kListHeader + PowerLine(t_) + "\n" + MoveLine(9000));
    EXPECT_EQ(user_.EnabledButtons(), kNoScenarioButtons);

    // An "X" before a time deletes that line.
    text = user_.Text("ChangeList");
    text.replace(text.find(ListTime(t_)), 3, "  X");
    user_.Do("set-text ChangeList \"" + text + "\"");
    user_.Do("rclick ChangeList Accept");
    EXPECT_EQ(user_.StoredRows(), std::vector<std::string>{MoveRow(9000)});
    EXPECT_EQ(user_.Text("ChangeList"), kListHeader + MoveLine(9000));
}

TEST_F(Recording, CancelRestoresTheTextAndKeepsTheScenario) {
    RecordTwoEdits();
    const std::string text = user_.Text("ChangeList");
    user_.Do("set-text ChangeList \"edited away\"");
    user_.Do("rclick ChangeList Cancel");
    EXPECT_EQ(user_.Text("ChangeList"), text);
    EXPECT_EQ(user_.EnabledButtons(), kPlayingButtons);
}

TEST_F(Recording, DeleteAllAtALaterStepPutsTheDrawingBackToItsStart) {
    RecordTwoEdits();
    user_.Do("set-text Time 5.000");
    user_.Do("click CmdCalc_MkTime");
    user_.Do("click CmdPlay_FwdToEnd");
    ASSERT_EQ(Connection("Seg.11 BeginX"), "Seg.11 BeginX -> Hub.4 Connections.X3");
    user_.Do("rclick ChangeList \"Delete all\"");
    EXPECT_EQ(Connection("Seg.11 BeginX"), "Seg.11 BeginX -> Hub.4 Connections.X8");
    EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "1");
    EXPECT_TRUE(user_.StoredRows().empty());
    EXPECT_EQ(user_.Text("ChangeList"), kListHeader);
    EXPECT_EQ(user_.EnabledButtons(), kNoScenarioButtons);
}

// Accepting a deleted or retimed line while a later step is shown: the drawing goes back to its
// start by the old list first, so the next calculation starts from the drawing as it was.
TEST_F(Recording, AnAcceptThatChangesTheListFirstPutsTheDrawingBackToItsStart) {
    struct Case {
        const char* name;
        const char* newTime;  // replaces the move line's time in the Change List text
        std::vector<std::string> rowsAfter;
    };
    RecordTwoEdits();
    const Case cases[] = {
        {"deleted", "  X", {PowerRow(t_)}},
        {"retimed", "  9.000", {PowerRow(t_), MoveRow(9000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_.Do("set-text Time 8.000");
        user_.Do("click CmdCalc_MkTime");
        user_.Do("click CmdPlay_FwdToEnd");
        ASSERT_EQ(Connection("Seg.11 BeginX"), "Seg.11 BeginX -> Hub.4 Connections.X3");
        ASSERT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "3");
        std::string text = user_.Text("ChangeList");
        std::size_t at = text.find(MoveLine(t_));
        ASSERT_NE(at, std::string::npos);
        text.replace(at, ListTime(t_).size() - 4, c.newTime);
        user_.Do("set-text ChangeList \"" + text + "\"");
        user_.Do("rclick ChangeList Accept");
        EXPECT_EQ(user_.EnabledButtons(), kNoScenarioButtons);
        EXPECT_EQ(Connection("Seg.11 BeginX"), "Seg.11 BeginX -> Hub.4 Connections.X8");
        EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "1");
        EXPECT_EQ(user_.StoredRows(), c.rowsAfter);
        // Put the recorded move back for the next case.
        user_.Do("rclick ChangeList \"Delete all\"");
        user_.Do("click CmdCalc_StabTime");
        user_.Do("click CmdPlay_GotoStart");
        user_.Do("click CmdPlay_FwdMajorStep");
        user_.Do("click CmdPlay_FwdMajorStep");
        ASSERT_EQ(TimeBoxMs(user_.Text("Time")), t_);
        RecordTwoEdits();
    }
}

// Only a time that does not begin with a digit deletes its line: a time of no whole
// millisecond leaves the line as it is, and the scenario stays.
TEST_F(Recording, ATimeOfNoWholeMillisecondLeavesItsLine) {
    RecordTwoEdits();
    for (const char* time : {"  0.0001", "  0.000", "  0", "000.0009"}) {
        SCOPED_TRACE(time);
        std::string text = user_.Text("ChangeList");
        std::size_t at = text.find(MoveLine(t_));
        ASSERT_NE(at, std::string::npos);
        text.replace(at, ListTime(t_).size() - 4, time);
        user_.Do("set-text ChangeList \"" + text + "\"");
        user_.Do("rclick ChangeList Accept");
        EXPECT_EQ(user_.StoredRows(), (std::vector<std::string>{MoveRow(t_), PowerRow(t_)}));
        EXPECT_EQ(user_.Text("ChangeList"), kListHeader + MoveLine(t_) + "\n" + PowerLine(t_));
        EXPECT_EQ(user_.EnabledButtons(), kPlayingButtons);
    }
}

// A power toggle whose body's unique id cannot be read could not be stored: it is refused with a
// message and the bridge keeps its power.
TEST_F(Recording, APowerToggleThatCannotBeStoredIsRefused) {
    user_.Do("click CmdRec_OnOff");
    user_.Do("select Bridge.2");
    ASSERT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "1");
    user_.Do("inject-fail Shape.UniqueID");
    user_.Do("rclick Bridge.2 \"Toggle Power\"");
    user_.Do("inject-clear");
    EXPECT_EQ(user_.Boxes(),
              std::vector<std::string>{"[Quorin] The power change cannot be recorded: the "
                                       "bridge's body has no unique id that can be read"});
    EXPECT_EQ(user_.Formula("Bridge.2/IBridge", "LinePattern"), "1");
    EXPECT_TRUE(user_.StoredRows().empty());
    EXPECT_EQ(user_.EnabledButtons(), kRecordingButtons);
}

// A refused edit is put back where it stood in the host's connection list, so that the next
// calculation numbers the LANs as before.
TEST_F(Recording, ARefusedEditIsPutBackInItsPlace) {
    // The same segment twice in a row: the second drag is compared with where the first put
    // the connections back.
    const char* drags[] = {
        "drag-end Seg.6 begin at 1 1",               // pulled off a bridge body
        "drag-end Seg.6 end to Bridge.2/IBridge 3",  // moved to another body
        "drag-end Seg.8 end to Bridge.2/IBridge 2",  // moved from the hub to a body
    };
    user_.Do("set-text ShowLanIDs \"= yes\"");
    const std::string connects = user_.Output("dump connects");
    for (const char* drag : drags) {
        SCOPED_TRACE(drag);
        user_.Do("click CmdRec_OnOff");
        user_.Do(drag);
        EXPECT_EQ(user_.Boxes().size(), 1u);
        user_.Do("clear-msgboxes");
        EXPECT_EQ(user_.Output("dump connects"), connects);
        EXPECT_EQ(user_.EnabledButtons(), kRecordingButtons);
        user_.Do("click CmdRec_OnOff");
    }
    user_.Do("click CmdCalc_Reset");
    user_.Do("click CmdCalc_StabTime");
    // LANs are numbered in the order the walk meets them: bridge 1's port 7 (Seg.8, towards the
    // hub) after its port 10 (Seg.6) as the connection list holds them.
    EXPECT_EQ(user_.Text("Seg.6"), "1");
    EXPECT_EQ(user_.Text("Seg.7"), "2");
    EXPECT_EQ(user_.Text("Seg.8"), "3");
    EXPECT_EQ(user_.Text("Seg.11"), "3");
}

// --- the help boxes and the segment-number toggle, in any state ---

TEST(ChangeListMenu, HelpBoxesEndWithTheAboutLine) {
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("rclick Bridge.1 3");
    user.Do("click CmdCalc_StabTime");
    user.Do("rclick ChangeList 5");
    const std::string about = "\n\n    " + std::string(names::AboutLine.GetString()) + "\n";
    const std::vector<std::string> boxes = user.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    const std::string starts[] = {
        "[Quorin] How do I - change a Port's ID? \n\nAns        Select the ports 'box'",
        "[Quorin] How do I - change the time of a line in the change list? \n\nAns          Edit"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes[i].rfind(starts[i], 0), 0u) << boxes[i];
        ASSERT_GT(boxes[i].size(), about.size());
        EXPECT_EQ(boxes[i].substr(boxes[i].size() - about.size()), about);
    }
    EXPECT_EQ(boxes[1].find("(Bridges also have their own Menu and Help)\n\n\n    "),
              boxes[1].size() - about.size() -
                  std::string("(Bridges also have their own Menu "
                              "and Help)\n")
                      .size());
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
}

TEST(ChangeListMenu, TheSegmentNumberToggleWritesAndClearsTheNumbers) {
    UserSession user;
    user.Open(DemoDrawing());
    const std::string before = user.Text("Seg.9");
    user.Do("rclick ChangeList Toggle");
    EXPECT_EQ(user.Text("Seg.9"), "9");
    user.Do("rclick ChangeList Toggle");
    EXPECT_EQ(user.Text("Seg.9"), before);
}

// Toggling the segment numbers twice while playing: the next play command shows every
// segment's LAN again, at a bridge or not.
TEST(ChangeListMenu, SegmentNumbersToggledTwiceGiveBackTheLanTexts) {
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("set-text ShowLanIDs \"= yes\"");
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_FwdToEnd");
    user.Do("rclick ChangeList 4");
    EXPECT_EQ(user.Text("Seg.11"), "11");
    user.Do("rclick ChangeList 4");
    user.Do("click CmdPlay_BackOneStep");
    // The hub's LAN, met third by the walk, holds Seg.8 to Seg.11.
    for (const char* seg : {"Seg.8", "Seg.9", "Seg.10", "Seg.11"}) EXPECT_EQ(user.Text(seg), "3");
    EXPECT_EQ(user.Text("Seg.6"), "1");
    EXPECT_EQ(user.Text("Seg.7"), "2");
}

// After the toggle the display has forgotten every segment's text, and writes it again once
// per segment: the two ports of a segment between bridges share what it last wrote there.
TEST(ChangeListMenu, AfterTheToggleEachSegmentTextIsWrittenOnce) {
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("set-text ShowLanIDs \"= yes\"");
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_FwdToEnd");
    // Showing the shown step again writes the texts every command writes (settings boxes,
    // the step counter and TIME boxes, the Activity List, the probe's output) and no more.
    auto textsWrittenShowingTheShownStep = [&user] {
        user.host.callCounts.clear();
        user.host.countCalls = true;
        user.Do("click CmdPlay_FwdToEnd");
        user.host.countCalls = false;
        EXPECT_EQ(user.host.callCounts["Cell.put_Formula"], 0);
        return user.host.callCounts["Shape.put_Text"];
    };
    const int64_t always = textsWrittenShowingTheShownStep();
    user.Do("rclick ChangeList 4");
    user.Do("rclick ChangeList 4");
    // Seg.6 to Seg.11, two of them between bridges.
    EXPECT_EQ(textsWrittenShowingTheShownStep(), always + 6);
    for (const char* seg : {"Seg.8", "Seg.9", "Seg.10", "Seg.11"}) EXPECT_EQ(user.Text(seg), "3");
    EXPECT_EQ(user.Text("Seg.6"), "1");
    EXPECT_EQ(user.Text("Seg.7"), "2");
    EXPECT_EQ(textsWrittenShowingTheShownStep(), always);
}

// --- stored rows that the system cannot read ---

// Rows written by the host itself ("9 in.") are read; rows that are still refused stay in the
// drawing as they are, before the list's rows, and the user is told their numbers after each
// build.
TEST(StoredRows, UnreadRowsAreKeptAndNamed) {
    const std::string seg = "{00000000-0000-4000-8000-0000000000A8}";
    const std::string hub = "{00000000-0000-4000-8000-0000000000A4}";
    const std::string station = "{00000000-0000-4000-8000-0000000000A5}";
    const std::string moveRow =
        "\"1 1 4000 " + seg + " BeginX 1 " + hub + " Connections.X8 1 " + hub + " Connections.X3\"";
    const std::string inchRow =
        "\"1 1 5000 " + seg + " EndX 2 9#in. 2#in. 1 " + station + " Connections.X1\"";
    const std::string formulaRow =
        "\"1 1 6000 " + seg + " EndX 2 Width*2 2#in. 1 " + station + " Connections.X1\"";
    const std::string unknownRow = "\"7 1 6500 " + seg + "\"";
    DemoDrawing drawing;
    drawing.Set("Seg.11", "uniqueId", seg);
    drawing.Set("Hub.4", "uniqueId", hub);
    drawing.Set("EndStation.5", "uniqueId", station);
    drawing.Set("ChangeList", "user",
                quorin_test::Json::array({{{"value", moveRow}},
                                          {{"value", inchRow}},
                                          {{"value", formulaRow}},
                                          {{"value", unknownRow}}}));
    UserSession user;
    user.Open(drawing);
    const std::string told =
        "[Quorin] These Change List rows could not be read and are kept in the drawing as they "
        "are: ";

    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{told + "3, 4"});
    // Both readable lines are in the list; the free end reads "9 in".
    const std::string text = user.Text("ChangeList");
    EXPECT_NE(text.find("  4.000    Seg.11"), std::string::npos) << text;
    EXPECT_NE(text.find("  5.000    Seg.11"), std::string::npos) << text;
    EXPECT_NE(text.find("x=9 in y=2 in"), std::string::npos) << text;

    // Recording at the end stores the list: the unread rows first, as they were, then the lines.
    // A store that cannot read a row leaves every row as it is, and a later store catches up.
    user.Do("click CmdPlay_FwdToEnd");
    const int end = TimeBoxMs(user.Text("Time"));
    const std::vector<std::string> stored = user.StoredRows();
    user.Do("click CmdRec_OnOff");
    user.Do("select Bridge.2");
    user.Do("inject-fail Shape.CellsSRC 1");
    user.Do("rclick Bridge.2 \"Toggle Power\"");
    EXPECT_EQ(user.StoredRows(), stored);
    user.Do("rclick Bridge.3 \"Toggle Power\"");
    auto powerRow = [&](const char* body) {
        return "\"2 1 " + std::to_string(end) + " " + user.Find(body)->uniqueId + " 1 3\"";
    };
    EXPECT_EQ(user.StoredRows(), (std::vector<std::string>{formulaRow, unknownRow, moveRow, inchRow,
                                                           powerRow("Bridge.2/IBridge"),
                                                           powerRow("Bridge.3/IBridge")}));

    // The next build names them at their new places, once.
    user.Do("click CmdRec_OnOff");
    user.Do("click CmdCalc_Reset");
    user.Do("clear-msgboxes");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{told + "1, 2"});
}

// --- start-up with a random seed ---

std::vector<std::string> AutoLines(UserSession& user) {
    std::vector<std::string> lines;
    const std::string text = user.Text("ActivityList");
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.find("(auto gen)") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST(SeededStartUp, BridgesPowerUpByAutomaticLinesThatAreNeverStored) {
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("set-text RandomSeed \"Rand Seed = 7\"");
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), "2");
    user.Do("set-text InterestingTimeStab 0.000");
    user.Do("set-text Time 3.000");
    user.Do("click CmdCalc_MkTime");
    user.Do("click CmdPlay_GotoStart");
    const std::vector<std::string> first = AutoLines(user);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(user.Text("ChangeList"), kListHeader);
    EXPECT_TRUE(user.StoredRows().empty());

    // Restoring the list keeps the start-up lines: recalculated from the start, the bridges
    // still power up.
    user.Do("rclick ChangeList Cancel");
    user.Do("set-text Time 0.000");
    user.Do("click CmdCalc_MkTime");
    user.Do("set-text Time 3.000");
    user.Do("click CmdCalc_MkTime");
    for (const char* body : {"Bridge.1/IBridge", "Bridge.2/IBridge", "Bridge.3/IBridge"}) {
        EXPECT_EQ(user.Formula(body, "LinePattern"), "1") << body;
    }

    // The same seed gives the same times.
    user.Do("click CmdCalc_Reset");
    user.Do("click CmdCalc_MkTime");
    user.Do("click CmdPlay_GotoStart");
    EXPECT_EQ(AutoLines(user), first);
}

// The time text ("0.947") of the step whose Activity List lines start `path`'s bridge up by an
// automatic line; empty when there is none. A step's first line begins with its time (after
// the shown step's "#"); its change lines follow it.
std::string StartUpTime(UserSession& user, const std::string& bridge) {
    std::istringstream in(user.Text("ActivityList"));
    std::string stepTime;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line[0] == '#' ? line.substr(1) : line);
        std::string first;
        words >> first;
        if (!first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) stepTime = first;
        if (line.find(bridge + " ") != std::string::npos &&
            line.find("(auto gen)") != std::string::npos)
            return stepTime;
    }
    return "";
}

// What the last step shows: its step counter and Bridge.3's power (its body's line pattern).
struct ShownEnd {
    std::string steps;
    std::string bridge3Power;
    bool operator==(const ShownEnd&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ShownEnd& end) {
        return out << end.steps << " / " << end.bridge3Power;
    }
};

ShownEnd PlayedToEnd(UserSession& user) {
    user.Do("click CmdPlay_FwdToEnd");
    return {user.Text("StepNumb"), user.Formula("Bridge.3/IBridge", "LinePattern")};
}

// The end of a calculation to stability.
ShownEnd CalculatedEnd(UserSession& user) {
    user.Do("click CmdCalc_StabTime");
    return PlayedToEnd(user);
}

// Bridge.3 switched off by a row recorded at the very step its start-up line switched it on.
// Every build has the start-up lines of a millisecond before the rows recorded at it: the
// session that recorded the row, a calculation after Reset and another host calculating the
// saved drawing all end alike, with Bridge.3 off.
TEST(SeededStartUp, APowerToggleRecordedAtAStartUpStepHoldsInEveryLaterCalculation) {
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("set-text RandomSeed \"RandomSeed   =   7\"");
    user.Do("click CmdCalc_StabTime");
    const std::string at = StartUpTime(
        user, "Bridge.3");  // before playing on: the list holds the steps around the shown one
    ASSERT_FALSE(at.empty());
    const ShownEnd noEdit = PlayedToEnd(user);
    EXPECT_EQ(noEdit.bridge3Power, "1");
    user.Do("set-text Time \"" + at + "\"");
    user.Do("click CmdPlay_ShowTime");
    ASSERT_EQ(user.Formula("Bridge.3/IBridge", "LinePattern"), "1");  // on at this step
    user.Do("click CmdRec_OnOff");
    user.Do("rclick Bridge.3 \"Toggle Power\"");
    user.Do("click CmdRec_OnOff");
    const std::vector<std::string> rows = user.StoredRows();
    ASSERT_EQ(rows.size(), 1u);

    const ShownEnd session = CalculatedEnd(user);
    EXPECT_NE(session, noEdit);
    EXPECT_EQ(session.bridge3Power, "3");  // the edit holds: Bridge.3 is off

    // The Activity List names the lines of that millisecond in the order they are applied.
    user.Do("set-text Time \"" + at + "\"");
    user.Do("click CmdPlay_ShowTime");
    const std::string list = user.Text("ActivityList");
    const std::size_t startUp = list.find("pow_Starting             pow_ON  (auto gen)");
    const std::size_t off = list.find("pow_ON                   pow_OFF");
    ASSERT_NE(startUp, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(startUp, off);

    const std::string saved = user.scratch.File("recorded.json");
    user.Do("save \"" + saved + "\"");
    user.Do("click CmdCalc_Reset");
    EXPECT_EQ(CalculatedEnd(user), session);
    EXPECT_EQ(user.StoredRows(), rows);

    std::ifstream in(saved);
    const std::string drawing((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const quorin_test::HostRun other = quorin_test::RunHostScript(
        drawing, "click CmdCalc_StabTime\nclick CmdPlay_FwdToEnd\ndump shape StepNumb\n");
    EXPECT_EQ(other.StepTexts(), std::vector<std::string>{session.steps});
}

}  // namespace
