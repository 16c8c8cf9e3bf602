#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sys_timer.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Each fired timer appends its label and the clock at which it fired.
struct Log {
    SysTmrsrv* timers = nullptr;
    std::vector<std::string> fired;
};

struct Labelled {
    Log* log;
    std::string label;
};

void Record(void* data) {
    auto* l = static_cast<Labelled*>(data);
    l->log->fired.push_back(l->label + "@" + std::to_string(l->log->timers->clock));
}

void Step(SysTmrsrv& timers) {
    timers.AdvanceClock();
    timers.Tick();
}

TEST(SysTimer, StartArithmetic) {
    struct Case {
        int32_t clock;
        int32_t n;
        int32_t expiry;
    };
    const Case cases[] = {
        {41, 0, 42},            // fires in the next tick
        {0, -1, 1},             // the sum 0 is raised to 1: a started timer is never "stopped"
        {5, -6, 1},             // same, from another clock
        {0, 999, 1000},         // the bridge's one-second re-arm
        {1000, 999, 2000},      //
        {kMax - 1, 0, kMax},    // the last representable millisecond
        {kMax - 1, 5, kMax},    // beyond it: held at the end of the range
        {kMax, 0, kMax},        //
        {0, kMax, kMax},        //
        {10, kMin, kMin + 11},  // wide sum, no overflow
    };
    for (const Case& c : cases) {
        SysTmrsrv timers(nullptr);
        SysTimer timer(&timers, &SysTimer::NoAction, nullptr);
        timers.clock = c.clock;
        timer.Start(c.n);
        EXPECT_EQ(timer.expiry, c.expiry) << "clock " << c.clock << " n " << c.n;
    }
}

TEST(SysTimer, FiresInItsTickAndThenReadsFired) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Labelled a{&log, "a"};
    SysTimer timer(&timers, &Record, &a);
    timers.clock = 41;
    timer.Start(0);
    Step(timers);
    EXPECT_EQ(log.fired, std::vector<std::string>{"a@42"});
    EXPECT_EQ(timer.expiry, SysTimer::kFired);
    for (int i = 0; i < 5; ++i) Step(timers);
    EXPECT_EQ(log.fired.size(), 1u);
}

TEST(SysTimer, StoppedTimerNeverFires) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Labelled a{&log, "a"};
    SysTimer timer(&timers, &Record, &a);
    timer.Start(2);
    timer.Stop();
    EXPECT_TRUE(timer.IsStopped());
    // Not even a tick at clock 0, where an expiry of 0 would otherwise match.
    timers.Tick();
    for (int i = 0; i < 5; ++i) Step(timers);
    EXPECT_TRUE(log.fired.empty());
}

TEST(SysTimer, DueTimersFireInCreationOrderWhateverTheStartOrder) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Labelled a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
    SysTimer ta(&timers, &Record, &a);
    SysTimer tb(&timers, &Record, &b);
    SysTimer tc(&timers, &Record, &c);
    tc.Start(2);
    ta.Start(2);
    tb.Start(2);
    Step(timers);
    Step(timers);
    Step(timers);
    EXPECT_EQ(log.fired, (std::vector<std::string>{"a@3", "b@3", "c@3"}));
}

// Thousands due in one tick, started in a scrambled order: they still fire in creation
// order. Enough timers that their creation numbers need three bytes; in the same wheel slot,
// every third timer is due a lap later instead and every fifth is stopped again.
struct Numbered {
    std::vector<int32_t>* fired;
    int32_t number;
};
void RecordNumber(void* data) {
    auto* n = static_cast<Numbered*>(data);
    n->fired->push_back(n->number);
}

// count timers on the service, timer k recording k into fired when it fires.
struct NumberedTimers {
    NumberedTimers(SysTmrsrv& timers, int32_t count, std::vector<int32_t>& fired)
        : data(static_cast<size_t>(count)) {
        for (int32_t i = 0; i < count; ++i) {
            data[i] = {&fired, i};
            all.push_back(std::make_unique<SysTimer>(&timers, &RecordNumber, &data[i]));
        }
    }
    std::vector<Numbered> data;
    std::vector<std::unique_ptr<SysTimer>> all;
};

