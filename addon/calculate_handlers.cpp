// The calculate commands and reset.
//
// A calculation from no scenario builds a new one from the drawing; one given while playing
// restarts the live world from the newest checkpoint at or before the TIME box's time and drops
// the later steps. Whatever a calculation returns, the steps it made are shown.
#include <new>

#include "addon/page.h"
#include "drawing/calculation.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "shared/error_codes.h"

namespace {

// When the live world is replaced relative to dropping the later steps.
enum class Order { ReplaceThenTruncate, TruncateThenReplace };

// The drawing is brought to the checkpoint's time, the live world becomes a copy of the
// checkpoint, and every later step and checkpoint goes. False, its message shown, when memory
// for the copy runs out: the steps stay, and the live world is left to be restarted by the
// next calculation.
bool RestartFromCheckpoint(CMoxPage& page, std::int32_t t0, Order order) {
    SimScenario& scenario = *page.scenario;
    SimWorld* checkpoint = scenario.FindCheckpointAt(t0);
    std::int32_t clock = checkpoint->Clock();
    scenario.SetDisplayPosition(scenario.FindSnapshotAt(clock));
    page.ApplyChangesToTarget();
    try {
        if (order == Order::ReplaceThenTruncate) {
            scenario.ReplaceLiveWorld(checkpoint);
            scenario.TruncateAfter(clock);
        } else {
            scenario.TruncateAfter(clock);
            scenario.ReplaceLiveWorld(checkpoint);
        }
    } catch (const std::bad_alloc&) {
        scenario.MarkLiveWorldStale();
        page.Redisplay();  // the drawing already shows the checkpoint's step: so do the boxes
        page.ShowErrorBox(ERR_CALC_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

void ShowNearest(CMoxPage& page, std::int32_t t) {
    page.scenario->SetDisplayPosition(page.scenario->FindNearestSnapshot(t));
    page.Redisplay();
}

void ShowLast(CMoxPage& page) {
    page.scenario->SetDisplayPosition(page.scenario->GetNewestStep());
    page.Redisplay();
}

// The start of a recalculation while playing: the page objects found again (without them the
// scenario is discarded), the settings read, and the live world restarted from the checkpoint
// at or before the TIME box's time. False when the page went back to no scenario, or when
// memory ran out (the page keeps playing its steps).
bool RestartForRecalculation(CMoxPage& page) {
    page.StartStopwatch();
    if (page.FindPageObjects() < 0) {
        page.EnterNoScenario();
        return false;
    }
    page.ReadSettings();
    return RestartFromCheckpoint(page, page.GetTimeShapeMs(), Order::ReplaceThenTruncate);
}

}  // namespace

std::int32_t CMoxPage::GetCalculateTargetMs() {
    std::int32_t t = GetTargetTimeMs();
    const CVisioShape& remembered = Slot(SlotInterestingTime);
    if (t == 0 && remembered.IsSet() && remembered == Slot(SlotInterestingTimeStab)) {
        return GetTimeShapeMs();
    }
    return t;
}

void CMoxPage::OnCalcStabTimeNoScenario() {
    StartStopwatch();
    if (BuildScenario() < 0) {
        EnterNoScenario();
        return;
    }
    std::int32_t t = GetCalculateTargetMs();
    ShowNearest(*this, t);  // the time-0 step: the drawing shows the start
    CalculateWithResultsFile();
    EnterPlaying();
    ShowNearest(*this, t);
    ShowElapsedTime();
}

void CMoxPage::OnCalcMkTimeNoScenario() {
    StartStopwatch();
    // A failed build may leave a part-built scenario; the page goes back to no scenario and
    // frees it, so that a page without a scenario never holds one.
    if (BuildScenario() < 0) {
        EnterNoScenario();
        return;
    }
    std::int32_t t = GetCalculateTargetMs();
    Redisplay();
    Calculate(CalcMode_ToTime, t);
    EnterPlaying();
    ShowLast(*this);
    ShowElapsedTime();
}

void CMoxPage::OnCalcStabTime() {
    if (!RestartForRecalculation(*this)) return;
    Calculate(CalcMode_Stable, 0);
    // Read after the calculation: a remembered stability-time box holds the new stable time.
    ShowNearest(*this, GetCalculateTargetMs());
    EnterPlaying();
    ShowElapsedTime();
}

void CMoxPage::OnCalcMkTime() {
    if (!RestartForRecalculation(*this)) return;
    Calculate(CalcMode_ToTime, GetCalculateTargetMs());
    ShowLast(*this);
    EnterPlaying();
    ShowElapsedTime();
}

void CMoxPage::OnCalcReset() {
    StartStopwatch();
    ApplyChangesToTarget();
    EnterNoScenario();  // the drawing keeps the shown step's look until the next build
    ShowElapsedTime();
}

void CMoxPage::OnCalcExtendFwd() {
    StartStopwatch();
    ReadSettings();
    std::int32_t t0 = GetTimeShapeMs();
    // A live world that no longer continues the steps (record mode cut them back and lines were
    // recorded) is restarted too, or the lines just recorded would never be applied.
    if (scenario->GetDisplayPosition() != scenario->GetNewestStep() ||
        scenario->IsLiveWorldStale()) {
        if (!RestartFromCheckpoint(*this, t0, Order::TruncateThenReplace)) return;
        Calculate(CalcMode_ToTime, t0);
    }
    Calculate(CalcMode_OneStep, 0);
    ShowLast(*this);
    ShowElapsedTime();
}
