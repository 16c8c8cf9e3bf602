// A scenario around a network built with NetHarness, built as a scenario build does (start
// rules on the world as built, its complete copy as the live world, first step and first
// checkpoint at time 0), and a plain calculation loop that records steps and checkpoints.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "net_harness.h"

class ScenarioNet {
  public:
    explicit ScenarioNet(const char* title = "test", std::ostream* output = nullptr)
        : scenario(output, title), net(&scenario) {
        // The harness builds into the scenario's live world.
        delete net.world;
        net.world = scenario.GetLiveWorld();
    }
    ~ScenarioNet() { net.world = nullptr; }
    ScenarioNet(const ScenarioNet&) = delete;
    ScenarioNet& operator=(const ScenarioNet&) = delete;

    // Starts the network read into the live world and records the first step and checkpoint.
    void Build() {
        SimWorld* read = scenario.GetLiveWorld();
        net.CountPoweredPorts();
        read->StartBridges();
        read->InitLinkStates();
        scenario.AdoptBuiltWorld();
        SimWorld* live = scenario.GetLiveWorld();
        net.world = live;
        // The live rule: up when the bridge is ON and the LAN has more than one powered
        // port, an end station or a shared hub.
        for (SimLan* lan : live->Lans()) {
            if (lan->hub == nullptr) continue;
            for (Node* n = lan->hub->next; n != lan->hub; n = n->next) {
                RstPort* p = static_cast<RstPort*>(n->owner);
                const bool up = p->bridge->power == pow_ON &&
                                (lan->powered > 1 || lan->endStation != 0 || lan->sharedHub != 0);
                if ((p->portEnabled != 0) != up) RstPort::UpdateLink(n, up);
            }
        }
        live->activity = 0;
        live->roleChanged = 0;
        SimWorld* first = scenario.TakeSnapshot();
        scenario.AddCheckpoint();
        scenario.SetShownPosition(first);
        scenario.SetDisplayPosition(first);
    }

    // Restarts from the newest checkpoint at or before time, as a calculation started while
    // playing does.
    void RestartAt(int32_t time) {
        SimWorld* r = scenario.FindCheckpointAt(time);
        scenario.SetDisplayPosition(scenario.FindSnapshotAt(r->Clock()));
        scenario.ReplaceLiveWorld(r);
        scenario.TruncateAfter(r->Clock());
        net.world = scenario.GetLiveWorld();
    }

    // Ticks the live world, recording a step in every tick in which something happened and
    // a checkpoint every `interval` steps, until the roles have been quiet for stableMs or
    // the clock passes limitMs. beforeTick, if given, runs before every tick (power-ups).
    void Calculate(int32_t stableMs, int32_t limitMs, int32_t interval = 50,
                   const std::function<void()>& beforeTick = {}) {
        SimWorld* live = scenario.GetLiveWorld();
        int32_t lastRoleChange = live->Clock() == 0 ? 0 : scenario.FindLastRoleChange()->Clock();
        int32_t nextCheckpoint = (live->stepCounter + interval) / interval * interval;
        for (;;) {
            if (beforeTick) beforeTick();
            live->Tick();
            if (live->activity || live->roleChanged) {
                scenario.SetShownPosition(scenario.GetNewestStep());
                SimWorld* step = scenario.TakeSnapshot();
                if (step->stepCounter == nextCheckpoint) {
                    nextCheckpoint = (step->stepCounter + interval) / interval * interval;
                    scenario.AddCheckpoint();
                }
                if (step->roleChanged) lastRoleChange = step->Clock();
            }
            if (live->Clock() >= limitMs || live->Clock() - lastRoleChange > stableMs) break;
        }
        scenario.SetDisplayPosition(scenario.GetNewestStep());
    }

    SimScenario scenario;
    NetHarness net;
};
