// Building a scenario from the drawing and driving it forward in time.
//
// The step loop runs one simulated millisecond per iteration: change-list lines that fall
// due are applied (to the drawing, then the live world is brought in line with it), the live
// world ticks (SimWorld::Tick: clock, receive queues, deliveries, timers), and a step is
// recorded when anything happened, a line was applied, a line falls due next, or the run is
// to end; checkpoints are taken at a cadence of steps and after every applied line. The
// loop itself knows nothing of the page: RunCalculation takes the scenario, the limits and
// the schedule of change lines, so that tests of the engine drive networks built in code
// through the same loop.
#pragma once

#include <cstdint>
#include <limits>

#include "drawing/page_context.h"

class SimScenario;

enum CalcMode : int32_t {
    CalcMode_Stable = 0,  // until stable for the stability time, or the backstop
    CalcMode_ToTime = 1,  // until a step exists at the target time
    CalcMode_OneStep = 2  // until one more step is recorded
};

// The change-list lines as the loop sees them: a cursor over their times and a way to put
// the lines due at the live clock into effect.
class ChangeSchedule {
  public:
    virtual ~ChangeSchedule() = default;
    // Cursor to the first line; then as Advance.
    virtual bool Start(int32_t clock) = 0;
    // Moves the cursor past the lines before clock; true when a line falls due at clock.
    virtual bool Advance(int32_t clock) = 0;
    // Puts the lines due at the live world's clock into effect; a negative result ends the
    // calculation with it.
    virtual int32_t ApplyDue() = 0;
    // The lines ApplyDue put into effect last only set bridge powers, through
    // SimWorld::SetBridgePowers, so that a checkpoint after them can be replayed.
    virtual bool AppliedPowersOnly() const { return false; }
};

// Limits of a run, in milliseconds of simulated time, and the checkpoint cadence in steps.
struct CalcLimits {
    int32_t backstopMs = 99000;    // mode 0 ends after it
    int32_t longLimitMs = 198000;  // modes 1 and 2 end after it
    int32_t stabilityMs = 16000;   // mode 0 ends once no role changed for longer
    int32_t checkpointEvery = 200;
    // The run ends once the simulation's objects hold more bytes than this (the pools' own
    // count of the blocks in use, ClassPool::BytesInUse).
    int64_t memoryBudget = std::numeric_limits<int64_t>::max();
};

struct CalcOutcome {
    int32_t result = 0;  // 0, the negative code of a failed rebuild, or ERR_CALC_MEMORY_LIMIT
    bool stable = false;         // mode 0 ended by the stability rule
    int32_t lastRoleChange = 0;  // mode 0: clock of the newest step with a role change
};

// Runs the step loop on the scenario's live world from where it stands. schedule may be
// none (no change list).
CalcOutcome RunCalculation(SimScenario& scenario, int32_t mode, int32_t targetMs,
                           const CalcLimits& limits, ChangeSchedule* schedule);

// The page's limits from its settings, computed in 64 bits and held to 0..0x7FFFFFFE, and the
// memory budget: a share of the memory the process can have (the machine's physical memory,
// or its address-space limit when lower).
CalcLimits LimitsFromSettings(const PageSettings& settings);

// For tests: a memory budget of that many bytes in place of the machine's; 0 restores it.
void SetMemoryBudgetOverride(int64_t bytes);

// a + b, held to the 32-bit range (play times and step numbers edited by hand stay in range).
int32_t SaturatingAdd(int32_t a, int64_t b);

// The end of every scenario build, once the network read into the live world has been
// started: the port links of the world as read follow the drawing's rule and its first step
// is recorded at clock 0 and shown; then it becomes the world as built (its display caches
// made invalid) and the first checkpoint, and its copy the live world.
void RecordFirstStep(SimScenario& scenario);

// Discards the page's scenario and builds a new one from the drawing: page objects,
// settings and change list read, the drawing put back before every change-list line, the
// network walked into a new scenario, its bridges started, the start-up power lines added
// (with a random seed), and the first step and checkpoint recorded at clock 0. Returns the
// walk's result, or a negative code (its message shown); when memory runs out the page is
// left without a scenario.
int32_t BuildScenario(PageContext& page);

// Calculates the page's scenario further in the mode (a target time for mode 1). In mode 0
// a run that ends by stability writes the time of its last role change into the
// InterestingTimeStab box. Returns 0, or the negative code of a failed rebuild after a line,
// or of memory running out or reaching the budget (the run ends with the steps so far, its
// message shown): at the budget, ERR_CALC_MEMORY_HELD_ELSEWHERE when the other pages'
// scenarios hold more than this page's (PageContext::bytesHeldElsewhere). A run that ends
// after putting a line on the drawing but before its step leaves the newest step shown, the
// drawing holding that step's lines.
int32_t Calculate(PageContext& page, int32_t mode, int32_t targetMs);
