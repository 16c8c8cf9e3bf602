// The timer service against a model: a plain walk of the whole ring in every tick, the way
// the firing rules read. Both are driven by the same random operations (create, start with
// any n, stop, delete, and copies of the service made the way a checkpoint copy makes
// them), and by callbacks that do the same to other timers and to themselves; after every
// tick the timers fired, their order, every expiry and the ring order must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <ostream>
#include <vector>

#include "engine/sys_timer.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The model: one-shot timers on a ring in creation order; a tick examines each in turn.
class RingModel {
  public:
    using Fire = void (*)(void* context, int32_t id);
    RingModel(int32_t clock, Fire fire, void* context)
        : clock_(clock), fire_(fire), context_(context) {
        head_.next = head_.prev = &head_;
        cursor_ = &head_;
    }
    ~RingModel() {
        while (head_.next != &head_) Delete(head_.next->id);
    }
    void Create(int32_t id) {
        auto* t = new Timer{id, 0, &head_, head_.prev};
        head_.prev->next = t;
        head_.prev = t;
        byId_[id] = t;
    }
    void Delete(int32_t id) {
        Timer* t = byId_.at(id);
        if (cursor_ == t) cursor_ = t->prev;
        t->prev->next = t->next;
        t->next->prev = t->prev;
        byId_.erase(id);
        delete t;
    }
    void Start(int32_t id, int32_t n) {
        int64_t e = static_cast<int64_t>(clock_) + n + 1;
        if (e > kMax) e = kMax;
        if (e < kMin) e = kMin;
        if (e == 0) e = 1;
        byId_.at(id)->expiry = static_cast<int32_t>(e);
    }
    void Stop(int32_t id) { byId_.at(id)->expiry = 0; }
    void Advance() {
        if (clock_ < kMax) ++clock_;
    }
    void Tick() {
        const bool isTime = clock_ != 0 && clock_ != -1;
        for (cursor_ = head_.next; cursor_ != &head_; cursor_ = cursor_->next) {
            if (isTime && cursor_->expiry == clock_) {
                cursor_->expiry = -1;
                fire_(context_, cursor_->id);
            }
        }
        cursor_ = &head_;
    }
    int32_t Clock() const { return clock_; }
    int32_t Expiry(int32_t id) const { return byId_.at(id)->expiry; }
    std::vector<int32_t> Order() const {
        std::vector<int32_t> ids;
        for (const Timer* t = head_.next; t != &head_; t = t->next) ids.push_back(t->id);
        return ids;
    }
    void CopyLikeACheckpoint() {}

  private:
    struct Timer {
        int32_t id;
        int32_t expiry;
        Timer* next;
        Timer* prev;
    };
    Timer head_{0, 0, nullptr, nullptr};
    Timer* cursor_;
    std::map<int32_t, Timer*> byId_;
    int32_t clock_;
    Fire fire_;
    void* context_;
};

// The service under test behind the same operations.
class Service {
  public:
    using Fire = void (*)(void* context, int32_t id);
    Service(int32_t clock, Fire fire, void* context)
        : server_(new SysTmrsrv(nullptr)), fire_(fire), context_(context) {
        server_->clock = clock;
    }
    ~Service() {
        for (auto& [id, t] : byId_) delete t;
        delete server_;
    }
    void Create(int32_t id) {
        contexts_.push_back({this, id});
        byId_[id] = new SysTimer(server_, &OnTimer, &contexts_.back());
    }
    void Delete(int32_t id) {
        delete byId_.at(id);
        byId_.erase(id);
    }
    void Start(int32_t id, int32_t n) { byId_.at(id)->Start(n); }
    void Stop(int32_t id) { byId_.at(id)->Stop(); }
    void Advance() { server_->AdvanceClock(); }
    void Tick() {
        server_->Tick();
        EXPECT_EQ(server_->cursor, server_->head);
    }
    int32_t Clock() const { return server_->clock; }
    int32_t Expiry(int32_t id) const { return byId_.at(id)->expiry; }
    std::vector<int32_t> Order() const {
        std::map<const SysTimer*, int32_t> ids;
        for (auto& [id, t] : byId_) ids[t] = id;
        std::vector<int32_t> order;
        for (SysTimer* t = server_->head->next; t != server_->head; t = t->next)
            order.push_back(ids.at(t));
        return order;
    }
    // A new service holding a copy of every timer in ring order, each timer armed before it
    // joins the ring, as the checkpoint copy does; the old service and timers go.
    void CopyLikeACheckpoint() {
        auto* copy = new SysTmrsrv(nullptr);
        copy->clock = server_->clock;
        std::map<const SysTimer*, int32_t> ids;
        for (auto& [id, t] : byId_) ids[t] = id;
        std::map<int32_t, SysTimer*> copies;
        for (SysTimer* t = server_->head->next; t != server_->head; t = t->next) {
            auto* c = new SysTimer();
            c->expiry = t->expiry;
            c->callback = t->callback;
            c->userData = t->userData;
            copy->AddTimer(c);
            copies[ids.at(t)] = c;
        }
        for (auto& [id, t] : byId_) delete t;
        delete server_;
        server_ = copy;
        byId_ = copies;
    }

