// Golden texts of whole calculations, kept so that refactoring the engine cannot change what
// a calculation shows: the demo network's Activity List and results text byte for byte, and
// for a few networks a hash of every bridge, port and BPDU value of every recorded step.
//
// The files in tests/engine/golden/ were written by this test from the engine as it stood
// when the test was added (QUORIN_WRITE_GOLDEN=1 writes them again); a difference means a
// change of behaviour, which must be deliberate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "demo_network.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "net_harness.h"
#include "scenario_harness.h"

namespace {

std::string GoldenPath(const std::string& name) {
    return std::string(QUORIN_GOLDEN_DIR "/") + name;
}

// Compares text with the golden file; with QUORIN_WRITE_GOLDEN set, writes the file instead.
void ExpectGolden(const std::string& name, const std::string& text) {
    if (std::getenv("QUORIN_WRITE_GOLDEN") != nullptr) {
        std::ofstream(GoldenPath(name), std::ios::binary) << text;
        return;
    }
    std::ifstream in(GoldenPath(name), std::ios::binary);
    ASSERT_TRUE(in) << "missing " << GoldenPath(name);
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "differs from " << name;
}

// Sets the process-wide default path cost for one test and puts it back afterwards.
class DefaultPathCost {
  public:
    explicit DefaultPathCost(int32_t cost) : saved_(DefaultPortPathCost) {
        DefaultPortPathCost = cost;
    }
    ~DefaultPathCost() { DefaultPortPathCost = saved_; }

  private:
    int32_t saved_;
};

TEST(Golden, DemoActivityListAndResultsText) {
    DefaultPathCost cost(kDemoDefaultPathCost);
    ScenarioNet run(kDemoScenarioTitle);
    BuildDemoNetwork(run.net);
    run.Build();
    SimScenario& scenario = run.scenario;

    // As a calculation with a results file writes it.
    std::ostringstream results;
    scenario.SetOutput(&results);
    results << "\n\n";
    scenario.WriteResultsHeader();
    run.Calculate(kDemoStabilitySecs * 1000, kDemoBackstopSecs * 1000 + 1, kDemoCheckpointEvery);
    scenario.BuildDisplayLines(-1, nullptr, nullptr);
    results << "\n\n";
    scenario.WriteAllLines();
    results << "\n\n";

    std::ostringstream activity;
    scenario.SetOutput(&activity);
    scenario.WriteAllLines();
    scenario.SetOutput(nullptr);

    ExpectGolden("demo-results.txt", results.str());
    ExpectGolden("demo-activity.txt", activity.str());
}

// FNV-1a, 64 bits: a stable hash of a text.
uint64_t Hash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Records(const PduList& list) {
    std::string text = std::to_string(list.Count()) + ":";
    for (Pdu* r : list) text += DumpFields(*r) + "|";
    return text;
}

// Every value of a step: the world's counters, every bridge and port, the BPDUs sent and
// received in the step.
std::string StepValues(SimWorld* step) {
    std::ostringstream os;
    os << step->Clock() << ' ' << DumpFields(*step) << '\n';
    for (RstBridge* b : step->Bridges()) {
        os << DumpFields(*b) << " root=" << int(b->rootPort->number) << '\n'
           << DumpFields(*b->sentinelPort) << '\n';
        for (RstPort* p : b->Ports())
            os << DumpFields(*p) << "\n tx=" << Records(p->txRecord)
               << "\n rx=" << Records(p->rxRecord) << '\n';
    }
    return os.str();
}

// One line per recorded step: its number, clock and the hash of its values.
std::string StepHashes(const SimScenario& scenario) {
    std::ostringstream os;
    for (int32_t n = 1; n <= scenario.GetSnapshotCount(); ++n) {
        SimWorld* step = scenario.GetStep(n);
        os << n << ' ' << step->Clock() << ' ' << std::hex << Hash(StepValues(step)) << std::dec
           << '\n';
    }
    return os.str();
}

constexpr int32_t kStableMs = 20000;
constexpr int32_t kLimitMs = 120000;

struct HashCase {
    const char* name;
    std::function<void(NetHarness&)> build;
    // Runs after the first calculation on the live world (a change), or none.
    std::function<void(SimWorld*)> change;
};

void Ring(NetHarness& net, int n) {
    std::vector<RstBridge*> b;
    for (int i = 0; i < n; ++i) b.push_back(net.AddBridge(0x111 * static_cast<uint32_t>(i + 1)));
    for (int i = 0; i < n; ++i) net.Link(b[i], b[(i + 1) % n]);
}

// The link between the first two bridges of the live world goes down at both ends.
void BreakFirstLink(SimWorld* live) {
    SimLan* lan = live->FindLan(1);
    for (RstPort* p : PortsOn(lan)) RstPort::UpdateLink(p->node, false);
}

// Two rapid bridges and a legacy one on a shared LAN, a point-to-point pair with unequal
// path costs, a port with a better priority and an edge port.
void Mixed(NetHarness& net) {
    RstBridge* a = net.AddBridge(0x222);
    RstBridge* b = net.AddBridge(0x111);
    RstBridge* legacy = net.AddBridge(0x333, 0);
    SimLan* shared = net.AddLan(true);
    net.AddPort(a, shared);
    net.AddPort(b, shared);
    net.AddPort(legacy, shared);
    NetPortOptions cheap;
    cheap.pathCost = 4;
    NetPortOptions preferred;
    preferred.priority = 0x40;
    net.Link(a, b, cheap, preferred);
    net.Link(a, legacy);
    NetPortOptions edge;
    edge.adminEdge = 1;
    SimLan* station = net.AddLan();
    station->endStation = 1;
    net.AddPort(b, station, edge);
}

// Ticks the live world for ms, recording a step in every tick in which something happened
// (the calculation would stop at once: its roles have been quiet for long before the change).
void RecordFor(SimScenario& scenario, int32_t ms) {
    SimWorld* live = scenario.GetLiveWorld();
    for (int32_t i = 0; i < ms; ++i) {
        live->Tick();
        if (live->activity || live->roleChanged) scenario.TakeSnapshot();
    }
}

TEST(Golden, StepHashesOfNetworks) {
    const HashCase cases[] = {
        {"demo", BuildDemoNetwork, {}},
        {"ring5-break", [](NetHarness& n) { Ring(n, 5); }, BreakFirstLink},
        {"mixed", Mixed, {}},
    };
    const int64_t tripsBefore = RstMachineCounters.guardTrips;
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultPathCost cost(kDemoDefaultPathCost);
        ScenarioNet run;
        c.build(run.net);
        run.Build();
        run.Calculate(kStableMs, kLimitMs, kDemoCheckpointEvery);
        if (c.change) {
            c.change(run.scenario.GetLiveWorld());
            RecordFor(run.scenario, kStableMs);
        }
        ExpectGolden(std::string("steps-") + c.name + ".txt", StepHashes(run.scenario));
        // No machine evaluation ran into the transition bound.
        EXPECT_EQ(RstMachineCounters.guardTrips, tripsBefore);
    }
}

}  // namespace