TEST(SysTimer, ManyDueTimersFireInCreationOrderWhateverTheStartOrder) {
    constexpr int32_t kCount = 70000;  // creation numbers beyond 65535
    constexpr int32_t kLap = 1024;     // the wheel's slots: a lap later lands in the same slot
    SysTmrsrv timers(nullptr);
    std::vector<int32_t> fired;
    NumberedTimers numbered(timers, kCount, fired);
    std::vector<std::unique_ptr<SysTimer>>& all = numbered.all;
    std::vector<int32_t> dueNow, dueLater;
    // 7919 is prime and does not divide kCount: i * 7919 mod kCount visits every timer once.
    for (int32_t i = 0; i < kCount; ++i) {
        const int32_t k = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % kCount);
        if (k % 3 == 0) {
            all[k]->Start(kLap + 4);
        } else {
            all[k]->Start(4);
            if (k % 5 == 0) all[k]->Stop();
        }
    }
    for (int32_t k = 0; k < kCount; ++k) {
        if (k % 3 == 0)
            dueLater.push_back(k);
        else if (k % 5 != 0)
            dueNow.push_back(k);
    }
    for (int i = 0; i < 5; ++i) Step(timers);
    EXPECT_EQ(fired, dueNow);
    fired.clear();
    for (int i = 0; i < kLap; ++i) Step(timers);
    EXPECT_EQ(fired, dueLater);
}

// A few hundred due timers among tens of thousands (their numbers far apart, beyond 65535)
// still fire in creation order, whatever order they were started in.
TEST(SysTimer, FewDueTimersAmongManyFireInCreationOrder) {
    constexpr int32_t kCount = 70000;
    constexpr int32_t kEvery = 350;  // 200 due timers
    SysTmrsrv timers(nullptr);
    std::vector<int32_t> fired;
    NumberedTimers numbered(timers, kCount, fired);
    std::vector<std::unique_ptr<SysTimer>>& all = numbered.all;
    std::vector<int32_t> due;
    for (int32_t k = 0; k < kCount; k += kEvery) due.push_back(k);
    // Started from the middle outwards, alternately above and below it.
    const size_t middle = due.size() / 2;
    for (size_t d = 0; d < due.size(); ++d) {
        const size_t at = d % 2 == 0 ? middle + d / 2 : middle - 1 - d / 2;
        all[due[at]]->Start(2);
    }
    for (int i = 0; i < 3; ++i) Step(timers);
    EXPECT_EQ(fired, due);
}

// A callback that starts a timer later in the ring with n = 0.
struct Starter {
    Log* log;
    SysTimer* other;
};
void StartOther(void* data) {
    auto* s = static_cast<Starter*>(data);
    s->log->fired.push_back("starter@" + std::to_string(s->log->timers->clock));
    s->other->Start(0);
}

TEST(SysTimer, TimerStartedDuringTheWalkWaitsForTheNextTick) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Labelled b{&log, "b"};
    Starter s{&log, nullptr};
    SysTimer first(&timers, &StartOther, &s);
    SysTimer later(&timers, &Record, &b);
    s.other = &later;
    first.Start(0);
    Step(timers);
    EXPECT_EQ(log.fired, std::vector<std::string>{"starter@1"});
    Step(timers);
    EXPECT_EQ(log.fired, (std::vector<std::string>{"starter@1", "b@2"}));
}

// A callback that re-arms its own timer, like the bridge's one-second tick.
struct Rearm {
    Log* log;
    SysTimer* self;
};
void RearmSelf(void* data) {
    auto* r = static_cast<Rearm*>(data);
    r->log->fired.push_back(std::to_string(r->log->timers->clock));
    r->self->Start(999);
}

TEST(SysTimer, RearmedTimerFiresAgainOnlyInALaterTick) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Rearm r{&log, nullptr};
    SysTimer tick(&timers, &RearmSelf, &r);
    r.self = &tick;
    tick.Start(0);
    for (int i = 0; i < 2001; ++i) Step(timers);
    EXPECT_EQ(log.fired, (std::vector<std::string>{"1", "1001", "2001"}));
}

// A callback that creates a new timer due in this very tick: it lands at the tail, is
// examined, but cannot be due (its expiry is above the clock).
struct Creator {
    Log* log;
    SysTimer* made = nullptr;
    Labelled label;
};
void CreateTimer(void* data) {
    auto* c = static_cast<Creator*>(data);
    c->made = new SysTimer(c->log->timers, &Record, &c->label);
    c->made->Start(0);
}

