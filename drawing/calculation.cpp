// Scenario build and the step loop; see calculation.h.
#include "drawing/calculation.h"
#include "drawing/number_text.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "drawing/change_list_page.h"
#include "drawing/drawing_reader.h"
#include "drawing/page_services.h"
#include "drawing/relink.h"
#include "drawing/shape_access.h"
#include "drawing/startup_power.h"
#include "drawing/step_display.h"
#include "engine/class_pool.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "shared/error_codes.h"

namespace {

constexpr int64_t kLongestRun = 0x7FFFFFFE;

// A calculation may let the simulation's objects take a quarter of the memory the process
// can have (the machine's, or less when the process's address space is limited): the host,
// its drawings and the rest of the add-on keep room, and a run that would grow without end
// stops long before the heap runs dry.
constexpr int64_t kMemoryShare = 4;
constexpr int64_t kMemoryWithoutSysconf = int64_t{4} << 30;
int64_t memoryBudgetOverride = 0;

int64_t MachineMemoryBudget() {
    static const int64_t budget = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        int64_t memory =
            pages > 0 && pageSize > 0 ? int64_t{pages} * pageSize : kMemoryWithoutSysconf;
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            memory = std::min(memory, static_cast<int64_t>(limit.rlim_cur));
        return memory / kMemoryShare;
    }();
    return budget;
}

int32_t ClampedMs(int64_t ms) {
    return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kLongestRun));
}

// The next multiple of interval above step.
int32_t NextCheckpoint(int32_t step, int32_t interval) {
    return static_cast<int32_t>((int64_t{step} + interval) / interval * interval);
}

// The page's change list: its play cursor, and the lines due put on the drawing and the
// live world re-read from it.
class PageSchedule final : public ChangeSchedule {
  public:
    explicit PageSchedule(PageContext& page) : page_(page) {}
    bool Start(int32_t clock) override {
        page_.changeList.ResetCursor();
        return Advance(clock);
    }
    bool Advance(int32_t clock) override {
        CLinePtrArray& list = page_.changeList;
        for (;;) {
            if (clock < list.nextChangeTime) return false;
            if (clock == list.nextChangeTime) return true;
            ++list.playCursor;
            list.nextChangeTime = list.playCursor < list.GetSize()
                                      ? list.GetAt(list.playCursor)->time
                                      : kNoChangeTime;
        }
    }
    int32_t ApplyDue() override {
        SimScenario& scenario = *page_.scenario;
        scenario.SetDisplayPosition(scenario.GetLiveWorld());
        const bool segmentsMoved = ApplyChangesToTarget(page_);
        // The drawing now holds the lines due at the live clock, which no step names yet: the
        // live world stands for what it shows until the loop records the step after them.
        scenario.SetShownPosition(scenario.GetLiveWorld());
        powersOnly_ = !segmentsMoved;  // the rebuild then only reads the bridge powers again
        return RebuildAfterChanges(page_, segmentsMoved);
    }
    bool AppliedPowersOnly() const override { return powersOnly_; }

  private:
    PageContext& page_;
    bool powersOnly_ = false;
};

}  // namespace

int32_t SaturatingAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t{a} + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

CalcLimits LimitsFromSettings(const PageSettings& settings) {
    CalcLimits limits;
    limits.backstopMs = ClampedMs(int64_t{settings.backstopSecs} * 1000);
    limits.longLimitMs = ClampedMs(int64_t{settings.backstopSecs} * 2000);
    limits.stabilityMs = ClampedMs(int64_t{settings.stabilitySecs} * 1000);
    limits.checkpointEvery = settings.checkpointEvery;
    limits.memoryBudget = memoryBudgetOverride > 0 ? memoryBudgetOverride : MachineMemoryBudget();
    return limits;
}

void SetMemoryBudgetOverride(int64_t bytes) { memoryBudgetOverride = bytes; }

CalcOutcome RunCalculation(SimScenario& scenario, int32_t mode, int32_t targetMs,
                           const CalcLimits& limits, ChangeSchedule* schedule) {
    CalcOutcome outcome;
    SimWorld* live = scenario.GetLiveWorld();
    int32_t clock = live->Clock();
    if (mode == CalcMode_ToTime && targetMs == clock) return outcome;
    const int32_t interval = std::max(limits.checkpointEvery, 1);
    int32_t lastRoleChange = 0;
    if (mode == CalcMode_Stable && clock != 0)
        lastRoleChange = scenario.FindLastRoleChange()->Clock();
    bool due = schedule != nullptr && schedule->Start(clock);
    bool stopAfterNext = mode == CalcMode_ToTime && int64_t{targetMs} == int64_t{clock} + 1;
    int32_t nextCheckpoint = NextCheckpoint(live->stepCounter, interval);

    for (;;) {
        if (due) {
            outcome.result = schedule->ApplyDue();
            if (outcome.result < 0) break;
            scenario.NoteOutsideChange(schedule->AppliedPowersOnly());
        }
        live->Tick();
        clock = live->Clock();
        const bool applied = due;
        due = schedule != nullptr && schedule->Advance(clock);

        if (applied || due || live->roleChanged || live->activity || stopAfterNext) {
            scenario.SetShownPosition(scenario.GetNewestStep());
            SimWorld* step = scenario.TakeSnapshot();
            if (step->stepCounter == nextCheckpoint) {
                nextCheckpoint = NextCheckpoint(step->stepCounter, interval);
                scenario.AddCadenceCheckpoint();
            } else if (applied) {
                scenario.AddCheckpointAfterChange();
            }
            if (mode == CalcMode_Stable && step->roleChanged) lastRoleChange = clock;
            if (mode == CalcMode_OneStep || stopAfterNext) break;
            // Memory grows only where steps and checkpoints are recorded.
            if (ClassPool::BytesInUse() > limits.memoryBudget) {
                outcome.result = ERR_CALC_MEMORY_LIMIT;
                break;
            }
        }
        if (mode == CalcMode_Stable) {
            if (clock > limits.backstopMs) break;
            if (int64_t{clock} - lastRoleChange > limits.stabilityMs) {
                outcome.stable = true;
                break;
            }
        } else {
            if (mode == CalcMode_ToTime && int64_t{clock} == int64_t{targetMs} - 1)
                stopAfterNext = true;
            if (clock > limits.longLimitMs) break;
        }
    }
    outcome.lastRoleChange = lastRoleChange;
    return outcome;
}