  private:
    struct Context {
        Service* self;
        int32_t id;
    };
    static void OnTimer(void* data) {
        auto* c = static_cast<Context*>(data);
        c->self->fire_(c->self->context_, c->id);
    }
    SysTmrsrv* server_;
    std::map<int32_t, SysTimer*> byId_;
    std::deque<Context> contexts_;  // outlive their timers: a callback may delete its own
    Fire fire_;
    void* context_;
};

// What a tick did: the timers fired in order, then every live timer's expiry in creation
// order and the ring's order.
struct Tick {
    int32_t clock = 0;
    std::vector<int32_t> fired, expiries, ring;
    bool operator==(const Tick&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tick& t) {
    os << "clock " << t.clock << " fired";
    for (int32_t id : t.fired) os << ' ' << id;
    os << " expiries";
    for (int32_t e : t.expiries) os << ' ' << e;
    os << " ring";
    for (int32_t id : t.ring) os << ' ' << id;
    return os;
}

// Random operations on one implementation; two drivers with the same seed make the same
// choices for as long as their implementations behave alike.
template <class Impl>
class Driver {
  public:
    Driver(uint32_t seed, int32_t clock) : rng_(seed), impl_(clock, &OnFire, this) {}

    // Operations between ticks (rare in a quiet run, so that timers armed far ahead live
    // to fire), one tick, and what it left behind.
    Tick Step(bool quiet) {
        Tick t;
        tick_ = &t;
        quiet_ = quiet;
        if (!quiet || Pick(50) == 0) {
            const int32_t ops = Pick(4);
            for (int32_t i = 0; i < ops; ++i) RandomOp();
        }
        if (Pick(quiet ? 3000 : 60) == 0) impl_.CopyLikeACheckpoint();
        actionsLeft_ = 40;  // bounds the work that callbacks do in one tick
        impl_.Advance();
        t.clock = impl_.Clock();
        impl_.Tick();
        for (int32_t id : live_) t.expiries.push_back(impl_.Expiry(id));
        t.ring = impl_.Order();
        tick_ = nullptr;
        return t;
    }

  private:
    static void OnFire(void* context, int32_t id) {
        auto* self = static_cast<Driver*>(context);
        self->tick_->fired.push_back(id);
        const int32_t actions = self->Pick(4);
        for (int32_t i = 0; i < actions && self->actionsLeft_ > 0; ++i) {
            --self->actionsLeft_;
            self->RandomOp();
        }
    }

    int32_t Pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }

    int32_t RandomN() {
        if (quiet_ && Pick(2)) return 900 + Pick(2000);  // mostly beyond one lap of the wheel
        switch (Pick(10)) {
            case 0:
            case 1:
                return -1;  // due at once: in this tick when the walk has not passed it yet
            case 2:
            case 3:
                return 0;
            case 4:
            case 5:
                return Pick(4);  // many timers due in the same tick
            case 6:
                return Pick(40);
            case 7:
                return 900 + Pick(1200);  // around and beyond one lap of any wheel
            case 8:
                return Pick(2) ? -2 - Pick(5) : kMin;  // in the past
            default:
                return Pick(2) ? kMax : 3000 + Pick(3000);
        }
    }

    void RandomOp() {
        const int32_t op = Pick(100);
        if (live_.empty() || (op < (quiet_ ? 50 : 15) && live_.size() < 40)) {
            const int32_t id = nextId_++;
            impl_.Create(id);
            live_.push_back(id);
            if (quiet_ || Pick(2)) impl_.Start(id, RandomN());
            return;
        }
        const size_t k = static_cast<size_t>(Pick(static_cast<int32_t>(live_.size())));
        const int32_t id = live_[k];
        if (op < 25) {
            impl_.Delete(id);
            live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (op < 40) {
            impl_.Stop(id);
        } else {
            impl_.Start(id, RandomN());
        }
    }

    std::mt19937 rng_;
    Impl impl_;
    std::vector<int32_t> live_;  // in creation order
    int32_t nextId_ = 1;
    int32_t actionsLeft_ = 0;
    Tick* tick_ = nullptr;
    bool quiet_ = false;
};

TEST(TimerModel, FiresLikeAWalkOfTheWholeRing) {
    // Start clocks: the usual, one that passes 0 and -1 (no timer is due there), one that
    // reaches the end of the range and stays there.
    const int32_t clocks[] = {0, 1000, -20, kMax - 300};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const int32_t clock = clocks[seed % 4];
        const bool quiet = seed % 8 >= 4;
        Driver<RingModel> model(seed, clock);
        Driver<Service> service(seed, clock);
        for (int32_t tick = 0; tick < (quiet ? 4000 : 2000); ++tick) {
            const Tick expected = model.Step(quiet);
            const Tick actual = service.Step(quiet);
            ASSERT_EQ(actual, expected) << "seed " << seed << " tick " << tick;
        }
    }
}

}  // namespace
