// A scenario around a network built with NetHarness, built as a scenario build does (start
// rules on the world as built, its complete copy as the live world, first step and first
// checkpoint at time 0), calculated by the drawing side's calculation driver.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "drawing/calculation.h"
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
        RecordFirstStep(scenario);
        net.world = scenario.GetLiveWorld();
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

    // Runs the calculation driver's step loop to stability: a step in every tick in which
    // something happened and a checkpoint every `interval` steps, until the roles have been
    // quiet for more than stableMs or the clock reaches limitMs.
    //
    // A staggered power-up plan (beforeTick) powers bridges from outside the protocol before
    // each tick without recording an applied change, which the driver has no hook for: that
    // case ticks the same recording rule here.
    void Calculate(int32_t stableMs, int32_t limitMs, int32_t interval = 50,
                   const std::function<void()>& beforeTick = {}) {
        if (!beforeTick) {
            CalcLimits limits;
            limits.stabilityMs = stableMs;
            limits.backstopMs = limitMs - 1;  // the driver stops once the clock is past it
            limits.checkpointEvery = interval;
            RunCalculation(scenario, CalcMode_Stable, 0, limits, nullptr);
            scenario.SetDisplayPosition(scenario.GetNewestStep());
            return;
        }
        SimWorld* live = scenario.GetLiveWorld();
        int32_t lastRoleChange = live->Clock() == 0 ? 0 : scenario.FindLastRoleChange()->Clock();
        int32_t nextCheckpoint = (live->stepCounter + interval) / interval * interval;
        for (;;) {
            beforeTick();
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

// Every display line of a scenario with its column header, as the results file lists them.
inline std::string AllLines(SimScenario& scenario) {
    std::ostringstream text;
    std::ostream* previous = scenario.GetOutput();
    scenario.SetOutput(&text);
    scenario.BuildDisplayLines(-1, nullptr, nullptr);
    scenario.WriteAllLines();
    scenario.SetOutput(previous);
    scenario.GetDisplayLines().RemoveAll();
    return text.str();
}
