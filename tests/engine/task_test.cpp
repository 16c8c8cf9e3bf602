#include "engine/task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/sys_timer.h"

namespace {

// A task whose callback records the clock of each run and can react from inside the run.
struct TaskFixture : ::testing::Test {
    SysTmrsrv timers{nullptr};
    Task task;
    std::vector<int32_t> runs;
    int depth = 0;
    int maxDepth = 0;
    int runAgainFromInside = 0;  // calls of Run made from inside the callback
    int triggerFromInside = 0;   // calls of Trigger made from inside the callback

    static void Callback(void* owner) {
        auto* f = static_cast<TaskFixture*>(owner);
        ++f->depth;
        if (f->depth > f->maxDepth) f->maxDepth = f->depth;
        f->runs.push_back(f->timers.clock);
        if (f->runAgainFromInside > 0) {
            --f->runAgainFromInside;
            f->task.Run();
        }
        if (f->triggerFromInside > 0) {
            --f->triggerFromInside;
            f->task.Trigger();
        }
        --f->depth;
    }

    void SetUp() override { task.Init(&timers, 12, 20, &Callback, this); }

    void Step() {
        timers.AdvanceClock();
        timers.Tick();
    }
    void StepTo(int32_t clock) {
        while (timers.clock < clock) Step();
    }
};

TEST_F(TaskFixture, WindowTimerPrecedesRunTimerInTheRing) {
    EXPECT_EQ(timers.head->next, task.windowTimer);
    EXPECT_EQ(task.windowTimer->next, task.runTimer);
    EXPECT_EQ(task.windowTimer->userData, &task);
    EXPECT_EQ(task.runTimer->userData, &task);
}

TEST_F(TaskFixture, ThirteenthRequestWaitsForTheWindowToClose) {
    const int32_t T = 100;
    StepTo(T);
    // One request per tick, each made while no run is scheduled.
    for (int i = 0; i < 13; ++i) {
        task.Trigger();
        Step();
    }
    EXPECT_EQ(task.pending, 1);
    StepTo(T + 21);
    EXPECT_EQ(runs.size(), 12u);
    // The close in tick T+21 schedules the waiting request for the next tick.
    EXPECT_EQ(task.scheduled, 1);
    EXPECT_EQ(task.runs, 1);
    Step();
    std::vector<int32_t> expected;
    for (int32_t t = T + 1; t <= T + 12; ++t) expected.push_back(t);
    expected.push_back(T + 22);
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(task.windowTimer->expiry, T + 21 + 21);
}

TEST_F(TaskFixture, RequestEveryTickGivesTwelveRunsPerWindow) {
    for (int32_t t = 0; t < 60; ++t) {
        task.Trigger();
        Step();
    }
    std::vector<int32_t> expected;
    for (int32_t first : {1, 22, 43}) {  // each window opens 21 ticks after the last
        for (int32_t t = first; t < first + 12; ++t) expected.push_back(t);
    }
    EXPECT_EQ(runs, expected);
}

TEST_F(TaskFixture, TwoRequestsInOneTickScheduleOneRun) {
    task.Trigger();
    task.Trigger();
    EXPECT_EQ(task.runs, 1);
    Step();
    Step();
    EXPECT_EQ(runs, std::vector<int32_t>{1});
}

TEST_F(TaskFixture, RunFromInsideTheCallbackRunsOnceMoreWithoutRecursion) {
    runAgainFromInside = 1;
    task.Run();
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(task.running, 0);
    EXPECT_EQ(task.runRequested, 0);
}

TEST_F(TaskFixture, DirectRunIsNotCountedAndTheArmedRunStillFires) {
    task.Trigger();
    EXPECT_EQ(task.runs, 1);
    task.Run();
    EXPECT_EQ(task.pending, 0);
    EXPECT_EQ(task.scheduled, 0);
    EXPECT_EQ(task.runs, 1);
    Step();
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 1}));
}

TEST_F(TaskFixture, TriggerFromInsideTheCallbackSchedulesTheNextTick) {
    triggerFromInside = 1;
    task.Trigger();
    Step();
    EXPECT_EQ(task.runs, 2);
    EXPECT_EQ(task.scheduled, 1);
    Step();
    EXPECT_EQ(runs, (std::vector<int32_t>{1, 2}));
}

TEST_F(TaskFixture, RunDueInTheClosingTickIsServedAfterTheClose) {
    task.Trigger();  // window closes in tick 21
    Step();
    StepTo(20);
    task.Trigger();  // scheduled for tick 21, in the old window
    task.Trigger();  // only pending
    EXPECT_EQ(task.runs, 2);
    Step();  // tick 21: the window closes first, then the run executes
    EXPECT_EQ(runs, (std::vector<int32_t>{1, 21}));
    EXPECT_EQ(task.runs, 0);  // the close's Trigger met a scheduled run: not counted
    EXPECT_EQ(task.pending, 0);
    EXPECT_EQ(task.scheduled, 0);
    EXPECT_EQ(task.windowTimer->expiry, SysTimer::kFired);
    task.Trigger();  // opens a fresh window
    EXPECT_EQ(task.runs, 1);
    EXPECT_EQ(task.windowTimer->expiry, 21 + 21);
}

TEST_F(TaskFixture, SetOwnerRestoresOwnerAndTimerData) {
    int other = 0;
    task.windowTimer->userData = nullptr;
    task.runTimer->userData = nullptr;
    task.SetOwner(&other);
    EXPECT_EQ(task.owner, &other);
    EXPECT_EQ(task.windowTimer->userData, &task);
    EXPECT_EQ(task.runTimer->userData, &task);
}

TEST_F(TaskFixture, DestructionTakesBothTimersOffTheRing) {
    auto* extra = new Task();
    extra->Init(&timers, 12, 20, &Task::NoOpCallback, nullptr);
    EXPECT_EQ(timers.TimerCount(), 4);
    delete extra;
    EXPECT_EQ(timers.TimerCount(), 2);
    EXPECT_EQ(timers.head->prev, task.runTimer);
}

void MustNotRun(void*) { ADD_FAILURE() << "callback of a task never initialised ran"; }

TEST(Task, TaskNeverInitialisedIgnoresEveryCall) {
    Task task;
    task.callback = &MustNotRun;
    task.Trigger();
    task.Run();
    task.SetOwner(&task);
    EXPECT_EQ(task.owner, &task);
    EXPECT_EQ(task.pending, 0);
    EXPECT_EQ(task.runs, 0);
    EXPECT_FALSE(task.IsInitialised());
}

}  // namespace
