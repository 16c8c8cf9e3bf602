// Calculating and playing through the add-on, end to end: the real libQuorin.so in the
// in-process host, driven by toolbar clicks, menu rows and edits. Which step each play command
// must show is worked out from the steps' times and role-change flags alone (read from a
// reference calculation of the same drawing), by the rules the commands follow
// (play_reference.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

#include "addon/page.h"
#include "drawing/calculation.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "hosted_addon_page.h"
#include "play_reference.h"
#include "segment_move_row.h"
#include "support/drawn_network.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::PlayRules;
using quorin_test::ReferenceStepsOf;
using quorin_test::RefStep;
using quorin_test::StepBoxText;
using quorin_test::TimeBoxText;
using quorin_test::UserSession;

class Playing : public ::testing::Test {
  protected:
    void SetUp() override {
        steps_ = ReferenceStepsOf(drawing_);
        ASSERT_GT(steps_.size(), 3u);
        user_ = std::make_unique<UserSession>();
        user_->Open(drawing_);
        user_->Do("click CmdCalc_StabTime");
    }

    // The step the page shows, by its step counter and TIME box, and the toolbar of a page
    // with a scenario.
    void ExpectShown(std::size_t n) {
        EXPECT_EQ(user_->Text("StepNumb"), StepBoxText(n, steps_.size()));
        EXPECT_EQ(user_->Text("Time"), TimeBoxText(steps_[n - 1].clock));
        EXPECT_EQ(user_->EnabledButtons(), kPlayingButtons);
    }

    DemoDrawing drawing_;
    std::vector<RefStep> steps_;
    std::unique_ptr<UserSession> user_;
};

TEST_F(Playing, CalculatingToStabilityShowsTheTargetStepWithThePlayingToolbarAndEvents) {
    ExpectShown(1);  // the TIME box read 0.000
    EXPECT_EQ(user_->AdviseCount(), 9u);
    std::vector<std::string> calc = user_->Lines("dump toolbar", "13: button 11");
    ASSERT_EQ(calc.size(), 1u);
    EXPECT_NE(calc[0].find("face 165"), std::string::npos);
    EXPECT_NE(calc[0].find("Calculate - from the displayed time (now), to stability and re-display "
                           "the selected TIME"),
              std::string::npos);
    EXPECT_TRUE(std::regex_match(user_->Text("RealElapsedTime"), std::regex("[0-9]+\\.[0-9]{2}")))
        << user_->Text("RealElapsedTime");
    EXPECT_TRUE(user_->Boxes().empty());
}

TEST_F(Playing, EveryPlayCommandShowsTheStepItsRuleChooses) {
    const PlayRules rules{steps_};
    const std::size_t last = steps_.size();
    const std::int32_t playStep = 1000;  // the demo's ButtMillisecsFwd
    // Each command, and the step it must show given the step shown before it.
    struct Move {
        const char* word;
        std::size_t (*expected)(const PlayRules&, std::size_t shown, std::int32_t playStep);
    };
    const Move moves[] = {
        {"CmdPlay_FwdToEnd",
         [](const PlayRules& r, std::size_t, std::int32_t) { return r.Count(); }},
        {"CmdPlay_FwdOneStep",
         [](const PlayRules& r, std::size_t s, std::int32_t) { return r.Clamp(s + 1); }},
        {"CmdPlay_FwdMajorStep",
         [](const PlayRules& r, std::size_t s, std::int32_t) { return r.FwdMajor(s); }},
        {"CmdPlay_FwdSeconds",
         [](const PlayRules& r, std::size_t s, std::int32_t p) { return r.Seconds(s, 1, p); }},
        {"CmdPlay_GotoStart",
         [](const PlayRules&, std::size_t, std::int32_t) -> std::size_t { return 1; }},
        {"CmdPlay_BackOneStep",
         [](const PlayRules& r, std::size_t s, std::int32_t) {
             return r.Clamp(static_cast<std::int64_t>(s) - 1);
         }},
        {"CmdPlay_BackMajorStep",
         [](const PlayRules& r, std::size_t s, std::int32_t) { return r.BackMajor(s); }},
        {"CmdPlay_BackSeconds",
         [](const PlayRules& r, std::size_t s, std::int32_t p) { return r.Seconds(s, -1, p); }},
    };
    // From the start, the end and a step in between, every command in turn, and the moving
    // commands repeated so that they walk the whole scenario.
    std::size_t shown = 1;
    auto run = [&](const Move& move) {
        SCOPED_TRACE(std::string(move.word) + " from step " + std::to_string(shown));
        user_->Do(std::string("click ") + move.word);
        shown = move.expected(rules, shown, playStep);
        ExpectShown(shown);
    };
    for (const char* start : {"CmdPlay_GotoStart", "CmdPlay_FwdToEnd"}) {
        for (const Move& move : moves) {
            user_->Do(std::string("click ") + start);
            shown = std::string(start) == "CmdPlay_GotoStart" ? 1 : last;
            run(move);
        }
    }
    for (const Move& move : moves) {
        // From the end a backward command has the whole scenario to walk, and from the start a
        // forward one.
        const bool back = std::string(move.word).find("Back") != std::string::npos;
        user_->Do(back ? "click CmdPlay_FwdToEnd" : "click CmdPlay_GotoStart");
        shown = back ? last : 1;
        for (std::size_t i = 0; i < last && !::testing::Test::HasFailure(); ++i) run(move);
    }
}

