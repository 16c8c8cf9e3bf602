// The play commands: each chooses one of the scenario's recorded steps and has it shown. A play
// command never calculates. Continuous play repeats a forward command once per interval of the
// timer thread.
#include <cstdint>

#include "addon/one_interval_thread.h"
#include "addon/page.h"
#include "drawing/calculation.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"

namespace {

// Sets the display position; false when it has had the step shown itself (a time-based command
// that fell back to the one-step command).
using ChooseStep = bool (*)(CMoxPage& page);

// Every play command: stopwatch, settings, the chosen step shown, the elapsed time.
void PlayFrame(CMoxPage& page, ChooseStep choose) {
    page.StartStopwatch();
    page.ReadSettings();
    if (choose(page)) page.Redisplay();
    page.ShowElapsedTime();
}

bool SelectStep(CMoxPage& page, std::int32_t n) {
    page.scenario->SelectStep(n);
    return true;
}

// Moves by the play step from the TIME box's time (never below 0). When the nearest step is the
// one already shown, the one-step command runs instead, with its own frame.
bool MoveBySeconds(CMoxPage& page, std::int32_t direction, void (CMoxPage::*oneStep)()) {
    std::int32_t t = SaturatingAdd(page.GetTimeShapeMs(),
                                   std::int64_t{direction} * page.settings.buttMillisecsFwd);
    if (t < 0) t = 0;
    SimScenario& scenario = *page.scenario;
    SimWorld* nearest = scenario.FindNearestSnapshot(t);
    if (nearest == scenario.GetDisplayPosition()) {
        (page.*oneStep)();
        return false;
    }
    scenario.SetDisplayPosition(nearest);
    return true;
}

std::int32_t DisplayIndex(const SimScenario& scenario) {
    return scenario.GetStepIndex(scenario.GetDisplayPosition());
}

}  // namespace

void CMoxPage::OnPlayGotoStart() {
    PlayFrame(*this, [](CMoxPage& page) { return SelectStep(page, 1); });
}

void CMoxPage::OnPlayFwdToEnd() {
    PlayFrame(*this, [](CMoxPage& page) { return SelectStep(page, 999999); });
}

// The one-step commands count from the number the step counter box shows.
void CMoxPage::OnPlayBackOneStep() {
    PlayFrame(*this, [](CMoxPage& page) {
        return SelectStep(page, SaturatingAdd(page.GetDisplayedStep(), -1));
    });
}

void CMoxPage::OnPlayFwdOneStep() {
    PlayFrame(*this, [](CMoxPage& page) {
        return SelectStep(page, SaturatingAdd(page.GetDisplayedStep(), 1));
    });
}

void CMoxPage::OnPlayBackSeconds() {
    PlayFrame(*this,
              [](CMoxPage& page) { return MoveBySeconds(page, -1, &CMoxPage::OnPlayBackOneStep); });
}

void CMoxPage::OnPlayFwdSeconds() {
    PlayFrame(*this,
              [](CMoxPage& page) { return MoveBySeconds(page, +1, &CMoxPage::OnPlayFwdOneStep); });
}

void CMoxPage::OnPlayShowTime() {
    PlayFrame(*this, [](CMoxPage& page) {
        page.scenario->SetDisplayPosition(
            page.scenario->FindNearestSnapshot(page.GetTargetTimeMs()));
        return true;
    });
}

// The last step before the shown one in which a role changed; the first step when none did.
void CMoxPage::OnPlayBackMajorStep() {
    PlayFrame(*this, [](CMoxPage& page) {
        SimScenario& scenario = *page.scenario;
        SimWorld* chosen = scenario.GetFirstStep();
        for (std::int32_t i = 1; i < DisplayIndex(scenario); ++i) {
            if (scenario.GetStep(i)->roleChanged) chosen = scenario.GetStep(i);
        }
        scenario.SetDisplayPosition(chosen);
        return true;
    });
}

// The first step after the shown one in which a role changed; the last step when none did.
void CMoxPage::OnPlayFwdMajorStep() {
    PlayFrame(*this, [](CMoxPage& page) {
        SimScenario& scenario = *page.scenario;
        SimWorld* chosen = scenario.GetNewestStep();
        for (std::int32_t i = DisplayIndex(scenario) + 1; i <= scenario.GetSnapshotCount(); ++i) {
            if (scenario.GetStep(i)->roleChanged) {
                chosen = scenario.GetStep(i);
                break;
            }
        }
        scenario.SetDisplayPosition(chosen);
        return true;
    });
}

// --- continuous play ---

// Continuous play starts from the step that is shown.
void CMoxPage::OnPlayContPlay() {
    if (scenario->GetFirstStep() != scenario->GetNewestStep()) EnterContPlay();
}

void CMoxPage::OnContPlayStop() {
    PostToIntervalThread(UM_STOP_INTERVAL, 0, 0);
    EnterPlaying();
}

namespace {

// The forward command that each tick runs, by the CpWhichFwdButton setting (1, 2, any other).
void (CMoxPage::*ForwardCommand(std::int32_t button))() {
    switch (button) {
        case 1:
            return &CMoxPage::OnPlayFwdOneStep;
        case 2:
            return &CMoxPage::OnPlayFwdSeconds;
        default:
            return &CMoxPage::OnPlayFwdMajorStep;
    }
}

}  // namespace

// The last step is shown for one whole interval before play stops or begins again.
void CMoxPage::OnTickFired() {
    if (scenario->GetDisplayPosition() == scenario->GetNewestStep()) {
        if (!settings.cpAtEndBeginAgain) {
            EnterPlaying();
            return;
        }
        scenario->SetDisplayPosition(scenario->GetFirstStep());
        Redisplay();
    } else {
        (this->*ForwardCommand(settings.cpWhichFwdButton))();
    }
    PostToIntervalThread(UM_START_INTERVAL, static_cast<WPARAM>(settings.cpMillisecsPause), 0);
}
