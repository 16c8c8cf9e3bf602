#include "engine/sys_timer.h"

#include "engine/ring.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>

#include "engine/class_pool.h"

// --- SysTimer ---

SysTimer::SysTimer(SysTmrsrv* timerServer, SentinelTag)
    : server(timerServer), next(this), prev(this) {}

SysTimer::~SysTimer() {
    if (server != nullptr && server->head != this) server->RemoveTimer(this);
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

void SysTmrsrv::RemoveTimer(SysTimer* timer) {
    if (timer == head || timer->next == nullptr) return;
    // Tick keeps its place by sequence number; the cursor only shows where it stands.
    if (cursor == timer) cursor = timer->prev;
    Unlink(timer);
    timer->prev->next = timer->next;
    timer->next->prev = timer->prev;
    timer->next = nullptr;
    timer->prev = nullptr;
}

void SysTmrsrv::AdvanceClock() {
    if (clock < std::numeric_limits<int32_t>::max()) ++clock;
}

void SysTmrsrv::FileDueInThisTick(SysTimer* timer) {
    // The tick's list is in sequence order.
    SysTimer* before = nullptr;
    SysTimer* after = due_;
    while (after != nullptr && after->seq < timer->seq) {
        before = after;
        after = after->listNext;
    }
    timer->list = &due_;
    timer->listPrev = before;
    timer->listNext = after;
    if (before != nullptr) {
        before->listNext = timer;
    } else {
        due_ = timer;
    }
    if (after != nullptr) after->listPrev = timer;
}

void SysTmrsrv::SortBySequence() {
    // Link puts the newest timer first, and timers are often started in ring order: the
    // list may be in reverse sequence order, and turned around is in order.
    auto bySeq = [](const DueTimer& a, const DueTimer& b) { return a.seq < b.seq; };
    auto bySeqDown = [](const DueTimer& a, const DueTimer& b) { return a.seq > b.seq; };
    if (std::is_sorted(scratch_.begin(), scratch_.end(), bySeqDown)) {
        std::reverse(scratch_.begin(), scratch_.end());
        return;
    }
    // When all bridges count their seconds in one tick, thousands of timers fall due
    // together in no useful order. A sort by digits of the sequence number (8 bits a pass,
    // as many passes as the largest number needs) costs a few steps per timer, where a
    // comparison sort would cost a dozen comparisons each; the numbers are unique, so both
    // give the one order. Few timers are sorted by comparison.
    constexpr size_t kFewTimers = 64;
    if (scratch_.size() <= kFewTimers) {
        std::sort(scratch_.begin(), scratch_.end(), bySeq);
        return;
    }
    // The numbers run from 1 to lastSeq_ without gaps but for deleted timers: with as many
    // due timers as words in a set of every number, a bit per timer sorts them faster still.
    if (lastSeq_ / 64 <= scratch_.size()) {
        SortByPresence();
        return;
    }
    const uint64_t largest = lastSeq_;  // no timer has a larger number
    sorted_.resize(scratch_.size());
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += 8) {
        size_t start[257] = {};
        for (const DueTimer& d : scratch_) ++start[((d.seq >> shift) & 0xFF) + 1];
        for (int digit = 0; digit < 256; ++digit) start[digit + 1] += start[digit];
        for (const DueTimer& d : scratch_) sorted_[start[(d.seq >> shift) & 0xFF]++] = d;
        scratch_.swap(sorted_);
    }
}

void SysTmrsrv::SortByPresence() {
    const size_t words = static_cast<size_t>(lastSeq_ / 64) + 1;
    presence_.assign(words, 0);
    if (bySeq_.size() <= lastSeq_) bySeq_.resize(static_cast<size_t>(lastSeq_) + 1);
    for (const DueTimer& d : scratch_) {
        presence_[d.seq / 64] |= uint64_t{1} << (d.seq % 64);
        bySeq_[d.seq] = d.timer;
    }
    size_t out = 0;
    for (size_t w = 0; w < words; ++w) {
        for (uint64_t bits = presence_[w]; bits != 0; bits &= bits - 1) {
            const uint64_t seq = w * 64 + static_cast<uint64_t>(std::countr_zero(bits));
            scratch_[out++] = {seq, bySeq_[seq]};
        }
    }
}

void SysTmrsrv::Tick() {
    // 0 and -1 are states (stopped, fired), never times at which a timer is due.
    if (!IsTime(clock) || wheel_.empty() || ticking_) return;
    // Take the timers due now out of their slot, the whole list at once. Stopped ones leave
    // the wheel here; those due in a later lap go back.
    SysTimer** slot = SlotOf(clock);
    SysTimer* t = *slot;
    *slot = nullptr;
    scratch_.clear();
    while (t != nullptr) {
        SysTimer* following = t->listNext;
        t->list = nullptr;
        t->listNext = t->listPrev = nullptr;
        if (t->expiry == clock) {
            scratch_.push_back({t->seq, t});
        } else {
            File(t);
        }
        t = following;
    }
    if (scratch_.empty()) return;
    SortBySequence();
    // The tick's list in sequence order, linked in one walk.
    SysTimer* before = nullptr;
    for (const DueTimer& d : scratch_) {
        SysTimer* timer = d.timer;
        timer->list = &due_;
        timer->listPrev = before;
        if (before != nullptr) {
            before->listNext = timer;
        } else {
            due_ = timer;
        }
        before = timer;
    }

    ticking_ = true;
    firedSeq_ = 0;
    while (SysTimer* timer = due_) {
        // The first of the tick's list: unlinked by hand, with no search.
        due_ = timer->listNext;
        if (due_ != nullptr) due_->listPrev = nullptr;
        timer->list = nullptr;
        timer->listNext = nullptr;
        firedSeq_ = timer->seq;
        // Stopped since the tick began (a stop leaves the timer filed): not due any more.
        if (timer->expiry != clock) {
            File(timer);
            continue;
        }
        cursor = timer;
        timer->expiry = SysTimer::kFired;
        timer->callback(timer->userData);
    }
    ticking_ = false;
    cursor = head;
}

int32_t SysTmrsrv::TimerCount() const { return RingCount(head); }

std::ostream& operator<<(std::ostream& os, const SysTmrsrv& timers) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%03d", timers.clock / 1000, timers.clock % 1000);
    return os << text;
}