TEST_F(Playing, ShowTimeUsesTheRememberedInterestingTimeBoxElseTheTimeBox) {
    const PlayRules rules{steps_};
    std::int32_t t = (steps_[1].clock + steps_.back().clock) / 2 + 1;
    user_->Do("set-text Time " + TimeBoxText(t));
    user_->Do("click CmdPlay_ShowTime");
    ExpectShown(rules.Nearest(t));

    // An InterestingTime box, once selected, is the target, rewritten in the normal form.
    user_->Do("set-text InterestingTime \"  " + TimeBoxText(steps_[2].clock) + "\"");
    user_->Do("select InterestingTime");
    user_->Do("click CmdPlay_ShowTime");
    EXPECT_EQ(user_->Text("InterestingTime"), TimeBoxText(steps_[2].clock));
    ExpectShown(3);
    // Selecting anything else forgets it.
    user_->Do("select Bridge.1");
    user_->Do("set-text Time 0.000");
    user_->Do("click CmdPlay_ShowTime");
    ExpectShown(1);
}

// The elapsed-time box shows how long the command itself took, not the time since the
// calculation before it. A play command on the demo takes milliseconds: the bound only tells
// it from the pause the user made first, and says nothing of speed.
TEST_F(Playing, EveryPlayCommandShowsItsOwnElapsedTimeNotTheTimeSinceTheCalculation) {
    constexpr double kPauseSecs = 1.5;
    constexpr double kBoundSecs = 1.0;
    std::this_thread::sleep_for(std::chrono::duration<double>(kPauseSecs));
    const char* const words[] = {
        "CmdPlay_FwdOneStep",    "CmdPlay_FwdSeconds",  "CmdPlay_FwdMajorStep",
        "CmdPlay_FwdToEnd",      "CmdPlay_BackOneStep", "CmdPlay_BackSeconds",
        "CmdPlay_BackMajorStep", "CmdPlay_ShowTime",    "CmdPlay_GotoStart",
    };
    for (const char* word : words) {
        SCOPED_TRACE(word);
        user_->Do(std::string("click ") + word);
        const std::string elapsed = user_->Text("RealElapsedTime");
        ASSERT_TRUE(std::regex_match(elapsed, std::regex("[0-9]+\\.[0-9]{2}"))) << elapsed;
        EXPECT_LT(std::stod(elapsed), kBoundSecs);
    }
}

TEST_F(Playing, ShowingTheShownStepAgainWritesNoBridgePortOrLanCell) {
    user_->Do("click CmdPlay_FwdToEnd");
    user_->host.countCalls = true;
    user_->Do("click CmdPlay_FwdToEnd");
    EXPECT_EQ(user_->host.callCounts["Cell.put_Formula"], 0);
    user_->host.callCounts.clear();
    user_->Do("click CmdPlay_GotoStart");
    EXPECT_GT(user_->host.callCounts["Cell.put_Formula"], 0);
}