TEST(SysTimer, TimerCreatedDuringTheWalkIsNotDue) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Creator c{&log, nullptr, {&log, "new"}};
    SysTimer first(&timers, &CreateTimer, &c);
    first.Start(0);
    Step(timers);
    ASSERT_NE(c.made, nullptr);
    EXPECT_TRUE(log.fired.empty());
    EXPECT_EQ(timers.TimerCount(), 2);
    Step(timers);
    EXPECT_EQ(log.fired, std::vector<std::string>{"new@2"});
    delete c.made;
}

TEST(SysTmrsrv, RemoveKeepsTheOrderOfTheOthers) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    Labelled a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, d{&log, "d"};
    SysTimer ta(&timers, &Record, &a);
    auto* tb = new SysTimer(&timers, &Record, &b);
    SysTimer tc(&timers, &Record, &c);
    SysTimer td(&timers, &Record, &d);
    delete tb;  // unlinks itself
    EXPECT_EQ(timers.TimerCount(), 3);
    EXPECT_EQ(timers.head->next, &ta);
    EXPECT_EQ(ta.next, &tc);
    EXPECT_EQ(tc.prev, &ta);
    EXPECT_EQ(td.next, timers.head);
    EXPECT_EQ(timers.head->prev, &td);
    for (SysTimer* t : {&ta, &tc, &td}) t->Start(0);
    Step(timers);
    EXPECT_EQ(log.fired, (std::vector<std::string>{"a@1", "c@1", "d@1"}));
}

// A callback that deletes its own timer: the walk goes on with the next one.
struct SelfDeleter {
    Log* log;
    SysTimer* self;
};
void DeleteSelf(void* data) {
    auto* s = static_cast<SelfDeleter*>(data);
    s->log->fired.push_back("gone");
    delete s->self;
}

TEST(SysTmrsrv, TimerDeletedByItsOwnCallbackDoesNotBreakTheWalk) {
    SysTmrsrv timers(nullptr);
    Log log{&timers, {}};
    SelfDeleter s{&log, nullptr};
    Labelled b{&log, "b"};
    s.self = new SysTimer(&timers, &DeleteSelf, &s);
    SysTimer after(&timers, &Record, &b);
    s.self->Start(0);
    after.Start(0);
    Step(timers);
    EXPECT_EQ(log.fired, (std::vector<std::string>{"gone", "b@1"}));
    EXPECT_EQ(timers.TimerCount(), 1);
    EXPECT_EQ(timers.cursor, timers.head);
}

TEST(SysTmrsrv, CopyTakesTheClockButNoTimers) {
    SysTmrsrv source(nullptr);
    SysTimer t(&source, &SysTimer::NoAction, nullptr);
    source.clock = 1234;
    SysTmrsrv copy(source, nullptr);
    EXPECT_EQ(copy.clock, 1234);
    EXPECT_EQ(copy.TimerCount(), 0);
    EXPECT_EQ(copy.head->next, copy.head);
    EXPECT_EQ(copy.cursor, copy.head);
}

TEST(SysTmrsrv, DestroyedServiceLeavesNoTimerPointingToIt) {
    auto* timers = new SysTmrsrv(nullptr);
    auto* t = new SysTimer(timers, &SysTimer::NoAction, nullptr);
    delete timers;
    EXPECT_EQ(t->server, nullptr);
    t->Start(3);  // no server: nothing to arm against
    EXPECT_TRUE(t->IsStopped());
    delete t;
}

TEST(SysTmrsrv, ClockText) {
    struct Case {
        int32_t clock;
        const char* text;
    };
    const Case cases[] = {{0, "  0.000"}, {5, "  0.005"}, {1234, "  1.234"}, {123456, "123.456"}};
    for (const Case& c : cases) {
        SysTmrsrv timers(nullptr);
        timers.clock = c.clock;
        std::ostringstream os;
        os << timers;
        EXPECT_EQ(os.str(), c.text);
    }
}

TEST(SysTmrsrv, ClockIsHeldAtTheEndOfTheRange) {
    SysTmrsrv timers(nullptr);
    timers.clock = kMax;
    timers.AdvanceClock();
    EXPECT_EQ(timers.clock, kMax);
}

}  // namespace
