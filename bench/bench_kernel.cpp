// Kernel throughput: ticks per second of an idle world, and BPDU deliveries per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

namespace {

RstBridge* AddBridge(SimWorld* world, uint32_t number) {
    return new RstBridge(world, number, 6, 20000, 2000, 15000);
}

RstPort* AddPort(RstBridge* bridge, SimLan* lan) {
    RstPort* port = new RstPort(bridge, ++bridge->portCount, nullptr, 0, 0, Auto);
    if (lan != nullptr) {
        port->AttachToLan(lan, true);
        port->lanId = lan->id;
        ++lan->attached;
        ++lan->powered;
    }
    return port;
}

// What a recorded step does to the live ports: their records move away.
void DropRecords(SimWorld* world) {
    for (RstBridge* b : world->Bridges()) {
        for (RstPort* p : b->Ports()) {
            p->live->txRecord.FreeAll();
            p->live->rxRecord.FreeAll();
        }
    }
}

// N bridges with 8 ports each, on no LAN: the timers and tasks run, no BPDU moves. Run
// past the start-up activity.
void BuildIdleWorld(SimWorld& world, int32_t bridges) {
    for (int32_t i = 0; i < bridges; ++i) {
        RstBridge* b = AddBridge(&world, 0x100 + static_cast<uint32_t>(i));
        for (int k = 0; k < 8; ++k) AddPort(b, nullptr);
    }
    world.StartBridges();
    for (int i = 0; i < 3000; ++i) world.Tick();
}

void BM_IdleWorldTicks(benchmark::State& state) {
    SimWorld world;
    BuildIdleWorld(world, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) world.Tick();
    state.SetItemsProcessed(state.iterations());
    state.counters["timers"] = world.timers->TimerCount();
    // Idle indeed: no port built or received a BPDU while measured.
    int64_t records = 0;
    for (RstBridge* b : world.Bridges()) {
        for (RstPort* p : b->Ports())
            records += p->live->txRecord.Count() + p->live->rxRecord.Count();
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_IdleWorldTicks)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same worlds, timing only the quiet milliseconds: those outside the 40 ticks from each
// bridge's one-second tick, in which its task and its ports' machines run. (All bridges
// start in one tick, so their seconds fall together.) What a millisecond costs in which
// nothing is due.
void BM_QuietWorldTicks(benchmark::State& state) {
    SimWorld world;
    BuildIdleWorld(world, static_cast<int32_t>(state.range(0)));
    // Busy milliseconds of the second, as a table: the test costs the same at every size.
    std::vector<bool> busyAt(1000, false);
    for (RstBridge* b : world.Bridges()) {
        if (b->tickTimer->expiry <= 0) continue;  // stopped or fired: armed again later
        for (int32_t k = 0; k <= 40; ++k) busyAt[(b->tickTimer->expiry + k) % 1000] = true;
    }
    auto busy = [&](int32_t clock) { return busyAt[clock % 1000]; };
    for (auto _ : state) {
        if (busy(world.Clock() + 1)) {
            state.PauseTiming();
            while (busy(world.Clock() + 1)) world.Tick();
            state.ResumeTiming();
        }
        world.Tick();
    }
    state.SetItemsProcessed(state.iterations());
}
// A fixed count: the busy ticks between the timed ones are many times dearer.
BENCHMARK(BM_QuietWorldTicks)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200000);

// One shared LAN of 8 ports on 8 bridges whose ports stay disabled: one BPDU sent per tick
// reaches 7 receivers, which queue, swap, deliver and free it (the kernel path alone).
void BM_LanBroadcastDeliveries(benchmark::State& state) {
    SimWorld world;
    SimLan* lan = new SimLan(&world, 1);
    std::vector<RstPort*> ports;
    for (uint32_t i = 0; i < 8; ++i) ports.push_back(AddPort(AddBridge(&world, 0x111 + i), lan));
    world.StartBridges();
    for (int i = 0; i < 3000; ++i) world.Tick();
    RstPort* sender = ports[0];
    sender->node->linkUp = 1;
    Pdu bpdu;
    bpdu.protocolVersion = Pdu::kVersionRst;
    bpdu.bpduType = Pdu::kTypeRst;
    int64_t delivered = 0;
    for (auto _ : state) {
        sender->node->Send(&bpdu);
        delivered += world.Tick();
    }
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_LanBroadcastDeliveries);

// A ring of N bridges joined by point-to-point LANs, running the protocol from power-up for
// 5 simulated seconds; items are BPDUs delivered.
void BM_RingDeliveries(benchmark::State& state) {
    const int32_t bridges = static_cast<int32_t>(state.range(0));
    int64_t delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new SimWorld();
        std::vector<RstBridge*> ring;
        for (int32_t i = 0; i < bridges; ++i)
            ring.push_back(AddBridge(world, 0x111 + static_cast<uint32_t>(i)));
        for (int32_t i = 0; i < bridges; ++i) {
            SimLan* lan = new SimLan(world, i + 1);
            AddPort(ring[static_cast<size_t>(i)], lan);
            AddPort(ring[static_cast<size_t>((i + 1) % bridges)], lan);
        }
        world->StartBridges();
        for (SimLan* lan : world->Lans()) {
            for (Node* n = lan->hub->next; n != lan->hub; n = n->next) RstPort::UpdateLink(n, true);
        }
        state.ResumeTiming();
        for (int t = 0; t < 5000; ++t) {
            delivered += world->Tick();
            DropRecords(world);
        }
        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(delivered);
    state.counters["deliveries/run"] =
        static_cast<double>(delivered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RingDeliveries)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