// Runs the add-on with `word` from the activation icon's cell formula, as the menus and the icon
// do, so that words of disabled buttons reach it too.
void RunFromIcon(UserSession& user, const std::string& word) {
    user.Do("set-formula UlvoActivationIcon User.Pavlen \"RUNADDONWARGS(\\\"Quorin\\\",\\\"" +
            word + "\\\")\"");
    user.Do("trigger UlvoActivationIcon User.Pavlen");
}

// The cells of the page's handler table, driven by host actions: from a page without a
// scenario or one playing its last step, whether the page ends with a scenario (the playing
// toolbar and all nine events) or without (the first toolbar and seven events). "run WORD"
// runs the add-on with WORD from the icon's cell (RunFromIcon).
struct EventCase {
    const char* name;
    bool startsPlaying;
    std::vector<std::string> actions;
    bool endsPlaying;
    const char* rewrites = nullptr;  // a shape whose text the actions must change
};

const EventCase kEventCases[] = {
    // Without a scenario: only the calculations make one.
    {"S0: calculate to stability", false, {"click CmdCalc_StabTime"}, true},
    {"S0: calculate to TIME", false, {"click CmdCalc_MkTime"}, true},
    {"S0: a shape added", false, {"drop Hub at 1 1"}, false},
    {"S0: a segment end moved", false, {"drag-end Seg.11 end at 8 1"}, false},
    {"S0: the play commands", false,
     {"run CmdPlay_GotoStart", "run CmdPlay_FwdToEnd", "run CmdPlay_FwdOneStep",
      "run CmdPlay_BackSeconds", "run CmdPlay_ShowTime", "run CmdPlay_FwdMajorStep"},
     false},
    {"S0: reset and calculate forward", false, {"run CmdCalc_Reset", "run CmdCalc_ExtendFwd"},
     false},
    {"S0: bridge toggles", false, {"rclick Bridge.1 1", "rclick Bridge.1 2"}, false},
    // Playing: edits discard the scenario, looking and playing keep it.
    {"S1: a shape added", true, {"drop Hub at 1 1"}, false},
    {"S1: a shape deleted", true, {"delete Seg.11"}, false},
    {"S1: a segment end moved", true, {"drag-end Seg.11 end at 8 1"}, false},
    {"S1: a segment end glued", true, {"drag-end Seg.11 end to Hub.4 3"}, false},
    {"S1: the probe glued to a port", true,
     {"drag-end QuenbyPortProbe end to Bridge.1/IBridge 7"}, true, "ProbeOutput"},
    {"S1: selections", true, {"select Bridge.2", "select ChangeList", "select Seg.6"}, true},
    {"S1: a page turn away and back", true, {"add-page Other", "page Other", "page Page-1"}, true},
    {"S1: reset", true, {"click CmdCalc_Reset"}, false},
    {"S1: recalculations", true,
     {"click CmdCalc_StabTime", "click CmdCalc_MkTime", "click CmdCalc_ExtendFwd"}, true},
    {"S1: power toggled on a bridge", true, {"rclick Bridge.1 1"}, false},
    {"S1: protocol toggled on a bridge", true, {"rclick Bridge.2 2"}, false},
    {"S1: a toggle with no bridge selected", true, {"select-none", "run CmdBridge_TogRstRstp"},
     false},
    {"S1: the tick outside continuous play", true, {"run CmdAction_TickFired"}, true},
    {"S1: record mode on and off", true, {"click CmdRec_OnOff", "click CmdRec_OnOff"}, true},
    {"S1: continuous play on and off", true, {"click CmdPlay_ContPlay", "click CmdPlay_ContPlay"},
     true},
    {"S1: continuous play ended by a selection", true, {"click CmdPlay_ContPlay", "select Seg.6"},
     true},
    {"S1: delete all with an empty change list", true, {"rclick ChangeList 3"}, true},
    {"S1: restore and an unchanged accept", true, {"rclick ChangeList 2", "rclick ChangeList 1"},
     true},
    {"S1: the segment-number toggle", true, {"rclick ChangeList 4"}, true},
};

