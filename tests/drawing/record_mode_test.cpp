// Record mode through the in-process host: snapshots of a segment's ends, an end moved with the
// host's own glue operations, the recorded line's stored row and Change List line, and the edits
// that are refused and put back.
#include "drawing/record_mode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/calculation.h"
#include "drawing/change_list_page.h"
#include "drawing/drawn_page.h"
#include "drawing/step_display.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"
#include "support/demo_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::HostedPage;
using quorin_test::Json;

const std::string kSeg = "{00000000-0000-4000-8000-0000000000A8}";
const std::string kHub = "{00000000-0000-4000-8000-0000000000A4}";
const std::string kStation = "{00000000-0000-4000-8000-0000000000A5}";
const std::string kBody1 = "{00000000-0000-4000-8000-0000000000B1}";

const char kHeader[] =
    "To delete lines or change times use the menu, (select this text box & click the right mouse "
    "button)\n  Time    -Segment-------------     -First-at-position-     -Moved-to-position-\n";

const char kPortRefusal[] = "Adding or removing a connection to PORT cannot be recorded";

// Seg.8 runs from Bridge.1's body (point 7) to the hub (point 1); Seg.11 from the hub (point 8)
// to the end station (point 1).
DemoDrawing RecordDrawing() {
    DemoDrawing d;
    d.KeepOnly({"Bridge.1", "Bridge.2", "Hub.4", "EndStation.5", "Seg.8", "Seg.11", "ChangeList"});
    d.Set("Seg.8", "uniqueId", kSeg);
    d.Set("Hub.4", "uniqueId", kHub);
    d.Set("EndStation.5", "uniqueId", kStation);
    d.Set("Bridge.1", "override",
          {{"IdOfBridge", {{"data3", "111"}}}, {"IBridge", {{"uniqueId", kBody1}}}});
    return d;
}

// A scenario of idle steps at 0 and 4000 ms, showing the step at 4000.
std::unique_ptr<SimScenario> ScenarioShowing4000() {
    auto s = std::make_unique<SimScenario>(nullptr, "record");
    s->AdoptBuiltWorld();
    for (int32_t clock : {0, 4000}) {
        s->GetLiveWorld()->timers->clock = clock;
        s->TakeSnapshot();
    }
    s->SetDisplayPosition(s->GetNewestStep());
    return s;
}

class RecordModeTest : public ::testing::Test {
  public:
    RecordModeTest()
        : host_(RecordDrawing()), page_(host_.page), scenario_(ScenarioShowing4000()) {
        page_.Slot(SlotChangeList) = host_.Wrap("ChangeList");
        page_.scenario = scenario_.get();
    }
    ~RecordModeTest() override { page_.scenario = nullptr; }

    vhost::Shape* Seg8() { return host_.Find("Seg.8"); }
    void Glue(const std::string& end, const std::string& to, const std::string& point) {
        ASSERT_EQ(host_.host.app.Glue(Seg8(), end, host_.Find(to), point), vhost::Status::Ok);
    }
    // Where Seg.8's end is glued: "shape path cell", or "" when free.
    std::string GlueOf(const std::string& end) {
        const vhost::Connect* c = host_.ModelPage()->GlueOf(Seg8(), end);
        return c ? c->to->Path() + " " + c->toCell : "";
    }
    // Snapshot, edit, snapshot, record both ends (begin first); the outcomes.
    template <class Edit>
    std::vector<RecordOutcome> RecordEdit(Edit edit) {
        CVisioShape seg = host_.Wrap("Seg.8");
        SnapshotSegmentEnds(seg, page_.beforeBegin, page_.beforeEnd);
        edit();
        SnapshotSegmentEnds(seg, page_.afterBegin, page_.afterEnd);
        return {RecordSegmentEndChange(page_, page_.beforeBegin, page_.afterBegin, "Quorin"),
                RecordSegmentEndChange(page_, page_.beforeEnd, page_.afterEnd, "Quorin")};
    }
    std::vector<std::string> StoredRows() {
        SaveChangeList(page_);
        std::vector<std::string> out;
        for (const auto& row : host_.Find("ChangeList")->sections[242].rows) {
            if (!row->deleted) out.push_back(row->cols[0]);
        }
        return out;
    }
    std::string ListText() { return host_.Find("ChangeList")->text; }

