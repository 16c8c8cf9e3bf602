// The run history of a scenario: the live world, the world as built, the rings and index of
// steps and checkpoints, the time look-ups and the segment records. Its text is written by
// activity_list.cpp.
#include "engine/sim_scenario.h"

#include <algorithm>
#include <memory>

#include "engine/class_pool.h"
#include "engine/field_list.h"
#include "engine/ring.h"
#include "engine/rst_bridge.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

namespace {

ClassPool& ScenarioPool() {
    static ClassPool pool("SimScenario", sizeof(SimScenario));
    return pool;
}

// First world of the (clock-ordered) index whose clock is at or after time.
size_t FirstAtOrAfter(const std::vector<SimWorld*>& worlds, int32_t time) {
    auto it = std::lower_bound(worlds.begin(), worlds.end(), time,
                               [](const SimWorld* w, int32_t t) { return w->Clock() < t; });
    return static_cast<size_t>(it - worlds.begin());
}

// First world of the index whose clock is later than time.
size_t FirstAfter(const std::vector<SimWorld*>& worlds, int32_t time) {
    auto it = std::upper_bound(worlds.begin(), worlds.end(), time,
                               [](int32_t t, const SimWorld* w) { return t < w->Clock(); });
    return static_cast<size_t>(it - worlds.begin());
}

}  // namespace

void* SimScenario::operator new(size_t size) { return ScenarioPool().Alloc(size); }

void SimScenario::operator delete(void* block) { ScenarioPool().Free(block); }

SimScenario::SimScenario(std::ostream* output, const char* title) : output_(output) {
    SetTitle(title);
    lines_.SetGrowStep(5000);
    lines_.RemoveAll();
    // The live world first: the segment ring's head is not lost when memory runs out there.
    live_ = new SimWorld(this);
    live_->trace = output_;
    try {
        segHead_ = new SimSeg();
    } catch (...) {
        delete live_;
        throw;
    }
    segHead_->next = segHead_;
    segHead_->owner = this;
}

void SimScenario::SetOutput(std::ostream* output) {
    output_ = output;
    live_->trace = output;
}

SimScenario::~SimScenario() {
    for (SimWorld* checkpoint : checkpoints_) delete checkpoint;  // the world as built first
    DeleteRing(segHead_);
    for (SimWorld* step : steps_) delete step;
    delete live_;
    lines_.FreeAll();
}

void SimScenario::SetTitle(const char* title) {
    title_ = title != nullptr ? title : "";
    if (title_.size() > kMaxTitle) title_.resize(kMaxTitle);
}

// --- rings ---

void SimScenario::Unlink(SimWorld* w) {
    w->prev->next = w->next;
    w->next->prev = w->prev;
    w->next = w->prev = w;
}

void SimScenario::LinkBefore(SimWorld* w, SimWorld* before) {
    w->next = before;
    w->prev = before->prev;
    before->prev->next = w;
    before->prev = w;
}

void SimScenario::AdoptBuiltWorld() {
    if (built_ != nullptr) return;  // done once per scenario
    std::unique_ptr<SimWorld> copy(live_->Clone());
    checkpoints_.push_back(live_);  // filed first: it may run out of memory, nothing after it
    copy->owner = this;
    LinkBefore(copy.get(), live_);  // the copy heads the step ring from now on
    Unlink(live_);
    built_ = live_;
    built_->trace = nullptr;
    live_ = copy.release();
    live_->trace = output_;
    // The live world goes on from the world as built as from any complete checkpoint.
    replayBase_ = built_;
    powerChanges_.reset();
}

SimWorld* SimScenario::TakeSnapshot() {
    live_->stepCounter += 1;
    std::unique_ptr<SimWorld> step(
        new SimWorld(*live_, this, steps_.empty() ? nullptr : steps_.back()));
    steps_.push_back(step.get());  // filed first: it may run out of memory, nothing after it
    live_->activity = 0;
    live_->roleChanged = 0;
    LinkBefore(step.get(), live_);
    return step.release();
}