TEST_F(Playing, HostEventsAndCommandsDiscardOrKeepTheScenario) {
    user_.reset();  // one session with the library at a time
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        user.Open(drawing_);
        if (c.startsPlaying) {
            user.Do("click CmdCalc_StabTime");
            user.Do("click CmdPlay_FwdToEnd");
        }
        const std::string before = c.rewrites ? user.Text(c.rewrites) : "";
        for (const std::string& action : c.actions) {
            if (action.rfind("run ", 0) == 0) {
                RunFromIcon(user, action.substr(4));
            } else {
                user.Do(action);
            }
        }
        EXPECT_EQ(user.EnabledButtons(), c.endsPlaying ? kPlayingButtons : kNoScenarioButtons);
        EXPECT_EQ(user.AdviseCount(), c.endsPlaying ? 9u : 7u);
        EXPECT_TRUE(user.Boxes().empty());
        if (c.rewrites) {
            EXPECT_NE(user.Text(c.rewrites), before);
        }
        if (c.startsPlaying && c.endsPlaying && c.actions[0].find("CmdCalc") == std::string::npos) {
            // Still the same scenario, and the step shown is where it was.
            EXPECT_EQ(user.Text("StepNumb"), StepBoxText(steps_.size(), steps_.size()));
        }
    }
}

TEST_F(Playing, TogglesWhilePlayingChangeTheBridgeAndDiscardEvenWithoutABridgeSelected) {
    user_->Do("rclick Bridge.1 1");
    EXPECT_EQ(user_->Formula("Bridge.1/IBridge", "LinePattern"), "3");
    EXPECT_EQ(user_->EnabledButtons(), kNoScenarioButtons);

    user_.reset();  // one session with the library at a time
    UserSession user;
    user.Open(drawing_);
    user.Do("click CmdCalc_StabTime");
    user.Do("select-none");
    RunFromIcon(user, "CmdBridge_TogPower");
    EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
    EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), "1");
}

TEST_F(Playing, UndoWhilePlayingDiscardsTheScenario) {
    user_.reset();  // one session with the library at a time
    UserSession user;
    user.Open(drawing_);
    user.Do("drop Hub at 1 1");  // without a scenario a new shape changes nothing
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    user.Do("select Bridge.1");
    user.Do("undo");
    EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
    EXPECT_EQ(user.AdviseCount(), 7u);
}

TEST_F(Playing, RecalculatingWhilePlaying) {
    const std::size_t last = steps_.size();
    // To stability again from the shown time: the same steps, the target step shown.
    user_->Do("click CmdPlay_FwdToEnd");
    user_->Do("click CmdCalc_StabTime");
    EXPECT_EQ(user_->Text("StepNumb"), StepBoxText(last, last));

    // One step forward from the last: exactly one more step, shown.
    user_->Do("click CmdCalc_ExtendFwd");
    std::string counter = user_->Text("StepNumb");
    EXPECT_EQ(counter, StepBoxText(last + 1, last + 1));

    // To a TIME beyond the end: the scenario goes on until a step exists at that time, shown.
    std::int32_t target = steps_.back().clock + 2500;
    user_->Do("set-text Time " + TimeBoxText(target));
    user_->Do("click CmdCalc_MkTime");
    EXPECT_EQ(user_->Text("Time"), TimeBoxText(target));
    std::string mk = user_->Text("StepNumb");
    std::size_t of = mk.find("  of  ");
    ASSERT_NE(of, std::string::npos);
    EXPECT_EQ(mk.substr(0, of), mk.substr(of + 6));  // the last step is shown
    EXPECT_EQ(user_->EnabledButtons(), kPlayingButtons);
}

// A change-list line moves Seg.11's end from the end station to the hub at 3 s: showing a step
// after it makes the add-on glue the end itself, and the connection events that raises inside
// its own command are dropped, so the scenario stays.
TEST(PlayingAcrossAMove, TheAddOnsOwnGluingKeepsTheScenario) {
    const std::string seg = "{00000000-0000-4000-8000-0000000000A8}";
    const std::string hub = "{00000000-0000-4000-8000-0000000000A4}";
    const std::string station = "{00000000-0000-4000-8000-0000000000A5}";
    DemoDrawing drawing;
    drawing.Set("Seg.11", "uniqueId", seg);
    drawing.Set("Hub.4", "uniqueId", hub);
    drawing.Set("EndStation.5", "uniqueId", station);
    drawing.Set("ChangeList", "user",
                quorin_test::Json::array({{{"value", "\"1 1 3000 " + seg + " EndX 1 " + station +
                                                         " Connections.X1 1 " + hub +
                                                         " Connections.X3\""}}}));
    UserSession user;
    user.Open(drawing);
    auto segEnd = [&user] {
        std::vector<std::string> lines = user.Lines("dump connects", "Seg.11 EndX");
        return lines.empty() ? std::string("free") : lines[0];
    };
    const std::string atStation = segEnd();
    EXPECT_NE(atStation.find("EndStation.5"), std::string::npos) << atStation;
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_FwdToEnd");
    EXPECT_NE(segEnd().find("Hub.4"), std::string::npos) << segEnd();
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    EXPECT_EQ(user.AdviseCount(), 9u);
    user.Do("click CmdPlay_GotoStart");
    EXPECT_EQ(segEnd(), atStation);
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
}