    HostedPage host_;
    PageContext page_;
    std::unique_ptr<SimScenario> scenario_;
};

using O = RecordOutcome;

TEST_F(RecordModeTest, SnapshotTakesGluedAndFreeEnds) {
    CSegTermMov begin, end;
    SnapshotSegmentEnds(host_.Wrap("Seg.8"), begin, end);
    EXPECT_EQ(begin.cells.segmentId, kSeg.c_str());
    EXPECT_EQ(begin.cells.xCellName, "BeginX");
    EXPECT_EQ(begin.cells.yCellName, "BeginY");
    EXPECT_EQ(begin.firstAt.kind, kEndGlued);
    EXPECT_EQ(begin.firstAt.toShapeId, kBody1.c_str());
    EXPECT_EQ(begin.firstAt.toCellName, "Connections.X7");
    EXPECT_EQ(end.cells.xCellName, "EndX");
    EXPECT_EQ(end.cells.yCellName, "EndY");
    EXPECT_EQ(end.firstAt.toShapeId, kHub.c_str());
    EXPECT_EQ(end.firstAt.toCellName, "Connections.X1");

    ASSERT_EQ(host_.host.app.PutFormula(Seg8(), "EndX", "2.5 in"), vhost::Status::Ok);
    ASSERT_EQ(host_.host.app.PutFormula(Seg8(), "EndY", "3 in"), vhost::Status::Ok);
    SnapshotSegmentEnds(host_.Wrap("Seg.8"), begin, end);
    EXPECT_EQ(begin.firstAt.kind, kEndGlued);
    EXPECT_EQ(end.firstAt.kind, kEndFree);
    EXPECT_EQ(end.firstAt.xFormula, "2.5 in");
    EXPECT_EQ(end.firstAt.yFormula, "3 in");
    EXPECT_EQ(end.cells.xCellName, "EndX");

    SnapshotSegmentEnds(CVisioShape(), begin, end);  // no segment: both unset
    EXPECT_EQ(begin.firstAt.kind, kEndUnset);
    EXPECT_EQ(end.firstAt.kind, kEndUnset);
}

TEST_F(RecordModeTest, HubEndMovedGivesOneRowAndOneChangeListLine) {
    EXPECT_EQ(RecordEdit([&] { Glue("EndX", "Hub.4", "Connections.X2"); }),
              (std::vector<O>{O::Unchanged, O::Recorded}));
    EXPECT_EQ(StoredRows(), (std::vector<std::string>{"\"1 1 4000 " + kSeg + " EndX 1 " + kHub +
                                                      " Connections.X1 1 " + kHub +
                                                      " Connections.X2\""}));
    // "%3d.%03d    ", the segment's name padded to 25, the first-at end padded to 23.
    EXPECT_EQ(ListText(), std::string(kHeader) + "  4.000    " + "Seg.8" + std::string(20, ' ') +
                              " " + "Hub.4 X1" + std::string(15, ' ') + " " + "Hub.4 X2");
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(GlueOf("EndX"), "Hub.4 Connections.X2");  // the edit stays
}

