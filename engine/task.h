// A deferred job built on two timers: Trigger asks for a run in the next tick, at most max
// runs being scheduled in a window of window ticks; a request made at the limit waits until
// the window closes. Run executes the job at once (outside the limit), never recursively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/sys_timer.h"

class ClassPool;

class Task {
  public:
    using Callback = void (*)(void* owner);

    Task() = default;
    // Deletes the window timer, then the run timer.
    ~Task() {
        delete windowTimer;
        delete runTimer;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // Stores the limit, callback and owner, then creates the window timer and then the run
    // timer on server (so the window timer precedes the run timer in the ring).
    void Init(SysTmrsrv* server, int32_t max, int32_t window, Callback callback, void* owner);
    // Asks for a run in the next tick, subject to the limit. No-op before Init. Inline: the
    // machines trigger tasks in nearly every run.
    void Trigger() {
        if (!IsInitialised()) return;
        pending = 1;
        if (runs >= max || scheduled) return;
        scheduled = 1;
        runTimer->Stop();
        runTimer->Start(0);
        if (runs == 0) windowTimer->Start(window);
        ++runs;
    }
    // Runs the callback now; entered again from inside the callback it only asks the running
    // loop for one more pass. No-op before Init.
    void Run();
    // Stores the owner and makes both timers carry this task again (after a copy). Inline:
    // a copy of a world sets the owners of all its tasks.
    void SetOwner(void* newOwner) {
        owner = newOwner;
        SysTimer::SetUserData(windowTimer, this);
        SysTimer::SetUserData(runTimer, this);
    }
    bool IsInitialised() const { return windowTimer != nullptr && runTimer != nullptr; }

    static void OnRunTimer(void* task);
    static void OnWindowTimer(void* task);
    static void NoOpCallback(void* owner);

    template <class V>
    void Fields(V&& v) {
        v("runs", runs);
        v("max", max);
        v("pending", pending);
        v("scheduled", scheduled);
        v("runRequested", runRequested);
        v("running", running);
        v("window", window);
    }

    int32_t runs = 0;  // runs scheduled in the current window
    int32_t max = 0;
    uint8_t pending = 0;       // a run was requested and not yet served
    uint8_t scheduled = 0;     // the run timer is armed for the next tick
    uint8_t runRequested = 0;  // set by Run on entry
    uint8_t running = 0;       // the callback is executing
    int32_t window = 0;
    SysTimer* windowTimer = nullptr;  // owned
    SysTimer* runTimer = nullptr;     // owned
    Callback callback = &Task::NoOpCallback;
    void* owner = nullptr;  // passed to the callback; not owned
};
