// A world's millisecond clock with its ring of one-shot timers. Timers fire in the tick in
// which the clock reaches their expiry, in ring order, which is the order of creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "engine/class_pool.h"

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
    SysTimer() = default;
    // Unlinks the timer from its server's ring (the sentinel is never unlinked).
    ~SysTimer();
    SysTimer(const SysTimer&) = delete;
    SysTimer& operator=(const SysTimer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // Arms the timer to fire in the tick in which the clock reaches clock + n + 1 (never 0;
    // a sum beyond the 32-bit range is held at the range's end). Re-arms a running timer.
    // Inline (below the service): tasks start a timer for nearly every run.
    void Start(int32_t n);
    // The timer may stay filed under its old expiry; Tick drops it when it gets there.
    void Stop() { expiry = kStopped; }
    bool IsStopped() const { return expiry == kStopped; }
    // Sets the user data of timer; a call on no timer does nothing.
    static void SetUserData(SysTimer* timer, void* data) {
        if (timer != nullptr) timer->userData = data;
    }
    // The default callback.
    static void NoAction(void* userData);
    // The timer's place in its ring, as a number that rises along the ring (0 for a timer
    // that never joined one).
    uint64_t Sequence() const { return seq; }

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

    // The server's index of armed timers by expiry (see SysTmrsrv).
    uint64_t seq = 0;           // position in the ring: larger is later
    SysTimer** list = nullptr;  // head of the index list holding the timer, if any
    SysTimer* listNext = nullptr;
    SysTimer* listPrev = nullptr;
};

// Besides the ring, the service files every armed timer in a wheel of lists by expiry, so
// that a tick looks only at the timers that can be due instead of walking the whole ring.
// Each timer carries a sequence number given when it joins the ring; as timers only ever
// join at the tail, sequence order is ring order. A tick takes the timers due at the clock
// from their list, sorts them by sequence and fires them in that order, checking each
// expiry again when its turn comes; a timer that becomes due during the tick joins the
// tick's list when it lies after the one firing, as a walk of the ring would find it.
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

    // Appends at the tail of the ring (just before the sentinel), filed by its expiry.
    // Inline: a copy of a world adds thousands of timers.
    void AddTimer(SysTimer* timer) {
        AddStoppedTimer(timer);
        File(timer);  // a copied timer arrives armed
    }
    // The same for a timer that is stopped and on no list, as a new one is: it is filed
    // nowhere.
    void AddStoppedTimer(SysTimer* timer) {
        LinkAtTail(timer);
        // The wheel is made with the first timer: a step copy's service never holds one.
        if (wheel_.empty()) wheel_.assign(kSlots, nullptr);
    }
    // For the checkpoint copy: appends to this ring a copy of every timer of source's ring,
    // in ring order, with its expiry and callback, armed as it is, and no user data; calls
    // copied(original, copy) for each. Throws std::bad_alloc when memory runs out; the
    // copies made so far stay on the ring.
    template <class F>
    void AddCopiesOf(const SysTmrsrv& source, F&& copied);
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
    SysTimer* cursor = nullptr;  // timer Tick is firing; the sentinel outside a tick
    SimWorld* owner = nullptr;

  private:
    friend class SysTimer;
    // Wheel slots; an expiry further ahead than this stays in its slot for later laps.
    static constexpr uint32_t kSlots = 1024;

    // The ring links and the sequence number of a timer joining at the tail.
    void LinkAtTail(SysTimer* timer) {
        timer->server = this;
        timer->next = head;
        timer->prev = head->prev;
        head->prev->next = timer;
        head->prev = timer;
        timer->seq = ++lastSeq_;
    }
    static bool IsTime(int32_t t) { return t != SysTimer::kStopped && t != SysTimer::kFired; }
    SysTimer** SlotOf(int32_t expiry) {
        return &wheel_[static_cast<uint32_t>(expiry) & (kSlots - 1)];
    }
    // Files the timer by its present expiry (nowhere when stopped or fired). Inline, with
    // the links: every task trigger files a timer.
    void File(SysTimer* timer) {
        Unlink(timer);
        if (timer->next == nullptr || !IsTime(timer->expiry)) return;  // off the ring, or idle
        if (ticking_ && timer->expiry == clock && timer->seq > firedSeq_) {
            FileDueInThisTick(timer);
            return;
        }
        Link(SlotOf(timer->expiry), timer);
    }
    // Due now and after the timer firing: the walk would still reach it in this tick.
    void FileDueInThisTick(SysTimer* timer);
    static void Link(SysTimer** list, SysTimer* timer) {
        timer->list = list;
        timer->listPrev = nullptr;
        timer->listNext = *list;
        if (*list != nullptr) (*list)->listPrev = timer;
        *list = timer;
    }
    static void Unlink(SysTimer* timer) {
        if (timer->list == nullptr) return;
        if (timer->listPrev != nullptr) {
            timer->listPrev->listNext = timer->listNext;
        } else {
            *timer->list = timer->listNext;
        }
        if (timer->listNext != nullptr) timer->listNext->listPrev = timer->listPrev;
        timer->list = nullptr;
        timer->listNext = timer->listPrev = nullptr;
    }
    // Puts scratch_ in sequence order, which is ring order.
    void SortBySequence();
    // The same by marking each due timer's number in a set of bits and reading the set in
    // order: for numbers no sparser than one due timer in 64 of them.
    void SortByPresence();

    uint64_t lastSeq_ = 0;          // sequence number given to the newest timer
    std::vector<SysTimer*> wheel_;  // kSlots list heads; empty until a timer joins
    SysTimer* due_ = nullptr;       // during a tick: the timers still to fire, in order
    bool ticking_ = false;
    uint64_t firedSeq_ = 0;  // during a tick: sequence of the timer last fired
    // A tick's due timers with their sequence numbers, and the sort's second buffer.
    struct DueTimer {
        uint64_t seq;
        SysTimer* timer;
    };
    std::vector<DueTimer> scratch_;
    std::vector<DueTimer> sorted_;
    std::vector<uint64_t> presence_;  // SortByPresence: bit n set when timer n is due
    std::vector<SysTimer*> bySeq_;    // SortByPresence: the due timers by sequence number
};

