#include "engine/task.h"

#include "engine/class_pool.h"
#include "engine/sys_timer.h"

ClassPool& Task::Pool() {
    static ClassPool pool("Task", sizeof(Task));
    return pool;
}
void* Task::operator new(size_t size) { return Pool().Alloc(size); }
void Task::operator delete(void* block) { Pool().Free(block); }

void Task::Init(SysTmrsrv* server, int32_t maxRuns, int32_t windowTicks, Callback taskCallback,
                void* taskOwner) {
    runs = 0;
    pending = scheduled = runRequested = running = 0;
    max = maxRuns;
    window = windowTicks;
    callback = taskCallback != nullptr ? taskCallback : &Task::NoOpCallback;
    owner = taskOwner;
    // A second Init replaces the timers instead of leaking them.
    delete windowTimer;
    delete runTimer;
    // The constructor sets every member of a timer: its block need not be cleared.
    windowTimer = NewUncleared<SysTimer>(server, &Task::OnWindowTimer, this);
    runTimer = NewUncleared<SysTimer>(server, &Task::OnRunTimer, this);
}

void Task::Run() {
    if (!IsInitialised()) return;
    runRequested = 1;
    if (running) return;  // the loop below, further up the stack, makes one more pass
    while (runRequested) {
        running = 1;
        runRequested = 0;
        scheduled = 0;
        pending = 0;
        callback(owner);
        running = 0;
    }
}

void Task::OnRunTimer(void* task) {
    if (task != nullptr) static_cast<Task*>(task)->Run();
}

void Task::OnWindowTimer(void* task) {
    if (task == nullptr) return;
    Task* self = static_cast<Task*>(task);
    self->runs = 0;
    if (self->pending) self->Trigger();
}

void Task::NoOpCallback(void*) {}