void RecordFirstStep(SimScenario& scenario) {
    // The first step is taken on the world read, which then is the first checkpoint as it
    // stands: one complete copy of it, the live world, is all the build makes.
    SimWorld* read = scenario.GetLiveWorld();
    UpdatePortLinks(*read);
    read->activity = 0;
    read->roleChanged = 0;
    SimWorld* first = scenario.TakeSnapshot();
    scenario.AdoptBuiltWorld();
    scenario.GetBuiltWorld()->InvalidateDisplay();
    scenario.SetShownPosition(first);
    scenario.SetDisplayPosition(first);
}

namespace {

void ShowCalcStop(const PageContext& page, int32_t code) {
    if (page.services != nullptr) page.services->ShowErrorBox(code);
}

// A run that stopped after putting lines on the drawing but before recording the step after
// them (their rebuild refused, or memory ran out) would leave the drawing holding lines that
// no step names as shown, and no later move would take them back. The newest step becomes
// the shown one, the drawing put back to it (its time's lines stay, any later ones go).
void ShowNewestStepOnDrawing(PageContext& page) {
    SimScenario& scenario = *page.scenario;
    if (scenario.GetShownPosition() != scenario.GetLiveWorld()) return;
    scenario.SetDisplayPosition(scenario.GetNewestStep());
    ApplyChangesToTarget(page);
    scenario.SetShownPosition(scenario.GetNewestStep());
}

// A new scenario on the page with the drawn network walked into it, started and recorded
// at clock 0. Returns the walk's result; throws std::bad_alloc when memory runs out.
int32_t WalkIntoNewScenario(PageContext& page) {
    page.scenario = new SimScenario(nullptr, page.settings.scenarioTitle);
    SimScenario& scenario = *page.scenario;
    const int32_t r = WalkDrawing(page, true);
    if (r < 0) return r;
    SimWorld* read = scenario.GetLiveWorld();
    read->StartBridges();
    read->InitLinkStates();
    if (page.settings.randomSeed != 0) AddStartupPowerChanges(page);
    RecordFirstStep(scenario);
    return r;
}

}  // namespace

int32_t BuildScenario(PageContext& page) {
    delete page.scenario;
    page.scenario = nullptr;
    PageServices* services = page.services;
    if (services == nullptr) return ERR_DRAW_BRIDGE_NOT_CREATED;
    int32_t r = services->FindPageObjects();
    if (r < 0) return r;
    services->ReadSettings();
    LoadChangeList(page);
    r = services->RelinkChangeList();
    if (r < 0) {
        services->ShowErrorBox(r);
        return r;
    }
    ShowChangeList(page);
    RevertAllChanges(page);
    try {
        r = WalkIntoNewScenario(page);
    } catch (const std::bad_alloc&) {
        // Whatever part of the scenario was made goes: a page never keeps half a scenario
        // that memory ran out on.
        delete page.scenario;
        page.scenario = nullptr;
        r = ERR_CALC_NO_MEMORY_TO_BUILD;
    }
    if (r < 0) {
        services->ShowErrorBox(r);
        return r;
    }
    ShowChangeList(page);
    return r;
}

int32_t Calculate(PageContext& page, int32_t mode, int32_t targetMs) {
    if (page.scenario == nullptr) return 0;
    PageSchedule schedule(page);
    CalcOutcome outcome;
    try {
        outcome = RunCalculation(*page.scenario, mode, targetMs, LimitsFromSettings(page.settings),
                                 &schedule);
    } catch (const std::bad_alloc&) {
        // The steps recorded so far stay and are shown; the tick that ran out may have left the
        // live world half-changed, so the next calculation restarts from a checkpoint.
        page.scenario->MarkLiveWorldStale();
        outcome.result = ERR_CALC_OUT_OF_MEMORY;
        ShowCalcStop(page, outcome.result);
    }
    ShowNewestStepOnDrawing(page);
    // A failed rebuild after a line has shown its own message.
    if (outcome.result == ERR_CALC_MEMORY_LIMIT) {
        // The budget is the whole process's: when the other pages' scenarios hold more of it
        // than this one, they are what stopped the run, and discarding one lets it go on.
        if (page.bytesHeldElsewhere > ClassPool::BytesInUse() - page.bytesHeldElsewhere)
            outcome.result = ERR_CALC_MEMORY_HELD_ELSEWHERE;
        ShowCalcStop(page, outcome.result);
    }
    if (outcome.result < 0) return outcome.result;
    if (mode == CalcMode_Stable && outcome.stable) {
        PutShapeText(page.Slot(SlotInterestingTimeStab), CString(TimeText(outcome.lastRoleChange)));
    }
    return 0;
}