// Inline: a copy of a world makes thousands of timers.
inline ClassPool& SysTimer::Pool() {
    static ClassPool pool("SysTimer", sizeof(SysTimer));
    return pool;
}
inline void* SysTimer::operator new(size_t size) { return Pool().Alloc(size); }
inline void SysTimer::operator delete(void* block) { Pool().Free(block); }

template <class F>
void SysTmrsrv::AddCopiesOf(const SysTmrsrv& source, F&& copied) {
    for (const SysTimer* from = source.head->next; from != source.head; from = from->next) {
        // The constructor sets every member: the block need not be cleared.
        SysTimer* copy = NewUncleared<SysTimer>();
        copy->expiry = from->expiry;
        copy->callback = from->callback;
        AddTimer(copy);
        copied(from, copy);
    }
}

// Inline: every task of a port being built makes two timers.
inline SysTimer::SysTimer(SysTmrsrv* timerServer, Callback timerCallback, void* data)
    : server(timerServer), callback(timerCallback), userData(data) {
    if (server != nullptr) server->AddStoppedTimer(this);
}

inline void SysTimer::Start(int32_t n) {
    if (server == nullptr) return;
    // Wide sum, held inside the 32-bit range: a timer armed near the end of the range fires
    // at the last representable millisecond instead of wrapping into the past.
    int64_t e = static_cast<int64_t>(server->clock) + n + 1;
    if (e > std::numeric_limits<int32_t>::max()) e = std::numeric_limits<int32_t>::max();
    if (e < std::numeric_limits<int32_t>::min()) e = std::numeric_limits<int32_t>::min();
    if (e == kStopped) e = 1;  // a started timer never reads as stopped
    expiry = static_cast<int32_t>(e);
    server->File(this);
}

// "%3d.%03d": seconds, blank filled to 3, then milliseconds.
std::ostream& operator<<(std::ostream& os, const SysTmrsrv& timers);