// Seg.11's begin left free until a line glues it to the hub at 8 s: until then the segment
// is in no LAN and keeps the plain look the build gave it, at every step before 8 s, whether
// play reached the step going forward or back, and only from 8 s the hub LAN's look, the look
// of the hub's other segments.
TEST(PlayingAcrossAMove, ASegmentInNoLanLooksTheSameReachedForwardOrBack) {
    using quorin_test::kMovedSegmentUid;
    UserSession user;
    user.Open(quorin_test::WithSegmentRows({quorin_test::SegmentEndRow(
        8000, kMovedSegmentUid, "BeginX", "2 2.5#in 4.5#in", quorin_test::OnMoveHub(8))}));
    user.Do("set-text ShowLanIDs \"= yes\"");
    user.Do("set-text StabilitySecs \"= 10\"");
    auto look = [&user](const std::string& segment) {
        return user.Formula(segment, "LinePattern") + " " + user.Formula(segment, "LineColor") +
               " " + user.Formula(segment, "LineWeight") + " \"" + user.Text(segment) + "\"";
    };
    auto showTime = [&user](const char* time) {
        user.Do(std::string("set-text Time \"") + time + "\"");
        user.Do("click CmdPlay_ShowTime");
    };
    user.Do("click CmdCalc_StabTime");
    showTime("5.000");
    const std::string free = look("Seg.11");
    user.Do("click CmdPlay_FwdToEnd");
    EXPECT_EQ(look("Seg.11"), look("Seg.9"));  // on the hub: one LAN with its other segments
    EXPECT_NE(look("Seg.11"), free);
    showTime("5.000");
    EXPECT_EQ(look("Seg.11"), free);
    user.Do("click CmdPlay_GotoStart");
    EXPECT_EQ(look("Seg.11"), free);
    showTime("7.999");
    EXPECT_EQ(look("Seg.11"), free);
}

