#include "engine/sim_world.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/display_side.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sys_timer.h"

ClassPool& SimWorld::Pool() {
    static ClassPool pool("SimWorld", sizeof(SimWorld));
    return pool;
}
void* SimWorld::operator new(size_t size) { return Pool().Alloc(size); }
void SimWorld::operator delete(void* block) { Pool().Free(block); }

SimWorld::SimWorld(SimScenario* scenario) : owner(scenario) {
    try {
        timers = new SysTmrsrv(this);
        lanRing = new SimLan(this);
        lastLan = lanRing;
        bridgeRing = new RstBridge(this);
    } catch (...) {
        Release();  // memory ran out: what was made goes, as the destructor would do
        throw;
    }
    lastBridge = bridgeRing;
}

SimWorld::SimWorld(SimWorld& source, SimScenario* scenario, const SimWorld* previousStep)
    : owner(scenario), isStep(true) {
    try {
        CopyStep(source, previousStep);
    } catch (...) {
        Release();  // memory ran out: what was made goes, as the destructor would do
        throw;
    }
}

void SimWorld::CopyStep(SimWorld& source, const SimWorld* previousStep) {
    timers = new SysTmrsrv(*source.timers, this);
    lanRing = new SimLan(this);
    lastLan = lanRing;
    bridgeRing = new RstBridge(this);
    lastBridge = bridgeRing;
    stepCounter = source.stepCounter;
    activity = source.activity;
    roleChanged = source.roleChanged;
    const std::vector<RstBridge*>* before =
        previousStep != nullptr ? &previousStep->stepBridges : nullptr;
    if (before != nullptr) stepBridges.reserve(before->size());  // mostly as many as before
    for (RstBridge* bridge : source.LiveBridges()) {
        const size_t i = stepBridges.size();
        RstBridge* earlier = before != nullptr && i < before->size() ? (*before)[i] : nullptr;
        if (earlier != nullptr && earlier->StandsForUnchanged(*bridge)) {
            ++earlier->stepShares;
            stepBridges.push_back(earlier);
        } else {
            // A bridge that changed is copied, and the copy compares each port with earlier's
            // once; a copy that ends up the same as earlier in everything gives way to it.
#ifndef NDEBUG
            const bool same = earlier != nullptr && earlier->RecordsSameAs(*bridge);
#endif
            std::unique_ptr<RstBridge> copy(NewUncleared<RstBridge>(*bridge, this, earlier));
            assert(same == (earlier != nullptr && copy->SameStepAs(*earlier)));
            if (earlier != nullptr && copy->SameStepAs(*earlier)) {
                ++earlier->stepShares;
                stepBridges.push_back(earlier);
            } else {
                stepBridges.push_back(copy.get());
                copy.release();
            }
        }
        bridge->changedSinceStep = 0;
        bridge->sentinelChangedSinceStep = 0;
    }
    if (!stepBridges.empty()) lastBridge = stepBridges.back();
}

SimWorld::~SimWorld() { Release(); }

void SimWorld::Release() {
    // A step's bridges go with the last step that holds them.
    for (RstBridge* bridge : stepBridges) {
        if (bridge->stepShares-- == 0) delete bridge;
    }
    stepBridges.clear();
    // Bridges first: their timers must leave the ring before the timer service goes.
    DeleteRing(bridgeRing);
    DeleteRing(lanRing);
    delete timers;
    bridgeRing = nullptr;
    lanRing = nullptr;
    timers = nullptr;
}

void SimWorld::AddLan(SimLan* lan) { AppendToRing(lastLan, lan, lanRing); }

void SimWorld::InsertBridge(RstBridge* bridge) {
    portOrderStale_ = true;
    if (addresses_ != nullptr) addresses_->Take(bridge->number);
    if (lastBridge == bridgeRing || lastBridge->number <= bridge->number) {
        AppendToRing(lastBridge, bridge, bridgeRing);
        return;
    }
    // The drawing reader makes runs of bridges in rising order below the last one (the
    // automatic numbers from 0x911 come after 0xEEE): the search starts at the bridge put in
    // last when it is not above this one, as the ring is sorted from any of its bridges on.
    RstBridge* before = bridgeRing;
    if (insertedLast_ != nullptr && insertedLast_->number <= bridge->number) before = insertedLast_;
    while (before->next != bridgeRing && before->next->number <= bridge->number) {
        before = before->next;
    }
    bridge->next = before->next;
    before->next = bridge;
    insertedLast_ = bridge;
}

RstBridge* SimWorld::FindBridge(uint32_t number) const {
    for (RstBridge* bridge : Bridges()) {
        if (bridge->number == number) return bridge;
    }
    return nullptr;
}

SimLan* SimWorld::FindLan(int32_t id) const {
    for (SimLan* lan : Lans()) {
        if (lan->id == id) return lan;
    }
    return nullptr;
}

void SimWorld::InvalidateDisplay() {
    for (RstBridge* bridge : Bridges()) {
        if (bridge->display != nullptr) bridge->display->InvalidateDisplay();
        for (RstPort* port : bridge->Ports()) {
            if (port->display != nullptr) port->display->InvalidateDisplay();
        }
    }
}