TEST_F(RecordModeTest, EndsThatDidNotMoveRecordNothing) {
    // Re-glued to the same point.
    EXPECT_EQ(RecordEdit([&] { Glue("EndX", "Hub.4", "Connections.X1"); }),
              (std::vector<O>{O::Unchanged, O::Unchanged}));
    // From one free place to another.
    ASSERT_EQ(host_.host.app.PutFormula(Seg8(), "EndX", "2.5 in"), vhost::Status::Ok);
    EXPECT_EQ(RecordEdit([&] { host_.host.app.PutFormula(Seg8(), "EndX", "5 in"); }),
              (std::vector<O>{O::Unchanged, O::Unchanged}));
    EXPECT_EQ(page_.changeList.GetSize(), 0);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(RecordModeTest, UngluedAndGluedFreeEndsStoreTheirFormulas) {
    ASSERT_EQ(host_.host.app.PutFormula(Seg8(), "EndY", "3 in"), vhost::Status::Ok);
    ASSERT_EQ(host_.host.app.PutFormula(Seg8(), "EndX", "2.5 in"), vhost::Status::Ok);
    EXPECT_EQ(RecordEdit([&] { Glue("EndX", "EndStation.5", "Connections.X1"); }),
              (std::vector<O>{O::Unchanged, O::Recorded}));
    EXPECT_EQ(StoredRows(), (std::vector<std::string>{"\"1 1 4000 " + kSeg + " EndX 2 2.5#in 3#in 1 " +
                                                      kStation + " Connections.X1\""}));
    EXPECT_EQ(ListText(), std::string(kHeader) + "  4.000    " + "Seg.8" + std::string(20, ' ') +
                              " " + "x=2.5  y=3 in" + std::string(10, ' ') + " " +
                              "EndStation.5 X1");
}

TEST_F(RecordModeTest, BothEndsMovedGiveTwoLinesBeginFirst) {
    // Seg.11: hub point 8 to the end station; both ends go to other hub points.
    CVisioShape seg = host_.Wrap("Seg.11");
    vhost::Shape* s11 = host_.Find("Seg.11");
    SnapshotSegmentEnds(seg, page_.beforeBegin, page_.beforeEnd);
    host_.host.app.Glue(s11, "BeginX", host_.Find("Hub.4"), "Connections.X5");
    host_.host.app.Glue(s11, "EndX", host_.Find("Hub.4"), "Connections.X6");
    SnapshotSegmentEnds(seg, page_.afterBegin, page_.afterEnd);
    EXPECT_EQ(RecordSegmentEndChange(page_, page_.beforeBegin, page_.afterBegin, "Quorin"),
              O::Recorded);
    EXPECT_EQ(RecordSegmentEndChange(page_, page_.beforeEnd, page_.afterEnd, "Quorin"), O::Recorded);
    ASSERT_EQ(page_.changeList.GetSize(), 2);
    auto* first = static_cast<CSegTermMov*>(page_.changeList[0]);
    auto* second = static_cast<CSegTermMov*>(page_.changeList[1]);
    EXPECT_EQ(first->cells.xCellName, "BeginX");
    EXPECT_EQ(first->movedTo.toCellName, "Connections.X5");
    EXPECT_EQ(second->cells.xCellName, "EndX");
    EXPECT_EQ(first->time, 4000);
    EXPECT_EQ(second->time, 4000);
}

// Edits that are refused: the message (if any), no line, and the end back where it was.
TEST_F(RecordModeTest, RefusedEditsArePutBack) {
    const std::string kFormulaRefusal =
        "A free segment end whose position is a formula cannot be recorded, only a plain "
        "position such as 2.5 in";
    struct Case {
        const char* name;
        std::function<void(RecordModeTest&)> edit;
        std::vector<O> outcomes;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"hub end glued to a bridge body",
         [](RecordModeTest& t) { t.Glue("EndX", "Bridge.2/IBridge", "Connections.X3"); },
         {O::Unchanged, O::Refused},
         {kPortRefusal}},
        {"port end moved to a hub",
         [](RecordModeTest& t) { t.Glue("BeginX", "Hub.4", "Connections.X3"); },
         {O::Refused, O::Unchanged},
         {kPortRefusal}},
        {"port end pulled off to a free place",
         [](RecordModeTest& t) { t.host_.host.app.PutFormula(t.Seg8(), "BeginX", "1 in"); },
         {O::Refused, O::Unchanged},
         {kPortRefusal}},
        {"both ends at ports of another bridge",
         [](RecordModeTest& t) {
             t.Glue("BeginX", "Bridge.2/IBridge", "Connections.X1");
             t.Glue("EndX", "Bridge.2/IBridge", "Connections.X2");
         },
         {O::Refused, O::Refused},
         {kPortRefusal, kPortRefusal}},
        {"hub end pulled to a position given by a formula",
         [](RecordModeTest& t) {
             t.host_.host.app.PutFormula(t.Seg8(), "EndX", "Hub.4!PinX+1 in");
         },
         {O::Unchanged, O::Refused},
         {kFormulaRefusal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordModeTest& t = *this;
        EXPECT_EQ(RecordEdit([&] { c.edit(t); }), c.outcomes);
        std::vector<std::string> shown;
        for (const auto& box : host_.boxes) {
            EXPECT_EQ(box.caption, "Quorin");
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, c.boxes);
        host_.boxes.clear();
        EXPECT_EQ(page_.changeList.GetSize(), 0);
        EXPECT_EQ(GlueOf("BeginX"), "Bridge.1/IBridge Connections.X7");
        EXPECT_EQ(GlueOf("EndX"), "Hub.4 Connections.X1");
    }
}

TEST_F(RecordModeTest, FormulaFreeEndMovedToAHubIsRefusedAndRestored) {
    ASSERT_EQ(host_.host.app.PutFormula(Seg8(), "EndX", "Hub.4!PinX+1 in"), vhost::Status::Ok);
    EXPECT_EQ(RecordEdit([&] { Glue("EndX", "Hub.4", "Connections.X2"); }),
              (std::vector<O>{O::Unchanged, O::Refused}));
    EXPECT_EQ(page_.changeList.GetSize(), 0);
    EXPECT_EQ(GlueOf("EndX"), "");
    EXPECT_EQ(Seg8()->StoredFormula("EndX"), "Hub.4!PinX+1 in");
}

// Snapshots with an empty field: nothing is stored, no message; the end goes back when the
// before snapshot knows where it was, else the caller learns that it could not.
TEST_F(RecordModeTest, IncompleteSnapshotsRecordNothing) {
    CVisioShape seg = host_.Wrap("Seg.8");
    SnapshotSegmentEnds(seg, page_.beforeBegin, page_.beforeEnd);
    Glue("EndX", "Hub.4", "Connections.X2");
    SnapshotSegmentEnds(seg, page_.afterBegin, page_.afterEnd);

    CSegTermMov noId = page_.afterEnd;
    noId.firstAt.toShapeId = "";
    EXPECT_EQ(RecordSegmentEndChange(page_, page_.beforeEnd, noId, "Quorin"), O::Refused);
    EXPECT_EQ(GlueOf("EndX"), "Hub.4 Connections.X1");

    CSegTermMov unset = page_.afterEnd;
    unset.firstAt.kind = kEndUnset;
    EXPECT_EQ(RecordSegmentEndChange(page_, page_.beforeEnd, unset, "Quorin"), O::Refused);

    CSegTermMov emptyFormula = page_.afterEnd;
    emptyFormula.firstAt.kind = kEndFree;
    emptyFormula.firstAt.xFormula = "2 in";
    emptyFormula.firstAt.yFormula = "";
    EXPECT_EQ(RecordSegmentEndChange(page_, page_.beforeEnd, emptyFormula, "Quorin"), O::Refused);

    CSegTermMov unknownBefore;  // never snapshotted: nowhere to put the end back
    EXPECT_EQ(RecordSegmentEndChange(page_, unknownBefore, page_.afterEnd, "Quorin"),
              O::RevertFailed);

    EXPECT_EQ(page_.changeList.GetSize(), 0);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(RecordModeTest, PowerToggleGivesItsRowAndLine) {
    EXPECT_TRUE(RecordPowerChange(page_, host_.Wrap("Bridge.1"), 1, 3, "Quorin"));
    EXPECT_EQ(StoredRows(), (std::vector<std::string>{"\"2 1 4000 " + kBody1 + " 1 3\""}));
    // The display name (Name, two blanks, the bridge number) padded to 29, the power before
    // padded to 24, a blank, the power after.
    EXPECT_EQ(ListText(), std::string(kHeader) + "  4.000    " + "Bridge.1  111" +
                              std::string(16, ' ') + "pow_ON" + std::string(18, ' ') + " " +
                              "pow_OFF");
}

TEST_F(RecordModeTest, NothingIsRecordedWithoutAStepOnDisplay) {
    scenario_->SetDisplayPosition(nullptr);
    EXPECT_FALSE(RecordPowerChange(page_, host_.Wrap("Bridge.1"), 1, 3, "Quorin"));
    EXPECT_EQ(RecordEdit([&] { Glue("EndX", "Hub.4", "Connections.X2"); }),
              (std::vector<O>{O::Unchanged, O::Refused}));
    EXPECT_EQ(page_.changeList.GetSize(), 0);
}

// A line recorded at a step of a calculated drawing is replayed by the next calculation from
// the checkpoint before it: a step at its time (a line is due at the next millisecond), a step
// and a checkpoint at the millisecond after (the applied change).
TEST(RecordedLine, ReplaysInTheNextCalculation) {
    DrawnPage p(drawn::Network::Demo().Setting("StabilitySecs", "20"));
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    SimScenario& s = p.Scenario();
    ASSERT_GT(s.GetSnapshotCount(), 3);
    SimWorld* shown = s.GetStep(3);
    const int32_t t = shown->Clock();
    ASSERT_GT(t, 0);
    s.SetDisplayPosition(shown);
    s.TruncateAfter(t);  // what entering record mode does

    const CVisioShape seg = p.hosted.Wrap("Seg.8");
    SnapshotSegmentEnds(seg, p.page.beforeBegin, p.page.beforeEnd);
    ASSERT_EQ(p.hosted.host.app.Glue(p.Shape("Seg.8"), "EndX", p.Shape("Hub.4"), "Connections.X2"),
              vhost::Status::Ok);
    SnapshotSegmentEnds(seg, p.page.afterBegin, p.page.afterEnd);
    ASSERT_EQ(RecordSegmentEndChange(p.page, p.page.beforeEnd, p.page.afterEnd, "Quorin"),
              RecordOutcome::Recorded);
    SaveChangeList(p.page);

    s.ReplaceLiveWorld(s.FindCheckpointAt(t));
    s.TruncateAfter(s.GetLiveWorld()->Clock());
    ASSERT_EQ(Calculate(p.page, CalcMode_ToTime, t + 1000), 0);
    EXPECT_EQ(s.FindSnapshotAt(t)->Clock(), t);
    EXPECT_EQ(s.FindSnapshotAt(t + 1)->Clock(), t + 1);
    EXPECT_EQ(s.FindCheckpointAt(t + 1)->Clock(), t + 1);

    // Played back and forth, the drawing shows the old end before the edit, the new one from the
    // step of the edit on (where it was recorded).
    auto hubPoint = [&] {
        const vhost::Connect* c = p.hosted.ModelPage()->GlueOf(p.Shape("Seg.8"), "EndX");
        return c ? c->to->name + " " + c->toCell : std::string();
    };
    for (int32_t at : {t + 1, 0, t, 0, t + 1}) {
        s.SetDisplayPosition(s.FindSnapshotAt(at));
        Redisplay(p.page);
        EXPECT_EQ(hubPoint(), at >= t ? "Hub.4 Connections.X2" : "Hub.4 Connections.X1") << at;
    }
}

}  // namespace