// A text or a cell formula on the page: a shape's text when `cell` is empty.
struct PagePart {
    std::string path;
    std::string cell;
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A segment with an end glued to a bridge body: a port draws it, ends included. Any other is
// drawn as a loose segment, without arrows.
bool GluedToABridge(const vhost::Page& page, const vhost::Shape& segment) {
    for (const vhost::Connect* c : page.ConnectsFrom(&segment))
        if (c->to->name == "IBridge") return true;
    return false;
}

// What a build and the first step shown write: every box of a bridge group (its number, root
// and port boxes), its body's line weight, and each segment's text, line and arrows, with the
// arrows' sizes where a port draws them. The bodies' line pattern and colour are the bridges'
// power and protocol, which the build reads.
std::vector<PagePart> ShownParts(const vhost::Page& page) {
    std::vector<PagePart> parts;
    for (const auto& shape : page.shapes) {
        if (StartsWith(shape->name, "Bridge.")) {
            for (const auto& member : shape->children)
                parts.push_back({member->Path(), member->name == "IBridge" ? "LineWeight" : ""});
        } else if (StartsWith(shape->name, "Seg.")) {
            std::vector<std::string> cells = {"",           "LinePattern", "LineColor",
                                              "LineWeight", "BeginArrow",  "EndArrow"};
            if (GluedToABridge(page, *shape))
                cells.insert(cells.end(), {"BeginArrowSize", "EndArrowSize"});
            for (const std::string& cell : cells) parts.push_back({shape->name, cell});
        }
    }
    return parts;
}

std::string PartValue(const UserSession& user, const PagePart& part) {
    return part.cell.empty() ? user.Text(part.path) : user.Formula(part.path, part.cell);
}

// The first step shown after a build is written in full, whatever the drawing showed before: a
// display that writes only what differs from what it believes shown must believe nothing of a
// drawing it has not written yet. The drawing here shows texts and formulas that no step
// writes, as one saved at another step, or edited by hand, shows its own; every one of them
// must give way to the look that the same calculation gives the untouched drawing. Where the
// build itself writes first (it empties the port boxes and gives loose segments a plain look)
// a write skipped would leave the build's text in both drawings, so the look is also checked
// against what the page holds: the segments of one LAN (the four at the hub) look alike, and a
// port box shows a number exactly where a segment is glued at its point.
TEST(FirstDisplayAfterABuild, WritesEveryBoxAndCellAStepShows) {
    std::vector<PagePart> parts;
    std::vector<std::string> shown;
    {
        UserSession reference;
        reference.Open(DemoDrawing{});
        reference.Do("click CmdCalc_StabTime");
        reference.Do("click CmdPlay_GotoStart");
        parts = ShownParts(*reference.ActivePage());
        for (const PagePart& part : parts) shown.push_back(PartValue(reference, part));
    }
    // Three bridges of a body and 12 boxes, five segments glued to bridges, one loose.
    ASSERT_EQ(parts.size(), 3u * 13 + 5u * 8 + 6u);

    UserSession user;
    user.Open(DemoDrawing{});
    for (const PagePart& part : parts) {
        if (part.cell.empty())
            user.Do("set-text " + part.path + " left-over");
        else
            user.Do("set-formula " + part.path + " " + part.cell + " 99");
    }
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(PartValue(user, parts[i]), shown[i])
            << parts[i].path << " " << (parts[i].cell.empty() ? "text" : parts[i].cell);
    }

    const vhost::Page& page = *user.ActivePage();
    const vhost::Shape* hub = page.FindTop("Hub.4");
    ASSERT_NE(hub, nullptr);
    std::vector<const vhost::Shape*> lan;
    for (const vhost::Connect* c : page.ConnectsTo(hub)) lan.push_back(c->from);
    ASSERT_EQ(lan.size(), 4u);
    for (const char* cell : {"LinePattern", "LineColor", "LineWeight"}) {
        for (const vhost::Shape* segment : lan) {
            EXPECT_EQ(user.Formula(segment->name, cell), user.Formula(lan[0]->name, cell))
                << segment->name << " " << cell;
        }
    }
    for (const auto& shape : page.shapes) {
        if (!StartsWith(shape->name, "Bridge.")) continue;
        const vhost::Shape* body = shape->FindChild("IBridge");
        for (int point = 1; point <= 10; ++point) {
            const std::string box = shape->name + "/PortNumb" + std::to_string(point);
            bool glued = false;
            for (const vhost::Connect* c : page.ConnectsTo(body))
                glued |= c->toCell == "Connections.X" + std::to_string(point);
            EXPECT_EQ(user.Text(box).empty(), !glued) << box << " " << user.Text(box);
        }
    }
}

TEST(CalculateToTime, FromNoScenarioShowsTheLastStepAtTheTarget) {
    UserSession user;
    user.Open(DemoDrawing{}.Text("Time", "3.25"));
    user.Do("click CmdCalc_MkTime");
    EXPECT_EQ(user.Text("Time"), "3.250");
    std::string counter = user.Text("StepNumb");
    std::size_t of = counter.find("  of  ");
    ASSERT_NE(of, std::string::npos);
    EXPECT_EQ(counter.substr(0, of), counter.substr(of + 6));
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
}

// A build that fails shows its message and leaves the page without a scenario, from either
// calculate button.
TEST(CalculateFailing, ABuildThatFailsLeavesThePageWithoutAScenario) {
    for (const char* word : {"CmdCalc_StabTime", "CmdCalc_MkTime"}) {
        SCOPED_TRACE(word);
        UserSession user;
        user.Open(DemoDrawing{}.Remove("StepNumb"));
        user.Do(std::string("click ") + word);
        EXPECT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        EXPECT_EQ(user.AdviseCount(), 7u);
        // The page works on: with the box back, a calculation succeeds.
        user.Do("drop StepNumb");
        user.Do(std::string("click ") + word);
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    }
}

}  // namespace

