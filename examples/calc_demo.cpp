// The calculation demo: builds in code the network that examples/quorin-demo.json draws,
// calculates it to stability as a scenario does, and prints the Activity List of the whole
// run and the final role and state of every port. With --results FILE it also writes the
// results text (header, BPDU trace, all lines) that a calculation with a results file gives.
//
// The network is built by hand here, not read from the drawing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

#include "engine/rst_bridge.h"
#include "engine/rst_ids.h"
#include "engine/rst_port.h"
#include "engine/rst_print.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "demo_network.h"
#include "scenario_harness.h"

namespace {

constexpr int32_t kStabilitySecs = kDemoStabilitySecs;
constexpr int32_t kBackstopSecs = kDemoBackstopSecs;
constexpr int32_t kCheckpointEvery = kDemoCheckpointEvery;
constexpr int32_t kDefaultPathCost = kDemoDefaultPathCost;
const char* const kScenarioTitle = kDemoScenarioTitle;

const char* RoleName(int32_t role) {
    switch (role) {
        case UnknownPort:
            return "Unknown";
        case DisabledPort:
            return "Disabled";
        case RootPort:
            return "Root";
        case DesignatedPort:
            return "Designated";
        case AlternatePort:
            return "Alternate";
        case BackupPort:
            return "Backup";
        default:
            return "?";
    }
}

// "s.mmm" of a clock in milliseconds.
std::string Seconds(int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", ms / 1000, ms % 1000);
    return text;
}

void PrintPortTable(std::ostream& os, const SimWorld* world) {
    os << "Bridge    Root      Cost  Port  Port Id  Role        Learning  Forwarding\n";
    for (RstBridge* b : world->Bridges()) {
        RstPriVect own;
        own.SetBridgeVector(b->number);
        const RstPriVect& root = b->rootPort->rootPriority;
        for (RstPort* p : b->Ports()) {
            os << own.rootId << "  " << root.rootId << "  " << std::setw(4) << root.rootPathCost
               << "  " << std::setw(4) << std::hex << int(p->number) << std::dec << "  "
               << p->portId << "    " << std::left << std::setw(12) << RoleName(p->role)
               << std::setw(10) << (p->learning ? "yes" : "no") << (p->forwarding ? "yes" : "no")
               << std::right << "   (" << GetRoleChar(*p) << GetStateChar(*p) << ")\n";
        }
    }
}

int Usage(const char* program) {
    std::cerr << "usage: " << program << " [--results FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* resultsPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--results") == 0 && i + 1 < argc)
            resultsPath = argv[++i];
        else
            return Usage(argv[0]);
    }

    DefaultPortPathCost = kDefaultPathCost;
    ScenarioNet run(kScenarioTitle);
    BuildDemoNetwork(run.net);
    run.Build();
    SimScenario& scenario = run.scenario;

    // A results file takes the BPDU trace while the calculation runs, as the scenario's
    // results writing does; without one nothing is traced.
    std::ofstream results;
    if (resultsPath != nullptr) {
        results.open(resultsPath, std::ios::out | std::ios::trunc);
        if (!results) {
            std::cerr << "quorin-calc-demo: cannot write " << resultsPath << "\n";
            return 1;
        }
        scenario.SetOutput(&results);
        results << "\n" << std::flush << "\n" << std::flush;
        scenario.WriteResultsHeader();
    }

    // The run ends once the clock passes the backstop.
    run.Calculate(kStabilitySecs * 1000, kBackstopSecs * 1000 + 1, kCheckpointEvery);
    scenario.BuildDisplayLines(-1, nullptr, nullptr);

    if (resultsPath != nullptr) {
        results << "\n\n";
        scenario.WriteAllLines();
        results << "\n\n";
        scenario.SetOutput(nullptr);
        results.close();
        if (!results) {
            std::cerr << "quorin-calc-demo: writing " << resultsPath << " failed\n";
            return 1;
        }
    }

    SimWorld* live = scenario.GetLiveWorld();
    const int32_t stable = scenario.FindLastRoleChange()->Clock();
    const bool reachedStability = live->Clock() - stable > kStabilitySecs * 1000;
    std::cout << "Quorin calculation demo: the network of examples/quorin-demo.json\n"
              << "  (built in code; reading the drawing itself is not part of this demo)\n"
              << "  bridges 1, 2, 3; LAN 1: bridge 1 port 10 - bridge 3 port 1;"
              << " LAN 2: bridge 2 port 6 - bridge 3 port 5;\n"
              << "  LAN 3 (hub with an end station): bridge 1 port 7, bridge 2 port 9,"
              << " bridge 3 port 8\n"
              << "  settings: path cost " << kDefaultPathCost << ", AutoEdge on, stability "
              << kStabilitySecs << " s, backstop " << kBackstopSecs << " s\n\n";
    std::cout << "Steps: " << scenario.GetSnapshotCount()
              << ", checkpoints: " << scenario.GetCheckpointCount() << "\n";
    if (reachedStability)
        std::cout << "Stable at " << Seconds(stable) << " s (last role change; calculated to "
                  << Seconds(live->Clock()) << " s)\n\n";
    else
        std::cout << "Not stable: stopped at the backstop, " << Seconds(live->Clock()) << " s\n\n";

    std::cout << "Activity List of the whole run:\n";
    scenario.SetOutput(&std::cout);
    scenario.WriteAllLines();
    scenario.SetOutput(nullptr);

    std::cout << "Ports at the end of the run:\n";
    PrintPortTable(std::cout, live);

    // The end state against a spanning tree computed independently of the protocol.
    const std::string findings = reachedStability ? CheckSpanningTree(live) : "not stable\n";
    if (findings.empty())
        std::cout << "\nSpanning tree check: one root (the lowest bridge id), least-cost root"
                     " ports, one designated port per LAN, no forwarding loop: passed\n";
    else
        std::cout << "\nSpanning tree check FAILED:\n" << findings;
    std::cout << std::flush;
    return findings.empty() && std::cout ? 0 : 1;
}