void SimWorld::InvalidatePortMarks() {
    for (RstBridge* bridge : Bridges()) {
        for (RstPort* port : bridge->Ports()) {
            if (port->display != nullptr) port->display->InvalidatePortMarks();
        }
    }
}

int32_t SimWorld::BridgeCount() const {
    if (isStep) return static_cast<int32_t>(stepBridges.size());
    return RingCount(bridgeRing);
}

int32_t SimWorld::LanCount() const { return RingCount(lanRing); }

int32_t SimWorld::Clock() const { return timers->clock; }

int32_t SimWorld::Tick() {
    timers->AdvanceClock();
    const int32_t due = SwapRxQueues();
    // With nothing queued the delivery walk would find every queue empty: skip it.
    if (due > 0) DeliverPdus();
    timers->Tick();
    return due;
}

void SimWorld::NoteQueued(RstPort* port, bool queueWasEmpty) {
    if (queueWasEmpty) rxPending.push_back(port);
    ++queuedNext;
}

void SimWorld::NumberPorts() {
    uint32_t position = 0;
    for (RstBridge* bridge : Bridges()) {
        for (RstPort* port : bridge->Ports()) port->ringPosition = ++position;
    }
    portOrderStale_ = false;
}

int32_t SimWorld::SwapRxQueues() {
    if (queuedNext == 0) return 0;
    if (portOrderStale_) NumberPorts();
    rxDue_.swap(rxPending);
    rxPending.clear();
    // Delivery goes in ring order, as a walk of every port would find them.
    std::sort(rxDue_.begin(), rxDue_.end(),
              [](const RstPort* a, const RstPort* b) { return a->ringPosition < b->ringPosition; });
    for (RstPort* port : rxDue_) std::swap(port->live->rxQueueCurrent, port->live->rxQueueNext);
    const int32_t due = queuedNext;
    queuedNext = 0;
    return due;
}

void SimWorld::DeliverPdus() {
    for (RstPort* port : rxDue_) {
        // The queued record itself becomes the port's received record (or goes back to the
        // pool): delivery copies nothing.
        while (Pdu* bpdu = port->live->rxQueueCurrent->PopFront())
            RstPort::DeliverBpdu(port->node, bpdu);
    }
    rxDue_.clear();
}

void SimWorld::MarkBridgesChanged() {
    for (RstBridge* bridge : Bridges()) {
        bridge->NoteOutsideChange();
        bridge->sentinelChangedSinceStep = 1;
    }
}

void SimWorld::StartBridges() {
    for (RstBridge* bridge : Bridges()) bridge->ResetPorts();
}

void SimWorld::InitLinkStates() {
    for (SimLan* lan : Lans()) {
        if (lan->hub == nullptr) continue;
        const int32_t n = lan->NodeCount();
        for (Node* node : RingRange<Node>(lan->hub)) {
            RstPort* port = static_cast<RstPort*>(node->owner);
            const bool up = port->bridge->power == pow_ON && n == 1 && lan->endStation == 0 &&
                            lan->sharedHub == 0;
            RstPort::UpdateLink(node, up);
        }
    }
}

uint32_t SimWorld::AllocateBridgeId(uint32_t requested, int32_t* counter) {
    uint32_t candidate = requested;
    if (requested == 0) {
        const int32_t k = counter != nullptr ? *counter : 0;
        if (k >= 1 && k <= 14) {
            *counter = k + 1;
            candidate = static_cast<uint32_t>(k) * 0x111;
        } else {
            candidate = 0x911;
        }
    }
    if (addresses_ == nullptr) {
        addresses_ = std::make_unique<BridgeAddressTable>();
        for (RstBridge* bridge : Bridges()) addresses_->Take(bridge->number);
    }
    // A number is taken when some bridge's address would equal its address, not only when
    // the numbers are equal: two bridges with one address take each other's BPDUs for their
    // own. The candidate goes up by as many numbers as it takes to reach a free address.
    if (addresses_->Full()) return 0;
    const uint32_t mask = BridgeAddressTable::kAddresses - 1;
    const uint32_t from = candidate & mask;
    return candidate + ((addresses_->FirstFreeFrom(from) - from) & mask);
}

static_assert(BridgeAddressTable::kAddresses - 1 == RstBridgeUnique::kNumberBits);

BridgeAddressTable::BridgeAddressTable() : next_(kAddresses) {
    for (uint32_t a = 0; a < kAddresses; ++a) next_[a] = static_cast<uint16_t>(a);
}

void BridgeAddressTable::Take(uint32_t address) {
    address &= kAddresses - 1;
    if (next_[address] != address) return;  // taken already
    next_[address] = static_cast<uint16_t>((address + 1) & (kAddresses - 1));
    ++taken_;
}

uint32_t BridgeAddressTable::FirstFreeFrom(uint32_t address) {
    assert(!Full());  // with every address taken the ways would go round for ever
    address &= kAddresses - 1;
    uint32_t free = address;
    while (next_[free] != free) free = next_[free];
    // Every address passed leads to that free one from now on.
    while (next_[address] != free && address != free) {
        const uint32_t after = next_[address];
        next_[address] = static_cast<uint16_t>(free);
        address = after;
    }
    return free;
}