// Unloading with a scenario shown frees it with its page and document (the sanitizer build
// reports anything left), ends the timer thread and leaves nothing behind: the library loads
// again into the same host and calculates afresh.
TEST(Unloading, WhilePlayingFreesEverythingAndTheLibraryLoadsAgain) {
    UserSession user;
    user.Open(DemoDrawing{});
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_FwdToEnd");
    user.addons.UnloadAll();
    EXPECT_EQ(user.Lines("dump advises", ""), std::vector<std::string>{"advises (0)"});

    std::string error;
    ASSERT_TRUE(user.addons.Load(QUORIN_TEST_LIBRARY, &error)) << error;
    user.Do("marker");
    EXPECT_EQ(user.AdviseCount(), 7u);
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
}

// The stability-time box, once selected, is the calculations' target; while it reads 0 (no
// stable time found yet) the TIME box stands in for it.
TEST(CalculateTarget, TheStabilityBoxReadingZeroGivesWayToTheTimeBox) {
    DemoDrawing drawing = DemoDrawing{}.Text("Time", "2.5").Text("InterestingTimeStab", "0.000");
    const std::vector<RefStep> steps = ReferenceStepsOf(drawing);
    ASSERT_FALSE(steps.empty());
    const PlayRules rules{steps};
    UserSession user;
    user.Open(drawing);
    user.Do("select InterestingTimeStab");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Text("Time"), TimeBoxText(steps[rules.Nearest(2500) - 1].clock));

    // Now it holds the stable time, and a recalculation shows that step.
    const std::string stable = user.Text("InterestingTimeStab");
    EXPECT_NE(stable, "0.000");
    user.Do("click CmdPlay_GotoStart");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Text("Time"), stable);
}

TEST_F(Playing, HandEditedCountersAtTheEndsOfTheRangeShowTheFirstOrLastStep) {
    // The step counter and TIME box are read back as the user left them; one step or the play
    // step past the largest or smallest readable value must not wrap around.
    user_->Do("set-text StepNumb \"2147483647  of  5\"");
    user_->Do("click CmdPlay_FwdOneStep");
    ExpectShown(steps_.size());
    user_->Do("set-text StepNumb \"-2147483648  of  5\"");
    user_->Do("click CmdPlay_BackOneStep");
    ExpectShown(1);
    user_->Do("set-text Time 2147483.647");
    user_->Do("click CmdPlay_FwdSeconds");
    ExpectShown(steps_.size());
}

// --- the Activity List while stepping ---

// The Activity List the rules give for step n of the whole run's listing (the column header,
// an empty line, the display lines and an empty line, as the results file lists them): the
// header, an empty line, then the `height` lines that end just before step n's last line (its
// separator), or the first `height` lines when fewer come before it; step n's lines marked
// with "#"; every line padded or cut to `width` and closed by ".".
std::string ExpectedActivityList(const std::vector<std::string>& listing, std::size_t n,
                                 std::size_t height, std::size_t width) {
    std::vector<std::string> display(listing.begin() + 3, listing.end() - 1);
    // A step's first line carries its number in columns 10 to 13; the others are blank there.
    std::vector<std::size_t> stepOf;
    std::size_t step = 0;
    for (const std::string& line : display) {
        if (line.substr(1, 13) != std::string(13, ' ')) step = std::stoul(line.substr(10, 4));
        stepOf.push_back(step);
    }
    std::size_t last = 0;
    for (std::size_t i = 0; i < display.size(); ++i)
        if (stepOf[i] == n) last = i;
    const std::size_t end = std::max(height, last);
    std::vector<std::string> shown = {listing[0], listing[1], ""};
    for (std::size_t i = end - height; i < end && i < display.size(); ++i) {
        std::string line = display[i];
        if (stepOf[i] == n) line[0] = '#';
        shown.push_back(line);
    }
    std::string text;
    for (std::string line : shown) {
        line.resize(width, ' ');
        text += line + ".\n";
    }
    return text;
}

// The listing part of a results file: from the column header to the final empty line.
std::vector<std::string> ResultsListing(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
        listing = listing || line.rfind("     Bridge Id", 0) == 0;
        if (listing) lines.push_back(line);
    }
    if (lines.size() >= 2) lines.resize(lines.size() - 2);  // the file's two closing empty lines
    return lines;
}