void SimScenario::AddCheckpoint() {
    if (built_ == nullptr) return;  // no checkpoint ring before the world as built exists
    std::unique_ptr<SimWorld> copy(live_->Clone());
    copy->owner = this;
    checkpoints_.push_back(copy.get());  // filed first: it may run out of memory
    LinkBefore(copy.get(), built_);
    replayBase_ = copy.release();
    powerChanges_.reset();
}

void SimScenario::AddCheckpointAfterChange() {
    if (built_ == nullptr) return;
    if (replayBase_ == nullptr) {
        AddCheckpoint();
        return;
    }
    AddReplayedCheckpoint();
}

void SimScenario::AddCadenceCheckpoint() {
    if (replayBase_ != nullptr && live_->stepCounter - replayBase_->stepCounter < kMaxReplaySteps)
        AddReplayedCheckpoint();
    else
        AddCheckpoint();
}

void SimScenario::AddReplayedCheckpoint() {
    auto replay = std::make_unique<CheckpointReplay>();
    replay->base = replayBase_;
    replay->changes = powerChanges_;
    auto checkpoint = std::make_unique<SimWorld>(this);
    RstCopyFields(*checkpoint, *live_);
    checkpoint->timers->clock = live_->Clock();
    checkpoint->replay = std::move(replay);
    checkpoints_.push_back(checkpoint.get());  // filed first: it may run out of memory
    LinkBefore(checkpoint.release(), built_);
}

void SimScenario::NoteOutsideChange(bool powersOnly) {
    if (!powersOnly || replayBase_ == nullptr) {
        replayBase_ = nullptr;
        powerChanges_.reset();
        return;
    }
    auto change = std::make_shared<PowerChange>();
    change->clock = live_->Clock();
    for (RstBridge* bridge : live_->LiveBridges()) change->powers.push_back(bridge->power);
    change->previous = std::move(powerChanges_);
    powerChanges_ = std::move(change);
}

SimWorld* SimScenario::CopyOfCheckpoint(const SimWorld& checkpoint) const {
    const CheckpointReplay* replay = checkpoint.replay.get();
    if (replay == nullptr) return checkpoint.Clone();
    std::vector<const PowerChange*> changes;  // oldest first
    for (const PowerChange* c = replay->changes.get(); c != nullptr; c = c->previous.get())
        changes.push_back(c);
    std::reverse(changes.begin(), changes.end());
    // The base ticked on as the calculation ticked the live world, each power change made
    // before the tick from its clock, as the calculation makes its changes.
    std::unique_ptr<SimWorld> world(replay->base->Clone());
    auto next = changes.begin();
    while (world->Clock() < checkpoint.Clock()) {
        for (; next != changes.end() && (*next)->clock == world->Clock(); ++next)
            world->SetBridgePowers((*next)->powers);
        world->Tick();
    }
    RstCopyFields(*world, checkpoint);  // step counter and flags as the live world had them
    // As a copy of the live world, which a complete checkpoint is: without the BPDU records
    // the ticks kept (no step took them over), and no sender in a queued record.
    for (RstBridge* bridge : world->LiveBridges())
        for (RstPort* port : bridge->LivePorts()) {
            RstPortLive& live = *port->live;
            live.txRecord.FreeAll();
            live.rxRecord.FreeAll();
            for (const PduList& queue : live.rxQueue)
                for (Pdu* record : queue) record->sender = nullptr;
        }
    world->owner = checkpoint.owner;
    return world.release();
}

void SimScenario::ReplaceLiveWorld(SimWorld* checkpoint) {
    if (checkpoint == nullptr) return;
    SimWorld* copy = CopyOfCheckpoint(*checkpoint);
    // The live world continues from the checkpoint: from its base and power changes, or from
    // itself.
    if (checkpoint->replay != nullptr) {
        replayBase_ = checkpoint->replay->base;
        powerChanges_ = checkpoint->replay->changes;
    } else {
        replayBase_ = checkpoint;
        powerChanges_.reset();
    }
    copy->owner = this;
    LinkBefore(copy, live_);  // between the newest step and the live world
    SimWorld* old = live_;
    Unlink(old);
    live_ = copy;
    live_->trace = output_;
    if (display_ == old) display_ = copy;
    if (shown_ == old) shown_ = copy;
    delete old;
    liveWorldStale_ = false;
}

