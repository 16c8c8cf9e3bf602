#include "engine/sys_timer.h"

#include <cstdio>
#include <limits>

#include "engine/class_pool.h"

// --- SysTimer ---

ClassPool& SysTimer::Pool() {
    static ClassPool pool("SysTimer", sizeof(SysTimer));
    return pool;
}
void* SysTimer::operator new(size_t size) { return Pool().Alloc(size); }
void SysTimer::operator delete(void* block) { Pool().Free(block); }

SysTimer::SysTimer(SysTmrsrv* timerServer, Callback timerCallback, void* data)
    : server(timerServer), callback(timerCallback), userData(data) {
    if (server != nullptr) server->AddTimer(this);
}

SysTimer::SysTimer() = default;

SysTimer::SysTimer(SysTmrsrv* timerServer, SentinelTag)
    : server(timerServer), next(this), prev(this) {}

SysTimer::~SysTimer() {
    if (server != nullptr && server->head != this) server->RemoveTimer(this);
}

void SysTimer::Start(int32_t n) {
    if (server == nullptr) return;
    // Wide sum, held inside the 32-bit range: a timer armed near the end of the range fires
    // at the last representable millisecond instead of wrapping into the past.
    int64_t e = static_cast<int64_t>(server->clock) + n + 1;
    if (e > std::numeric_limits<int32_t>::max()) e = std::numeric_limits<int32_t>::max();
    if (e < std::numeric_limits<int32_t>::min()) e = std::numeric_limits<int32_t>::min();
    if (e == kStopped) e = 1;  // a started timer never reads as stopped
    expiry = static_cast<int32_t>(e);
}

void SysTimer::SetUserData(SysTimer* timer, void* data) {
    if (timer != nullptr) timer->userData = data;
}

void SysTimer::NoAction(void*) {}

// --- SysTmrsrv ---

ClassPool& SysTmrsrv::Pool() {
    static ClassPool pool("SysTmrsrv", sizeof(SysTmrsrv));
    return pool;
}
void* SysTmrsrv::operator new(size_t size) { return Pool().Alloc(size); }
void SysTmrsrv::operator delete(void* block) { Pool().Free(block); }

SysTmrsrv::SysTmrsrv(SimWorld* world) : owner(world) {
    head = new SysTimer(this, SysTimer::SentinelTag{});
    cursor = head;
}

SysTmrsrv::SysTmrsrv(const SysTmrsrv& source, SimWorld* world) : SysTmrsrv(world) {
    clock = source.clock;
}

SysTmrsrv::~SysTmrsrv() {
    while (head->next != head) {
        SysTimer* orphan = head->next;
        RemoveTimer(orphan);
        orphan->server = nullptr;
    }
    delete head;
}

void SysTmrsrv::AddTimer(SysTimer* timer) {
    timer->server = this;
    timer->next = head;
    timer->prev = head->prev;
    head->prev->next = timer;
    head->prev = timer;
}

void SysTmrsrv::RemoveTimer(SysTimer* timer) {
    if (timer == head || timer->next == nullptr) return;
    // A timer removed while Tick stands on it: the walk continues from its predecessor.
    if (cursor == timer) cursor = timer->prev;
    timer->prev->next = timer->next;
    timer->next->prev = timer->prev;
    timer->next = nullptr;
    timer->prev = nullptr;
}

void SysTmrsrv::AdvanceClock() {
    if (clock < std::numeric_limits<int32_t>::max()) ++clock;
}

void SysTmrsrv::Tick() {
    // 0 and -1 are states (stopped, fired), never times at which a timer is due.
    const bool clockIsTime = clock != SysTimer::kStopped && clock != SysTimer::kFired;
    for (cursor = head->next; cursor != head; cursor = cursor->next) {
        SysTimer* timer = cursor;
        if (clockIsTime && timer->expiry == clock) {
            timer->expiry = SysTimer::kFired;
            timer->callback(timer->userData);
        }
    }
    cursor = head;
}

int32_t SysTmrsrv::TimerCount() const {
    int32_t n = 0;
    for (const SysTimer* t = head->next; t != head; t = t->next) ++n;
    return n;
}

std::ostream& operator<<(std::ostream& os, const SysTmrsrv& timers) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%03d", timers.clock / 1000, timers.clock % 1000);
    return os << text;
}