struct ActivityCase {
    const char* name;
    drawn::Network network;
    std::size_t width;  // of the Activity List
};

TEST(ActivityListWhilePlaying, EveryStepShowsItsWindowOfTheWholeListing) {
    // A window much smaller than the first steps: on the demo drawing wide enough for every
    // line; on a ring of 40 bridges far narrower than the role/state lines and the header.
    const ActivityCase cases[] = {{"demo", drawn::Network::Demo(), 200},
                                  {"ring of 40", drawn::Network::Ring(40), 60}};
    for (const ActivityCase& c : cases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        drawn::Network network = c.network;
        network.Setting("ActListHeight", "10")
            .Setting("ActListWidth", std::to_string(c.width))
            .Setting("MakeResultsFile", "Yes")
            .Setting("ResultsPath", user.scratch.Path());
        const std::string file = user.scratch.File("quorin-activity.json");
        std::ofstream(file) << network.Text();
        user.Do("open \"" + file + "\"");
        user.Do("click CmdCalc_StabTime");
        const std::vector<std::string> listing = ResultsListing(user.scratch.File("results.txt"));
        ASSERT_GT(listing.size(), 40u);
        std::size_t steps = 0;
        for (std::size_t i = 3; i + 1 < listing.size(); ++i)
            if (listing[i].substr(1, 13) != std::string(13, ' '))
                steps = std::stoul(listing[i].substr(10, 4));
        ASSERT_GT(steps, 20u);
        user.Do("click CmdPlay_GotoStart");
        for (std::size_t n = 1; n <= steps; ++n) {
            ASSERT_EQ(user.Text("StepNumb"), StepBoxText(n, steps));
            EXPECT_EQ(user.Text("ActivityList"), ExpectedActivityList(listing, n, 8, c.width))
                << "step " << n;
            user.Do("click CmdPlay_FwdOneStep");
        }
    }
}

// --- recalculating from the checkpoints of a seeded start-up ---

// Every step of the page's scenario as the user sees it, from the first to the last: the step
// counter, the time and the Activity List.
std::vector<std::string> EveryStepShown(UserSession& user) {
    std::vector<std::string> shown;
    user.Do("click CmdPlay_GotoStart");
    for (;;) {
        shown.push_back(user.Text("StepNumb") + "\n" + user.Text("Time") + "\n" +
                        user.Text("ActivityList"));
        const std::string counter = user.Text("StepNumb");
        const std::size_t of = counter.find("  of  ");
        if (of == std::string::npos || counter.substr(0, of) == counter.substr(of + 6)) break;
        user.Do("click CmdPlay_FwdOneStep");
    }
    return shown;
}

TEST(RecalculatingASeededStartUp, FromAnyTimeGivesTheSameSteps) {
    // Twelve bridges powered up at random times within the first two seconds: the checkpoints
    // after their power-ups are replayed from the one before when the calculation restarts.
    // With a checkpoint every 5 steps, most cadence ones are replayed too.
    for (const char* every : {"", "5"}) {
        SCOPED_TRACE(every);
        drawn::Network network = drawn::Network::Ring(12);
        network.Setting("RandomSeed", "7").Setting("ActListHeight", "10");
        if (*every != '\0') network.Setting("CheckpointEvery", every);
        UserSession user;
        const std::string file = user.scratch.File("quorin-seeded.json");
        std::ofstream(file) << network.Text();
        user.Do("open \"" + file + "\"");
        user.Do("click CmdCalc_StabTime");
        const std::vector<std::string> first = EveryStepShown(user);
        ASSERT_GT(first.size(), 50u);
        for (const char* time :
             {"1.999", "0.700", "0.001", "1.234", "0.000", "30.000", "4.321", "12.000"}) {
            SCOPED_TRACE(time);
            user.Do("set-text Time " + std::string(time));
            user.Do("click CmdCalc_StabTime");
            const std::vector<std::string> again = EveryStepShown(user);
            ASSERT_EQ(again.size(), first.size());
            for (std::size_t i = 0; i < first.size(); ++i)
                ASSERT_EQ(again[i], first[i]) << "step " << i + 1;
        }
    }
}