void SimScenario::TruncateAfter(int32_t time) {
    // The first step and the first checkpoint always stay: without them the scenario would
    // have nothing to show and nothing to restart from.
    const size_t firstGone = std::max<size_t>(FirstAfter(steps_, time), 1);
    if (firstGone >= steps_.size()) return;
    SimWorld* newest = steps_[firstGone - 1];
    for (size_t i = firstGone; i < steps_.size(); ++i) {
        if (shown_ == steps_[i]) shown_ = steps_.front();
        delete steps_[i];  // its links are repaired below
    }
    steps_.resize(firstGone);
    // The live world's marks of what changed refer to the step recorded last, now gone.
    live_->MarkBridgesChanged();
    newest->next = live_;
    live_->prev = newest;
    display_ = newest;

    const size_t firstCheckpointGone = std::max<size_t>(FirstAfter(checkpoints_, time), 1);
    if (firstCheckpointGone >= checkpoints_.size()) return;
    for (size_t i = firstCheckpointGone; i < checkpoints_.size(); ++i) {
        if (checkpoints_[i] == replayBase_) {
            replayBase_ = nullptr;
            powerChanges_.reset();
        }
        delete checkpoints_[i];
    }
    checkpoints_.resize(firstCheckpointGone);
    SimWorld* last = checkpoints_.back();
    last->next = built_;
    built_->prev = last;
}

// --- look-ups ---

SimWorld* SimScenario::GetStep(int32_t n) const {
    if (n < 1 || n > GetSnapshotCount()) return nullptr;
    return steps_[static_cast<size_t>(n - 1)];
}

SimWorld* SimScenario::GetCheckpoint(int32_t n) const {
    if (n < 1 || n > GetCheckpointCount()) return nullptr;
    return checkpoints_[static_cast<size_t>(n - 1)];
}

int32_t SimScenario::GetStepIndex(const SimWorld* step) const {
    if (step == nullptr) return 0;
    for (size_t k = FirstAtOrAfter(steps_, step->Clock());
         k < steps_.size() && steps_[k]->Clock() == step->Clock(); ++k)
        if (steps_[k] == step) return static_cast<int32_t>(k + 1);
    return 0;
}

void SimScenario::SelectStep(int32_t& n) {
    if (steps_.empty()) {
        n = 0;
        display_ = nullptr;
        return;
    }
    n = std::clamp(n, 1, GetSnapshotCount());
    display_ = steps_[static_cast<size_t>(n - 1)];
}

SimWorld* SimScenario::FindNearestSnapshot(int32_t time) const {
    if (steps_.empty()) return nullptr;
    const size_t k = FirstAtOrAfter(steps_, time);
    if (k == steps_.size()) return steps_.back();
    SimWorld* q = steps_[k];
    if (q->Clock() == time || k == 0) return q;
    SimWorld* p = steps_[k - 1];
    return time <= p->Clock() + (q->Clock() - p->Clock()) / 2 ? p : q;
}

SimWorld* SimScenario::FindSnapshotAt(int32_t time) const {
    if (steps_.empty()) return nullptr;
    const size_t k = FirstAtOrAfter(steps_, time);
    if (k < steps_.size() && steps_[k]->Clock() == time) return steps_[k];
    return k == 0 ? steps_.front() : steps_[k - 1];
}

SimWorld* SimScenario::FindCheckpointAt(int32_t time) const {
    if (checkpoints_.empty()) return nullptr;
    const size_t k = FirstAtOrAfter(checkpoints_, time);
    if (k < checkpoints_.size() && checkpoints_[k]->Clock() == time) return checkpoints_[k];
    return k == 0 ? checkpoints_.front() : checkpoints_[k - 1];
}

SimWorld* SimScenario::FindLastRoleChange() const {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if ((*it)->roleChanged) return *it;
    return GetFirstStep();
}

// --- segment records ---

void SimScenario::AddSimSeg(SimSeg* seg) {
    if (seg == nullptr) return;
    seg->next = segHead_->next;
    segHead_->next = seg;
}

SimSeg* SimScenario::FindSimSeg(const std::string& name) const {
    for (SimSeg* seg : RingRange<SimSeg>(segHead_))
        if (seg->name == name) return seg;
    return nullptr;
}
