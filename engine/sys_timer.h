// A world's millisecond clock with its ring of one-shot timers. Timers fire in the tick in
// which the clock reaches their expiry, in ring order, which is the order of creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

class ClassPool;
class SimWorld;
class SysTmrsrv;

class SysTimer {
  public:
    using Callback = void (*)(void* userData);

    static constexpr int32_t kStopped = 0;
    static constexpr int32_t kFired = -1;

    // A stopped timer appended at the tail of the server's ring.
    SysTimer(SysTmrsrv* server, Callback callback, void* userData);
    // A timer on no ring (a copy fills it in and links it itself).
    SysTimer();
    // Unlinks the timer from its server's ring (the sentinel is never unlinked).
    ~SysTimer();
    SysTimer(const SysTimer&) = delete;
    SysTimer& operator=(const SysTimer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // Arms the timer to fire in the tick in which the clock reaches clock + n + 1 (never 0;
    // a sum beyond the 32-bit range is held at the range's end). Re-arms a running timer.
    void Start(int32_t n);
    void Stop() { expiry = kStopped; }
    bool IsStopped() const { return expiry == kStopped; }
    // Sets the user data of timer; a call on no timer does nothing.
    static void SetUserData(SysTimer* timer, void* userData);
    // The default callback.
    static void NoAction(void* userData);

    template <class V>
    void Fields(V&& v) {
        v("expiry", expiry);
    }

    SysTmrsrv* server = nullptr;
    SysTimer* next = nullptr;  // ring link; the ring returns to the server's sentinel
    SysTimer* prev = nullptr;  // back link, so that a timer leaves the ring in constant time
    int32_t expiry = kStopped;
    Callback callback = &SysTimer::NoAction;
    void* userData = nullptr;  // not owned

  private:
    friend class SysTmrsrv;
    struct SentinelTag {};
    SysTimer(SysTmrsrv* server, SentinelTag);
};

class SysTmrsrv {
  public:
    explicit SysTmrsrv(SimWorld* owner);
    // The clock of source and an empty ring; source's timers are not copied.
    SysTmrsrv(const SysTmrsrv& source, SimWorld* owner);
    // Deletes the sentinel. Timers still on the ring (their owners should have deleted them
    // first) are taken off it, so that none points to a service that is gone.
    ~SysTmrsrv();
    SysTmrsrv& operator=(const SysTmrsrv&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // Appends at the tail of the ring (just before the sentinel).
    void AddTimer(SysTimer* timer);
    // Takes the timer off the ring, keeping the order of the others.
    void RemoveTimer(SysTimer* timer);
    // Advances the clock by one millisecond (held at the largest 32-bit value).
    void AdvanceClock();
    // Fires the timers due at the current clock, in ring order.
    void Tick();
    // Number of timers on the ring, the sentinel not counted.
    int32_t TimerCount() const;

    template <class V>
    void Fields(V&& v) {
        v("clock", clock);
    }

    int32_t clock = 0;
    SysTimer* head = nullptr;    // sentinel of the ring, owned
    SysTimer* cursor = nullptr;  // timer Tick is examining; the sentinel outside a walk
    SimWorld* owner = nullptr;
};

// "%3d.%03d": seconds, blank filled to 3, then milliseconds.
std::ostream& operator<<(std::ostream& os, const SysTmrsrv& timers);
