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
#include <random>
#include <sstream>
#include <string>

#include "demo_network.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "net_harness.h"
#include "network_shapes.h"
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
            os << DumpFields(*p) << "\n tx=" << Records(b->SentRecords(*p))
               << "\n rx=" << Records(b->ReceivedRecords(*p)) << '\n';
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
// The staggered 500-bridge mesh stops soon after its power-ups: it records a step in nearly
// every millisecond of them, each of 500 bridges.
constexpr int32_t kMesh500LimitMs = 3000;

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

// A hash of values fed to it member by member, as their Fields lists give them: the same
// values that a dump shows, without writing them out as text (the large networks below have
// thousands of steps of thousands of ports each).
class FieldHash {
  public:
    template <class T>
    void Add(T& obj) {
        obj.Fields([this](const char*, auto& member) { Member(member); });
    }
    void Bytes(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
    }
    template <class T>
    void Value(const T& value) {
        Bytes(&value, sizeof value);
    }
    // Folded to 32 bits: plenty to tell a changed step, and half the size in the tree.
    uint32_t Result() const { return static_cast<uint32_t>(h_ ^ (h_ >> 32)); }

  private:
    template <class M>
    void Member(M& member) {
        if constexpr (requires { member.Fields([](const char*, auto&) {}); }) {
            Add(member);
        } else if constexpr (requires {
                                 member.size();
                                 member[0];
                             }) {
            for (auto& element : member) Value(element);
        } else {
            Value(member);
        }
    }

    uint64_t h_ = 14695981039346656037ull;
};

void AddRecords(FieldHash& hash, const PduList& list) {
    hash.Value(list.Count());
    for (Pdu* r : list) hash.Add(*r);
}

// Every value of a step, as StepValues lists them.
uint32_t StepHash(SimWorld* step) {
    FieldHash hash;
    hash.Value(step->Clock());
    hash.Add(*step);
    for (RstBridge* b : step->Bridges()) {
        hash.Add(*b);
        hash.Value(b->rootPort->number);
        hash.Add(*b->sentinelPort);
        for (RstPort* p : b->Ports()) {
            hash.Add(*p);
            AddRecords(hash, b->SentRecords(*p));
            AddRecords(hash, b->ReceivedRecords(*p));
        }
    }
    return hash.Result();
}

// One line per recorded step: its clock and the hash of its values.
std::string CompactStepHashes(const SimScenario& scenario) {
    std::string text;
    char line[32];
    for (int32_t n = 1; n <= scenario.GetSnapshotCount(); ++n) {
        SimWorld* step = scenario.GetStep(n);
        std::snprintf(line, sizeof line, "%d %08x\n", step->Clock(), StepHash(step));
        text += line;
    }
    return text;
}

struct ShapeCase {
    const char* name;
    NetShape shape;
    int bridges;
    bool staggered;
    int32_t limitMs;  // the calculation's backstop
};

std::string ShapeCaseName(const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; }

class GoldenShapes : public testing::TestWithParam<ShapeCase> {};

// Rings, grids and meshes calculated as a scenario does, all bridges powered at once or
// staggered; the grid of 100 never becomes stable and runs to the backstop.
TEST_P(GoldenShapes, StepHashes) {
    const ShapeCase& c = GetParam();
    const int64_t tripsBefore = RstMachineCounters.guardTrips;
    DefaultPathCost cost(kDemoDefaultPathCost);
    std::mt19937 rng(0);
    ScenarioNet run;
    BuildShape(run.net, c.shape, c.bridges, rng);
    PowerUpPlan plan;
    if (c.staggered) plan.Draw(run.net, rng);
    run.Build();
    run.Calculate(kStableMs, c.limitMs, kDemoCheckpointEvery, [&] { plan.BeforeTick(run.net); });
    ExpectGolden(std::string("shape-") + c.name + ".txt", CompactStepHashes(run.scenario));
    EXPECT_EQ(RstMachineCounters.guardTrips, tripsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, GoldenShapes,
    testing::Values(ShapeCase{"ring10", NetShape::Ring, 10, false, kLimitMs},
                    ShapeCase{"ring10_staggered", NetShape::Ring, 10, true, kLimitMs},
                    ShapeCase{"grid9", NetShape::Grid, 9, false, kLimitMs},
                    ShapeCase{"grid9_staggered", NetShape::Grid, 9, true, kLimitMs},
                    ShapeCase{"mesh10", NetShape::Mesh, 10, false, kLimitMs},
                    ShapeCase{"mesh10_staggered", NetShape::Mesh, 10, true, kLimitMs},
                    ShapeCase{"mesh100", NetShape::Mesh, 100, false, kLimitMs},
                    ShapeCase{"mesh100_staggered", NetShape::Mesh, 100, true, kLimitMs},
                    ShapeCase{"mesh500", NetShape::Mesh, 500, false, kLimitMs},
                    ShapeCase{"mesh500_staggered", NetShape::Mesh, 500, true, kMesh500LimitMs},
                    ShapeCase{"grid100", NetShape::Grid, 100, false, kLimitMs},
                    ShapeCase{"grid100_staggered", NetShape::Grid, 100, true, kLimitMs}),
    ShapeCaseName);

}  // namespace
