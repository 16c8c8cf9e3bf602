#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/rst_print.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"
#include "net_harness.h"
#include "scenario_harness.h"
#include "world_dump.h"

namespace {

// --- scenarios of idle worlds with steps at chosen times ---

struct Times {
    std::vector<int32_t> steps;
    std::set<int32_t> checkpoints;
    std::set<int32_t> roleChanges;
};

// As a build does, the first step is taken on the world read, which then becomes the world as
// built and the first checkpoint (t.checkpoints holds the first step's clock).
std::unique_ptr<SimScenario> MakeScenario(const Times& t) {
    auto s = std::make_unique<SimScenario>(nullptr, "lookups");
    for (int32_t clock : t.steps) {
        SimWorld* live = s->GetLiveWorld();
        live->timers->clock = clock;
        live->roleChanged = t.roleChanges.count(clock) ? 1 : 0;
        s->TakeSnapshot();
        if (s->GetBuiltWorld() == nullptr)
            s->AdoptBuiltWorld();
        else if (t.checkpoints.count(clock))
            s->AddCheckpoint();
    }
    s->SetDisplayPosition(s->GetFirstStep());
    s->SetShownPosition(s->GetFirstStep());
    return s;
}

int32_t ClockOf(const SimWorld* w) { return w ? w->Clock() : -999; }

// A world's dump without its links in the step or checkpoint ring it stands in.
std::string WithoutRingLinks(SimWorld& world) {
    std::string dump = WorldDump::Of(world);
    const size_t from = dump.find(" next=");
    const size_t to = dump.find(" timers.owner=");
    if (from != std::string::npos && to != std::string::npos && from < to)
        dump.erase(from, to - from);
    return dump;
}

// Both rings walked in both directions agree with the indexed look-ups.
void ExpectRingsConsistent(const SimScenario& s) {
    const SimWorld* live = s.GetLiveWorld();
    int32_t n = 0;
    for (const SimWorld* w = live->next; w != live; w = w->next) {
        ++n;
        ASSERT_LE(n, s.GetSnapshotCount());
        EXPECT_EQ(w, s.GetStep(n));
        EXPECT_EQ(w->next->prev, w);
    }
    EXPECT_EQ(n, s.GetSnapshotCount());
    EXPECT_EQ(live->prev, s.GetSnapshotCount() ? s.GetNewestStep() : live);
    // The checkpoint ring starts at the world as built, the first checkpoint.
    const SimWorld* built = s.GetBuiltWorld();
    n = 0;
    const SimWorld* w = built;
    do {
        ++n;
        ASSERT_LE(n, s.GetCheckpointCount());
        EXPECT_EQ(w, s.GetCheckpoint(n));
        EXPECT_EQ(w->next->prev, w);
        w = w->next;
    } while (w != built);
    EXPECT_EQ(n, s.GetCheckpointCount());
}

TEST(ScenarioLookups, TableOfCases) {
    const Times a{{0, 10, 20}, {0}, {}};
    const Times b{{0, 3}, {0}, {}};
    const Times c{{0, 10, 500, 900}, {0, 500}, {10, 500}};
    enum Kind { Nearest, At, Checkpoint };
    struct Case {
        const Times* times;
        Kind kind;
        int32_t time;
        int32_t expected;
    } cases[] = {
        {&a, Nearest, 5, 0},
        {&a, Nearest, -1, 0},
        {&a, Nearest, -100000, 0},
        {&a, Nearest, 0, 0},
        {&a, Nearest, 6, 10},
        {&a, Nearest, 10, 10},
        {&a, Nearest, 15, 10},
        {&a, Nearest, 16, 20},
        {&a, Nearest, 25, 20},
        {&a, Nearest, 1 << 30, 20},
        {&b, Nearest, 1, 0},
        {&b, Nearest, 2, 3},
        {&a, At, 19, 10},
        {&a, At, 20, 20},
        {&a, At, 9, 0},
        {&a, At, -5, 0},
        {&a, At, 99, 20},
        {&a, At, 0, 0},
        {&c, Checkpoint, 499, 0},
        {&c, Checkpoint, 500, 500},
        {&c, Checkpoint, 900, 500},
        {&c, Checkpoint, 0, 0},
        {&c, Checkpoint, 501, 500},
        // before the first checkpoint: the first one (the world as built)
        {&c, Checkpoint, -1, 0},
    };
    for (const Case& k : cases) {
        auto s = MakeScenario(*k.times);
        const SimWorld* found = k.kind == Nearest ? s->FindNearestSnapshot(k.time)
                                : k.kind == At    ? s->FindSnapshotAt(k.time)
                                                  : s->FindCheckpointAt(k.time);
        EXPECT_EQ(ClockOf(found), k.expected) << "kind " << k.kind << " time " << k.time;
        EXPECT_NE(found, s->GetLiveWorld());
        // Only the first checkpoint is the world as built; no step is.
        EXPECT_EQ(found == s->GetBuiltWorld(), k.kind == Checkpoint && k.expected == 0)
            << "kind " << k.kind << " time " << k.time;
    }
}

TEST(ScenarioLookups, SelectStepAndLastRoleChange) {
    auto s = MakeScenario({{0, 10, 20, 30, 40}, {0}, {}});
    struct Case {
        int32_t n, written, clock;
    } cases[] = {{0, 1, 0}, {-3, 1, 0}, {1, 1, 0}, {3, 3, 20}, {5, 5, 40}, {9, 5, 40}};
    for (const Case& k : cases) {
        int32_t n = k.n;
        s->SelectStep(n);
        EXPECT_EQ(n, k.written) << k.n;
        EXPECT_EQ(ClockOf(s->GetDisplayPosition()), k.clock) << k.n;
    }
    EXPECT_EQ(s->FindLastRoleChange(), s->GetFirstStep());  // none set: the first step
    auto c = MakeScenario({{0, 10, 500, 900}, {0, 500}, {10, 500}});
    EXPECT_EQ(ClockOf(c->FindLastRoleChange()), 500);
    EXPECT_EQ(c->GetStepIndex(c->FindLastRoleChange()), 3);
    EXPECT_EQ(c->GetStepIndex(c->GetLiveWorld()), 0);
}

TEST(ScenarioLookups, EmptyScenarioFindsNothing) {
    SimScenario s(nullptr, nullptr);
    EXPECT_EQ(s.GetTitle(), "");
    EXPECT_EQ(s.GetSnapshotCount(), 0);
    EXPECT_EQ(s.FindNearestSnapshot(5), nullptr);
    EXPECT_EQ(s.FindSnapshotAt(5), nullptr);
    EXPECT_EQ(s.FindCheckpointAt(5), nullptr);
    EXPECT_EQ(s.FindLastRoleChange(), nullptr);
    int32_t n = 4;
    s.SelectStep(n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.GetDisplayPosition(), nullptr);
    s.TruncateAfter(0);
    s.AddCheckpoint();  // no world as built yet: nothing to add to
    EXPECT_EQ(s.GetCheckpointCount(), 0);
    s.BuildDisplayLines(-1, nullptr, nullptr);
    EXPECT_EQ(s.GetDisplayLines().GetSize(), 0);
}

TEST(ScenarioTruncate, CasesAndRingsStayConsistent) {
    const Times t{{0, 10, 20, 30, 40}, {0, 20, 40}, {}};
    struct Case {
        int32_t time;
        int32_t steps;
        int32_t checkpoints;
        bool changed;
    } cases[] = {
        {40, 5, 3, false}, {1000, 5, 3, false}, {39, 4, 2, true}, {25, 3, 2, true},
        {20, 3, 2, true},  {0, 1, 1, true},     {-5, 1, 1, true},
    };
    for (const Case& k : cases) {
        auto s = MakeScenario(t);
        SimWorld* last = s->GetNewestStep();
        s->SetShownPosition(last);
        s->SetDisplayPosition(s->GetStep(2));
        s->TruncateAfter(k.time);
        EXPECT_EQ(s->GetSnapshotCount(), k.steps) << k.time;
        EXPECT_EQ(s->GetCheckpointCount(), k.checkpoints) << k.time;
        ExpectRingsConsistent(*s);
        if (k.changed) {
            EXPECT_EQ(s->GetDisplayPosition(), s->GetNewestStep()) << k.time;
            EXPECT_EQ(s->GetShownPosition(), s->GetFirstStep()) << k.time;
        } else {
            EXPECT_EQ(s->GetDisplayPosition(), s->GetStep(2)) << k.time;
            EXPECT_EQ(s->GetShownPosition(), last) << k.time;
        }
        EXPECT_EQ(ClockOf(s->GetFirstStep()), 0);
    }
}

TEST(ScenarioTruncate, ShownPositionThatStaysIsKept) {
    auto s = MakeScenario({{0, 10, 20, 30}, {0}, {}});
    s->SetShownPosition(s->GetStep(2));
    s->TruncateAfter(15);
    EXPECT_EQ(s->GetShownPosition(), s->GetStep(2));
    EXPECT_EQ(s->GetDisplayPosition(), s->GetStep(2));
}

TEST(ScenarioSteps, SnapshotsNumberStepsAndMoveTheFlags) {
    auto s = MakeScenario({{0}, {0}, {}});
    SimWorld* live = s->GetLiveWorld();
    live->timers->clock = 7;
    live->activity = 1;
    live->roleChanged = 1;
    SimWorld* step = s->TakeSnapshot();
    EXPECT_EQ(step->stepCounter, 2);
    EXPECT_EQ(live->stepCounter, 2);
    EXPECT_EQ(step->Clock(), 7);
    EXPECT_EQ(step->activity, 1);
    EXPECT_EQ(step->roleChanged, 1);
    EXPECT_EQ(live->activity, 0);
    EXPECT_EQ(live->roleChanged, 0);
    EXPECT_EQ(step->owner, s.get());
    EXPECT_EQ(s->GetNewestStep(), step);
    EXPECT_EQ(s->GetSnapshotCount(), 2);
    ExpectRingsConsistent(*s);
}

TEST(ScenarioSteps, AdoptBuiltWorldKeepsTheWorldReadAsTheFirstCheckpointAndGoesOnWithACopy) {
    ScenarioNet sn("adopt");
    RstBridge* a = sn.net.AddBridge(0x111);
    sn.net.Link(a, sn.net.AddBridge(0x222));
    SimWorld* read = sn.scenario.GetLiveWorld();
    SimWorld* first = sn.scenario.TakeSnapshot();
    sn.scenario.AdoptBuiltWorld();
    SimWorld* live = sn.scenario.GetLiveWorld();
    EXPECT_EQ(sn.scenario.GetBuiltWorld(), read);
    ASSERT_EQ(sn.scenario.GetCheckpointCount(), 1);
    EXPECT_EQ(sn.scenario.GetCheckpoint(1), read);
    EXPECT_NE(live, read);
    EXPECT_EQ(live->owner, &sn.scenario);
    EXPECT_EQ(read->trace, nullptr);
    EXPECT_EQ(WithoutRingLinks(*live), WithoutRingLinks(*read));
    EXPECT_EQ(read->next, read);  // alone: the checkpoint ring holds only the world as built
    EXPECT_EQ(live->next, first);  // the copy heads the step ring in the world read's place
    EXPECT_EQ(first->next, live);
    ExpectRingsConsistent(sn.scenario);
    sn.scenario.AdoptBuiltWorld();  // a second call changes nothing
    EXPECT_EQ(sn.scenario.GetBuiltWorld(), read);
    EXPECT_EQ(sn.scenario.GetLiveWorld(), live);
    sn.net.world = live;
}

TEST(ScenarioSteps, ReplaceLiveWorldPutsACopyInItsPlace) {
    auto s = MakeScenario({{0, 10, 20}, {0, 10}, {}});
    SimWorld* checkpoint = s->GetCheckpoint(2);
    SimWorld* old = s->GetLiveWorld();
    s->SetDisplayPosition(old);
    s->ReplaceLiveWorld(checkpoint);
    SimWorld* live = s->GetLiveWorld();
    EXPECT_NE(live, old);
    EXPECT_NE(live, checkpoint);
    EXPECT_EQ(live->Clock(), 10);
    EXPECT_EQ(live->stepCounter, 2);
    EXPECT_EQ(live->owner, s.get());
    EXPECT_EQ(s->GetDisplayPosition(), live);
    EXPECT_EQ(s->GetCheckpointCount(), 2);
    ExpectRingsConsistent(*s);
    s->ReplaceLiveWorld(nullptr);  // nothing to copy: the live world stays
    EXPECT_EQ(s->GetLiveWorld(), live);
}

TEST(ScenarioSegments, FindSimSegNewestFirstAndExact) {
    SimScenario s(nullptr, "segs");
    auto make = [&](const char* name) {
        SimSeg* seg = new SimSeg();
        seg->name = name;
        seg->owner = &s;
        s.AddSimSeg(seg);
        return seg;
    };
    SimSeg* first = make("Seg.1");
    SimSeg* other = make("Seg.2");
    SimSeg* second = make("Seg.1");
    SimSeg* umlaut = make("Seg.\xe4");
    struct Case {
        const char* name;
        SimSeg* expected;
    } cases[] = {
        {"Seg.1", second},   {"Seg.2", other}, {"seg.1", nullptr},   {"Seg.", nullptr},
        {"Seg.10", nullptr}, {"", nullptr},    {"Seg.\xe4", umlaut}, {"Seg.\xc4", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(s.FindSimSeg(k.name), k.expected) << k.name;
    EXPECT_NE(first, second);
    EXPECT_EQ(s.GetSegHead()->next, umlaut);
}

TEST(ScenarioText, TitleIsCutAt83Characters) {
    const std::string longTitle(200, 'x');
    struct Case {
        std::string title;
        size_t length;
    } cases[] = {{"", 0},
                 {"results", 7},
                 {std::string(83, 't'), 83},
                 {std::string(84, 't'), 83},
                 {longTitle, 83}};
    for (const Case& k : cases) {
        SimScenario s(nullptr, k.title.c_str());
        EXPECT_EQ(s.GetTitle().size(), k.length);
        EXPECT_EQ(s.GetTitle(), k.title.substr(0, k.length));
    }
}

TEST(ScenarioText, ResultsHeader) {
    std::ostringstream os;
    SimScenario s(&os, "My run");
    s.WriteResultsHeader();
    EXPECT_EQ(os.str(), "\n" + std::string(66, '*') + "\n*\nMy run\n\n");
    SimScenario quiet(nullptr, "no stream");
    quiet.WriteResultsHeader();  // no stream: nothing happens
}

// --- lines built from networks ---

class ScenarioLines : public ::testing::Test {
  protected:
    // Bridge 0x111 with four ports, 0x222 with one, 0x333 with none.
    void SetUp() override {
        b1 = sn.net.AddBridge(0x111);
        b2 = sn.net.AddBridge(0x222);
        sn.net.AddBridge(0x333);
        SimLan* lan = sn.net.AddLan();
        sn.net.AddPort(b1, lan);
        sn.net.AddPort(b2, lan);
        for (int i = 0; i < 3; ++i) sn.net.AddPort(b1, sn.net.AddLan());
        sn.Build();
        b1 = sn.scenario.GetLiveWorld()->FindBridge(0x111);
        b2 = sn.scenario.GetLiveWorld()->FindBridge(0x222);
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> v;
        for (const CDisplayLine& l : sn.scenario.GetDisplayLines()) v.push_back(l.text);
        return v;
    }

    ScenarioNet sn;
    RstBridge* b1 = nullptr;
    RstBridge* b2 = nullptr;
};

TEST_F(ScenarioLines, TableHeader) {
    std::ostringstream os;
    sn.scenario.SetOutput(&os);
    sn.scenario.WriteTableHeader();
    // 4 ports: 4 blanks, the address, 5 blanks and 2; 1 port: the address and 2 blanks.
    EXPECT_EQ(os.str(),
              "     Bridge Id       111       222  \n"
              "       Port Id    1  2  3  4    1  \n");
}

TEST_F(ScenarioLines, RoleStateCharacters) {
    RstPort* p[4];
    int i = 0;
    for (RstPort* port : b1->Ports()) p[i++] = port;
    struct Case {
        int32_t power;
        uint8_t enabled;
        int32_t selectedRole;
        uint8_t learning, forwarding;
        const char* chars;
    } cases[] = {
        {pow_OFF, 1, DesignatedPort, 1, 1, ",,"},
        {pow_Starting, 1, RootPort, 0, 0, ",,"},
        {pow_ON, 0, DesignatedPort, 0, 0, ".-"},
        {pow_ON, 0, DisabledPort, 0, 0, ".."},
        {pow_ON, 1, UnknownPort, 0, 0, "u-"},
        {pow_ON, 1, DisabledPort, 1, 1, "-."},
        {pow_ON, 1, RootPort, 0, 1, "Rf"},
        {pow_ON, 1, DesignatedPort, 1, 0, "Dl"},
        {pow_ON, 1, AlternatePort, 0, 0, "A-"},
        {pow_ON, 1, BackupPort, 1, 1, "Bf"},
        {pow_ON, 1, 6, 0, 0, "X-"},
        {pow_ON, 1, -1, 0, 0, "X-"},
    };
    for (const Case& k : cases) {
        b1->power = k.power;
        p[0]->portEnabled = k.enabled;
        p[0]->selectedRole = k.selectedRole;
        p[0]->learning = k.learning;
        p[0]->forwarding = k.forwarding;
        const std::string chars{GetRoleChar(*b1, *p[0]), GetStateChar(*b1, *p[0])};
        EXPECT_EQ(chars, k.chars) << k.power << ' ' << int(k.enabled) << ' ' << k.selectedRole;
    }
    b1->power = pow_ON;
    p[0]->selectedRole = RootPort;
    p[0]->portEnabled = 1;
    p[0]->forwarding = 1;
    for (int j = 1; j < 4; ++j) {
        p[j]->portEnabled = 1;
        p[j]->selectedRole = DesignatedPort;
        p[j]->learning = j == 2;
        p[j]->forwarding = 0;
    }
    p[3]->portEnabled = 0;
    b2->power = pow_OFF;
    std::ostringstream os;
    sn.scenario.SetOutput(&os);
    sn.scenario.WriteRoleStateLine(sn.scenario.GetLiveWorld());
    EXPECT_EQ(os.str(), "  Rf D- Dl .-   ,,   \n");
}

TEST_F(ScenarioLines, StepLinesInOrderWithCallerLinesAndSeparator) {
    SimWorld* live = sn.scenario.GetLiveWorld();
    RstPort* p111 = PortNumbered(b1, 1);
    RstPort* p222 = PortNumbered(b2, 1);
    auto record = [](PduList& list, int32_t lan, uint8_t type) {
        Pdu* r = Pdu::Alloc();
        r->lanId = lan;
        r->protocolVersion = 0;
        r->bpduType = type;
        list.Append(r);
    };
    b1->changedSinceStep = b2->changedSinceStep = 1;  // as sending and receiving mark them
    record(p222->live->txRecord, 1, Pdu::kTypeTcn);
    record(p222->live->txRecord, 0, Pdu::kTypeTcn);
    record(p111->live->rxRecord, 1, Pdu::kTypeTcn);
    live->timers->clock = 1005;
    // The live world's lines, read from its ports before the step takes their records, are
    // the step's.
    std::ostringstream liveLines;
    sn.scenario.SetOutput(&liveLines);
    sn.scenario.WriteBpduLines(live);
    EXPECT_EQ(sn.scenario.CountStepLines(live), 4);
    SimWorld* step = sn.scenario.TakeSnapshot();
    EXPECT_EQ(sn.scenario.CountStepLines(step), 4);
    EXPECT_EQ(p222->live->txRecord.Count(), 0);  // the step took them over
    std::ostringstream stepLines;
    sn.scenario.SetOutput(&stepLines);
    sn.scenario.WriteBpduLines(step);
    EXPECT_EQ(liveLines.str(), stepLines.str());
    EXPECT_EQ(stepLines.str(), "111.01< 1  0tcn" + std::string(41, ' ') +
                                   ".\n222.01> 1  0tcn" + std::string(41, ' ') +
                                   ".\n222.01> -  0tcn" + std::string(41, ' ') + ".\n");
    ASSERT_EQ(step->stepCounter, 2);
    sn.scenario.SetDisplayPosition(step);

    struct Caller {
        std::vector<int32_t> clocks;
        static void Write(void* user, int32_t clock, std::ostream& os) {
            static_cast<Caller*>(user)->clocks.push_back(clock);
            if (clock == 1005) os << "change one\nchange two\n";
        }
    } caller;
    std::ostringstream out;
    sn.scenario.SetOutput(&out);
    sn.scenario.BuildDisplayLines(-1, &Caller::Write, &caller);
    EXPECT_EQ(sn.scenario.GetOutput(), &out);  // restored after the build
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(caller.clocks, (std::vector<int32_t>{0, 1005}));

    const std::string tcn = "0tcn" + std::string(41, ' ') + ".";
    const std::vector<std::string> expected = {
        // step 1: no BPDUs: the role/state line and a separator. Port 1 of each bridge
        // is enabled (its LAN has two powered ports), the others are not; all Disabled.
        "  -. .. .. ..   -.   ",
        " ",
        // step 2: received first, then sent, role/state, the caller's lines, separator
        "111.01< 1  " + tcn,
        "222.01> 1  " + tcn,
        "222.01> -  " + tcn,
        "  -. .. .. ..   -.   ",
        "change one",
        "change two",
        " ",
    };
    EXPECT_EQ(Texts(), expected);
    const CDisplayLineArray& lines = sn.scenario.GetDisplayLines();
    const int32_t kinds[] = {2, 1, 3, 3, 3, 2, 4, 4, 1};
    const uint8_t firsts[] = {1, 0, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(lines.GetSize(), 9);
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(lines[i].kind, kinds[i]) << i;
        EXPECT_EQ(lines[i].firstOfStep, firsts[i]) << i;
        EXPECT_EQ(lines[i].step, i < 2 ? 1 : 2) << i;
        EXPECT_EQ(lines[i].clock, i < 2 ? 0 : 1005) << i;
    }
    EXPECT_EQ(sn.scenario.GetDisplayLines().GetGrowStep(), 102400);

    // All lines with the header, the second step marked.
    sn.scenario.GetDisplayLines().MarkStep(2);
    sn.scenario.WriteAllLines();
    const std::string body = out.str();
    const std::string expectedText =
        "     Bridge Id       111       222  \n"
        "       Port Id    1  2  3  4    1  \n"
        "\n"
        "    0.000    1    -. .. .. ..   -.   \n"
        "                 \n"
        "#   1.005    2  111.01< 1  " +
        tcn +
        "\n"
        "#               222.01> 1  " +
        tcn +
        "\n"
        "#               222.01> -  " +
        tcn +
        "\n"
        "#                 -. .. .. ..   -.   \n"
        "#               change one\n"
        "#               change two\n"
        "#                \n"
        "\n";
    EXPECT_EQ(body, expectedText);
}

TEST_F(ScenarioLines, LongCallerLinesStayWhole) {
    const std::string longLine(100000, 'z');
    struct Writer {
        const std::string* line;
        static void Write(void* user, int32_t, std::ostream& os) {
            os << *static_cast<Writer*>(user)->line << "\nno newline at the end";
        }
    } writer{&longLine};
    sn.scenario.BuildDisplayLines(-1, &Writer::Write, &writer);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], longLine);
    EXPECT_EQ(texts[2], "no newline at the end");
}

TEST_F(ScenarioLines, OutputStreamIsRestoredWhenTheCallerThrows) {
    std::ostringstream results;
    sn.scenario.SetOutput(&results);
    auto fail = [](void*, int32_t, std::ostream&) { throw std::runtime_error("caller"); };
    EXPECT_THROW(sn.scenario.BuildDisplayLines(-1, fail, nullptr), std::runtime_error);
    EXPECT_EQ(sn.scenario.GetOutput(), &results);
    EXPECT_EQ(results.str(), "");
}

TEST_F(ScenarioLines, WindowFillsBackwardsFirstThenForwards) {
    // Steps 2..9 with 0, 1, 2, ... received records each (lines: 1, 2, 3, ...).
    SimWorld* live = sn.scenario.GetLiveWorld();
    RstPort* p = PortNumbered(b1, 2);
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t r = 0; r < k; ++r) {
            Pdu* rec = Pdu::Alloc();
            rec->bpduType = Pdu::kTypeTcn;
            p->live->rxRecord.Append(rec);
        }
        b1->changedSinceStep = 1;  // as receiving marks it
        live->timers->clock = 10 * (k + 1);
        sn.scenario.TakeSnapshot();
    }
    ASSERT_EQ(sn.scenario.GetSnapshotCount(), 9);
    auto stepsBuilt = [&](int32_t display, int32_t n) {
        int32_t shown = display;
        sn.scenario.SelectStep(shown);
        sn.scenario.BuildDisplayLines(n, nullptr, nullptr);
        std::vector<int32_t> steps;
        for (const CDisplayLine& l : sn.scenario.GetDisplayLines())
            if (steps.empty() || steps.back() != l.step) steps.push_back(l.step);
        return steps;
    };
    // Line counts per step (1 + records): step 1: 1, step k (k >= 2): k - 1.
    EXPECT_EQ(stepsBuilt(1, 10), (std::vector<int32_t>{1, 2, 3, 4, 5}));  // 1+1+2+3+4 = 11
    EXPECT_EQ(stepsBuilt(1, 1), (std::vector<int32_t>{1}));
    EXPECT_EQ(stepsBuilt(5, 7), (std::vector<int32_t>{4, 5}));               // 4+3 = 7
    EXPECT_EQ(stepsBuilt(5, 8), (std::vector<int32_t>{3, 4, 5}));            // 4+3+2 = 9
    EXPECT_EQ(stepsBuilt(5, 11), (std::vector<int32_t>{1, 2, 3, 4, 5}));     // 4+3+2+1+1
    EXPECT_EQ(stepsBuilt(5, 12), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));  // then +5
    EXPECT_EQ(stepsBuilt(9, 3), (std::vector<int32_t>{9}));
    EXPECT_EQ(stepsBuilt(9, 1000), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sn.scenario.GetDisplayLines().GetGrowStep(), 1024);
    // A display position that is no step (the live world) builds around the newest step.
    sn.scenario.SetDisplayPosition(live);
    sn.scenario.BuildDisplayLines(1, nullptr, nullptr);
    EXPECT_EQ(sn.scenario.GetDisplayLines()[0].step, 9);
}

TEST(ScenarioTrace, OutputStreamGetsTraceLinesOfSentAndDeliveredBpdus) {
    std::ostringstream os;
    ScenarioNet sn("trace", &os);
    RstBridge* a = sn.net.AddBridge(0x111);
    RstBridge* b = sn.net.AddBridge(0x222);
    RstBridge* c = sn.net.AddBridge(0x333);
    sn.net.Link(a, b);
    sn.net.Link(b, c);
    sn.Build();
    sn.Calculate(100000, 4500);

    // Trace lines by clock: three blanks, "%3d.%03d", two blanks, a listing line.
    std::map<int32_t, std::string> traced;
    std::istringstream lines(os.str());
    std::string line;
    int32_t count = 0;
    while (std::getline(lines, line)) {
        ASSERT_GE(line.size(), 12u) << line;
        const int32_t clock = std::stoi(line.substr(3, 3)) * 1000 + std::stoi(line.substr(7, 3));
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "   %3d.%03d  ", clock / 1000, clock % 1000);
        EXPECT_EQ(line.substr(0, 12), prefix) << line;
        traced[clock] += line.substr(12) + "\n";
        ++count;
    }
    ASSERT_GT(count, 10);
    ASSERT_GT(traced.rbegin()->first, 1000);  // the form holds past the first second

    // Every traced tick has its step, whose listing lines are what the trace wrote in that
    // tick: received lines as listed; sent lines with " -" for the LAN, which the LAN
    // writes into the record only after the trace line.
    std::ostringstream listing;
    sn.scenario.SetOutput(&listing);
    for (int32_t i = 1; i <= sn.scenario.GetSnapshotCount(); ++i) {
        SimWorld* step = sn.scenario.GetStep(i);
        listing.str("");
        sn.scenario.WriteBpduLines(step);
        std::string expected;
        std::istringstream stepLines(listing.str());
        while (std::getline(stepLines, line)) {
            if (line[6] == '>') line.replace(7, 2, " -");
            expected += line + "\n";
        }
        EXPECT_EQ(traced[step->Clock()], expected) << "step " << i << " at " << step->Clock();
        traced.erase(step->Clock());
    }
    EXPECT_TRUE(traced.empty());
}

}  // namespace

namespace {

// --- restart from checkpoints ---

// Six bridges in a ring with a shared hub across three of them, one bridge speaking the
// older protocol, a few path costs changed so that the tree is not the obvious one.
void BuildRestartNetwork(ScenarioNet& sn, bool startingOff = false) {
    NetHarness& net = sn.net;
    RstBridge* b[6];
    for (int i = 0; i < 6; ++i) b[i] = net.AddBridge(0x111 * (i + 1), i == 4 ? 0 : 2);
    NetPortOptions costly;
    costly.pathCost = 35;
    for (int i = 0; i < 6; ++i) net.Link(b[i], b[(i + 1) % 6], i == 2 ? costly : NetPortOptions{});
    SimLan* hub = net.AddLan(true);
    net.AddPort(b[1], hub);
    net.AddPort(b[3], hub);
    net.AddPort(b[5], hub);
    if (startingOff) net.MarkAllStarting();  // powered up by the change list
    sn.Build();
}

constexpr int32_t kStableMs = 16000;  // longer than the forward delay
constexpr int32_t kLimitMs = 120000;
constexpr int32_t kInterval = 20;

// Every step, checkpoint and the live world of a run as text, and its whole-run lines.
struct RunText {
    std::vector<std::string> steps;
    std::vector<std::string> checkpoints;
    std::string live;
    std::string lines;
};

RunText TextOf(SimScenario& s) {
    RunText t;
    for (int32_t i = 1; i <= s.GetSnapshotCount(); ++i)
        t.steps.push_back(WorldDump::Of(*s.GetStep(i)));
    // The network each checkpoint holds, whether complete or kept as one to replay.
    for (int32_t i = 1; i <= s.GetCheckpointCount(); ++i) {
        std::unique_ptr<SimWorld> copy(s.CopyOfCheckpoint(*s.GetCheckpoint(i)));
        t.checkpoints.push_back(WorldDump::Of(*copy));
    }
    t.live = WorldDump::Of(*s.GetLiveWorld());
    t.lines = AllLines(s);
    return t;
}

void ExpectSameRun(const RunText& a, SimScenario& b, const std::string& what) {
    const RunText t = TextOf(b);
    ASSERT_EQ(t.steps.size(), a.steps.size()) << what;
    for (size_t i = 0; i < a.steps.size(); ++i)
        ASSERT_EQ(t.steps[i], a.steps[i]) << what << ", step " << i + 1;
    ASSERT_EQ(t.checkpoints.size(), a.checkpoints.size()) << what;
    for (size_t i = 0; i < a.checkpoints.size(); ++i)
        ASSERT_EQ(t.checkpoints[i], a.checkpoints[i]) << what << ", checkpoint " << i + 1;
    EXPECT_EQ(t.live, a.live) << what;
    EXPECT_EQ(t.lines, a.lines) << what;
}

TEST(ScenarioRestart, RestartFromEveryCheckpointGivesTheSameRun) {
    ScenarioNet a("restart");
    BuildRestartNetwork(a);
    a.Calculate(kStableMs, kLimitMs, kInterval);
    ASSERT_LT(a.scenario.GetLiveWorld()->Clock(), kLimitMs) << "run A never became stable";
    ASSERT_GT(a.scenario.GetCheckpointCount(), 4);
    const RunText runA = TextOf(a.scenario);
    EXPECT_TRUE(CheckSpanningTree(a.scenario.GetLiveWorld()).empty())
        << CheckSpanningTree(a.scenario.GetLiveWorld());

    ScenarioNet b("restart");
    BuildRestartNetwork(b);
    b.Calculate(kStableMs, a.scenario.GetStep(a.scenario.GetSnapshotCount() / 2)->Clock(),
                kInterval);
    std::vector<int32_t> restartTimes;
    for (int32_t i = 1; i <= b.scenario.GetCheckpointCount(); ++i)
        restartTimes.push_back(b.scenario.GetCheckpoint(i)->Clock());
    ASSERT_GT(restartTimes.size(), 2u);
    restartTimes.push_back(restartTimes.back() + 1);  // between checkpoints
    restartTimes.push_back(-1);                       // before the first checkpoint
    for (int32_t time : restartTimes) {
        b.RestartAt(time);
        EXPECT_EQ(b.scenario.GetDisplayPosition(), b.scenario.GetNewestStep());
        b.Calculate(kStableMs, kLimitMs, kInterval);
        ExpectSameRun(runA, b.scenario, "restart at " + std::to_string(time));
        ExpectRingsConsistent(b.scenario);
    }
}

// --- checkpoints replayed from an earlier one ---

// Powers the bridges up one by one, each at its own time, as the change-list lines of a
// start-up with a random seed do: the lines due re-read every bridge's power. They are
// reported as changing powers only, or (for a reference run whose every checkpoint is then a
// complete copy) as any other change.
class StaggeredPowerUp final : public ChangeSchedule {
  public:
    StaggeredPowerUp(SimScenario& scenario, std::vector<int32_t> upAt, bool powersOnly)
        : scenario_(scenario), upAt_(std::move(upAt)), powersOnly_(powersOnly) {
        times_ = upAt_;
        std::sort(times_.begin(), times_.end());
    }
    bool Start(int32_t clock) override {
        next_ = 0;
        return Advance(clock);
    }
    bool Advance(int32_t clock) override {
        while (next_ < times_.size() && times_[next_] < clock) ++next_;
        return next_ < times_.size() && times_[next_] == clock;
    }
    int32_t ApplyDue() override {
        SimWorld* live = scenario_.GetLiveWorld();
        std::vector<int32_t> powers;
        for (RstBridge* b : live->LiveBridges())
            powers.push_back(upAt_[powers.size()] <= live->Clock() ? pow_ON : b->power);
        live->SetBridgePowers(powers);
        return 0;
    }
    bool AppliedPowersOnly() const override { return powersOnly_; }

  private:
    SimScenario& scenario_;
    std::vector<int32_t> upAt_;  // by bridge, in ring order
    std::vector<int32_t> times_;
    size_t next_ = 0;
    bool powersOnly_;
};

// Two bridges up at the same time, the others apart by one tick to several dozen, so that
// checkpoints after the power changes follow each other closely and across cadence ones.
const std::vector<int32_t> kUpAt = {5, 12, 13, 13, 47, 120};

struct StaggeredRun {
    explicit StaggeredRun(bool powersOnly)
        : sn("staggered"), schedule(sn.scenario, kUpAt, powersOnly) {
        BuildRestartNetwork(sn, true);
    }
    void Calculate() {
        CalcLimits limits;
        limits.stabilityMs = kStableMs;
        limits.backstopMs = kLimitMs - 1;
        limits.checkpointEvery = kInterval;
        RunCalculation(sn.scenario, CalcMode_Stable, 0, limits, &schedule);
        sn.scenario.SetDisplayPosition(sn.scenario.GetNewestStep());
    }
    // The network a checkpoint holds, as a complete copy.
    std::string CheckpointText(int32_t n) {
        std::unique_ptr<SimWorld> copy(sn.scenario.CopyOfCheckpoint(*sn.scenario.GetCheckpoint(n)));
        return WorldDump::Of(*copy);
    }
    int32_t ReplayedCount() const {
        int32_t n = 0;
        for (int32_t i = 1; i <= sn.scenario.GetCheckpointCount(); ++i)
            n += sn.scenario.GetCheckpoint(i)->replay != nullptr ? 1 : 0;
        return n;
    }

    ScenarioNet sn;
    StaggeredPowerUp schedule;
};

TEST(ReplayedCheckpoints, HoldTheNetworkACompleteCopyHolds) {
    StaggeredRun replayed(true);
    replayed.Calculate();
    StaggeredRun complete(false);
    complete.Calculate();
    SimScenario& a = replayed.sn.scenario;
    SimScenario& b = complete.sn.scenario;
    // Five power-up times, each followed by a checkpoint, and cadence ones; the run is
    // shorter than the steps a checkpoint may replay. Only the first checkpoint is complete
    // when only powers changed; otherwise the five after the changes are complete too, and
    // the cadence ones replay the newest of them.
    ASSERT_LT(a.GetSnapshotCount(), SimScenario::kMaxReplaySteps);
    ASSERT_EQ(a.GetCheckpointCount(), b.GetCheckpointCount());
    EXPECT_EQ(replayed.ReplayedCount(), a.GetCheckpointCount() - 1);
    EXPECT_EQ(complete.ReplayedCount(), b.GetCheckpointCount() - 6);
    for (int32_t i = 1; i <= a.GetCheckpointCount(); ++i) {
        SimWorld* r = a.GetCheckpoint(i);
        SimWorld* c = b.GetCheckpoint(i);
        EXPECT_EQ(r->Clock(), c->Clock());
        EXPECT_EQ(r->stepCounter, c->stepCounter);
        EXPECT_EQ(replayed.CheckpointText(i), complete.CheckpointText(i)) << "checkpoint " << i;
        // The LANs the display reads from a checkpoint.
        std::vector<int32_t> rLans, cLans;
        for (SimLan* lan : r->Lans()) rLans.push_back(lan->id);
        for (SimLan* lan : c->Lans()) cLans.push_back(lan->id);
        EXPECT_EQ(rLans, cLans) << "checkpoint " << i;
    }
    // Steps and lines are those of the run with complete checkpoints.
    ASSERT_EQ(a.GetSnapshotCount(), b.GetSnapshotCount());
    for (int32_t i = 1; i <= a.GetSnapshotCount(); ++i)
        ASSERT_EQ(WorldDump::Of(*a.GetStep(i)), WorldDump::Of(*b.GetStep(i))) << "step " << i;
    EXPECT_EQ(AllLines(a), AllLines(b));
}

TEST(ReplayedCheckpoints, RestartingFromEveryCheckpointGivesTheSameRun) {
    StaggeredRun first(true);
    first.Calculate();
    std::vector<std::string> steps, checkpoints;
    SimScenario& a = first.sn.scenario;
    for (int32_t i = 1; i <= a.GetSnapshotCount(); ++i)
        steps.push_back(WorldDump::Of(*a.GetStep(i)));
    for (int32_t i = 1; i <= a.GetCheckpointCount(); ++i)
        checkpoints.push_back(first.CheckpointText(i));
    const std::string lines = AllLines(a);
    const std::string live = WorldDump::Of(*a.GetLiveWorld());

    StaggeredRun run(true);
    run.Calculate();
    SimScenario& s = run.sn.scenario;
    std::vector<int32_t> restartTimes;
    for (int32_t i = 1; i <= s.GetCheckpointCount(); ++i)
        restartTimes.push_back(s.GetCheckpoint(i)->Clock());
    restartTimes.push_back(30);  // between checkpoints after power changes
    // From the newest checkpoint back to the first, then forward again through the
    // checkpoints the recalculations made anew.
    std::vector<int32_t> order(restartTimes.rbegin(), restartTimes.rend());
    order.insert(order.end(), restartTimes.begin(), restartTimes.end());
    for (int32_t time : order) {
        SCOPED_TRACE("restart at " + std::to_string(time));
        run.sn.RestartAt(time);
        run.Calculate();
        ASSERT_EQ(s.GetSnapshotCount(), static_cast<int32_t>(steps.size()));
        for (int32_t i = 1; i <= s.GetSnapshotCount(); ++i)
            ASSERT_EQ(WorldDump::Of(*s.GetStep(i)), steps[i - 1]) << "step " << i;
        ASSERT_EQ(s.GetCheckpointCount(), static_cast<int32_t>(checkpoints.size()));
        for (int32_t i = 1; i <= s.GetCheckpointCount(); ++i)
            ASSERT_EQ(run.CheckpointText(i), checkpoints[i - 1]) << "checkpoint " << i;
        EXPECT_EQ(WorldDump::Of(*s.GetLiveWorld()), live);
        EXPECT_EQ(AllLines(s), lines);
    }
}

// A run without changes from outside, long enough for some cadence checkpoints to lie
// kMaxReplaySteps steps or more after the newest complete one: those are complete, the others
// replay it. Each holds the network the complete copy of the driver's loop holds at the same
// step, and restarting from any of them gives the same later steps.
TEST(ReplayedCheckpoints, CadenceOnesHoldTheNetworkACompleteCopyHoldsAndRestartTheSameRun) {
    // After the roles settle, a step about every third of a second (the bridges' hellos).
    constexpr int32_t kLongStableMs = 500000;
    ScenarioNet reference("complete");
    BuildRestartNetwork(reference);
    reference.Calculate(kLongStableMs, kLongStableMs * 2, kInterval, [] {});  // complete copies
    ScenarioNet sn("cadence");
    BuildRestartNetwork(sn);
    sn.Calculate(kLongStableMs, kLongStableMs * 2, kInterval);
    SimScenario& s = sn.scenario;
    SimScenario& r = reference.scenario;
    ASSERT_GT(s.GetSnapshotCount(), 2 * SimScenario::kMaxReplaySteps);
    ASSERT_EQ(s.GetCheckpointCount(), r.GetCheckpointCount());
    const RunText expected = TextOf(r);
    int32_t complete = 0;
    int32_t completeAt = 0;  // step counter of the newest complete checkpoint
    for (int32_t i = 1; i <= s.GetCheckpointCount(); ++i) {
        SCOPED_TRACE("checkpoint " + std::to_string(i));
        SimWorld* c = s.GetCheckpoint(i);
        ASSERT_EQ(c->stepCounter, r.GetCheckpoint(i)->stepCounter);
        const bool replays = i > 1 && c->stepCounter - completeAt < SimScenario::kMaxReplaySteps;
        EXPECT_EQ(c->replay != nullptr, replays);
        if (!replays) {
            ++complete;
            completeAt = c->stepCounter;
        }
    }
    EXPECT_GE(complete, 3);
    EXPECT_GT(s.GetCheckpointCount(), 2 * complete);
    ExpectSameRun(expected, s, "first run");
    // The newest, the second complete one, the replayed one after it and the one before it
    // (which replays the most steps), and the first one replayed.
    std::vector<int32_t> restarts = {s.GetCheckpointCount()};
    for (int32_t i = 2, seen = 1; i <= s.GetCheckpointCount() && seen < 2; ++i) {
        if (s.GetCheckpoint(i)->replay != nullptr) continue;
        restarts.insert(restarts.end(), {i - 1, i, i + 1, 2});
        ++seen;
    }
    for (int32_t i : restarts) {
        const int32_t time = s.GetCheckpoint(i)->Clock();
        sn.RestartAt(time);
        sn.Calculate(kLongStableMs, kLongStableMs * 2, kInterval);
        ExpectSameRun(expected, s, "restart at " + std::to_string(time));
    }
}

// The build copies the world read once: its first step taken, the world read is the first
// checkpoint as it stands, and the live world is its one complete copy.
TEST(ScenarioBuild, TheWorldAsBuiltIsTheFirstCheckpoint) {
    ScenarioNet sn("built");
    RstBridge* a = sn.net.AddBridge(0x111);
    sn.net.Link(a, sn.net.AddBridge(0x222));
    SimScenario& s = sn.scenario;
    SimWorld* read = s.GetLiveWorld();
    const int64_t worlds = SimWorld::Pool().InUse();
    sn.Build();
    EXPECT_EQ(SimWorld::Pool().InUse(), worlds + 2);  // the first step and the live world
    EXPECT_EQ(s.GetBuiltWorld(), read);
    ASSERT_EQ(s.GetCheckpointCount(), 1);
    EXPECT_EQ(s.GetCheckpoint(1), read);
    EXPECT_EQ(s.FindCheckpointAt(-1), read);
    EXPECT_EQ(read->Clock(), 0);
    EXPECT_EQ(read->stepCounter, s.GetFirstStep()->stepCounter);
    EXPECT_EQ(read->trace, nullptr);
    // The world as built stands with the first step's port links, and the live world goes
    // on from there.
    for (RstBridge* b : read->LiveBridges())
        for (RstPort* p : b->Ports()) EXPECT_EQ(p->portEnabled, 1) << b->number;
    EXPECT_EQ(WithoutRingLinks(*s.GetLiveWorld()), WithoutRingLinks(*read));
    ExpectRingsConsistent(s);
}

// A restart from the world as built goes on as the first run did, and the checkpoints it
// keeps as ones to replay replay from the world as built.
TEST(ScenarioBuild, ARestartFromTheWorldAsBuiltGivesTheSameRun) {
    ScenarioNet sn("built");
    BuildRestartNetwork(sn);
    sn.Calculate(kStableMs, kLimitMs, kInterval);
    SimScenario& s = sn.scenario;
    const RunText first = TextOf(s);
    SimWorld* built = s.GetBuiltWorld();
    sn.RestartAt(0);
    ASSERT_EQ(s.GetCheckpointCount(), 1);
    EXPECT_EQ(s.GetCheckpoint(1), built);
    sn.Calculate(kStableMs, kLimitMs, kInterval);
    ExpectSameRun(first, s, "restart from the world as built");
    ASSERT_GT(s.GetCheckpointCount(), 1);
    ASSERT_NE(s.GetCheckpoint(2)->replay, nullptr);
    EXPECT_EQ(s.GetCheckpoint(2)->replay->base, built);
    ExpectRingsConsistent(s);
}

// Objects of every class that a scenario's worlds are made of, still in use.
std::vector<int64_t> InUse() {
    ClassPool* pools[] = {&SimWorld::Pool(),    &SysTmrsrv::Pool(),
                          &SysTimer::Pool(),    &SimLan::Pool(),
                          &Node::Pool(),        &Pdu::Pool(),
                          &RstBridge::Pool(),   &RstPort::Pool(),
                          &RstPortLive::Pool(), &RstBridge::PortRecords::Pool()};
    std::vector<int64_t> v;
    for (ClassPool* p : pools) v.push_back(p->InUse());
    return v;
}

TEST(ScenarioRestart, EveryObjectIsGivenBackOnce) {
    const std::vector<int64_t> before = InUse();
    {
        ScenarioNet sn("free");
        BuildRestartNetwork(sn);
        sn.Calculate(kStableMs, 5000, kInterval);
        sn.RestartAt(sn.scenario.GetCheckpoint(2)->Clock());
        sn.Calculate(kStableMs, 8000, kInterval);
        sn.RestartAt(0);
        sn.Calculate(kStableMs, 3000, kInterval);
        sn.scenario.TruncateAfter(1000);
        sn.scenario.BuildDisplayLines(-1, nullptr, nullptr);
    }
    EXPECT_EQ(InUse(), before);
}

// Cutting the steps back leaves the live world where it was: a step recorded from it later
// holds the live values, not those of the step the cut went back to (which bridges that did
// not change in the last tick would otherwise be taken for).
TEST(ScenarioRestart, AStepAfterACutHoldsTheLiveValues) {
    ScenarioNet sn("cut");
    BuildRestartNetwork(sn);
    sn.Calculate(kStableMs, 3000, kInterval);
    SimWorld* live = sn.scenario.GetLiveWorld();
    sn.scenario.TruncateAfter(500);
    ASSERT_LT(sn.scenario.GetNewestStep()->Clock(), 1000);
    SimWorld* step = sn.scenario.TakeSnapshot();
    auto copies = step->Bridges();
    auto at = copies.begin();
    for (RstBridge* b : live->Bridges()) {
        ASSERT_TRUE(at != copies.end());
        EXPECT_EQ(WorldDump::FieldsOf(**at), WorldDump::FieldsOf(*b));
        auto ports = (*at)->Ports();
        auto portAt = ports.begin();
        for (RstPort* p : b->Ports()) {
            ASSERT_TRUE(portAt != ports.end());
            EXPECT_EQ(WorldDump::FieldsOf(**portAt), WorldDump::FieldsOf(*p)) << b->number;
            ++portAt;
        }
        ++at;
    }
}

TEST(ScenarioRestart, StepsHoldProtocolStateAndRecordsOnly) {
    ScenarioNet sn("steps");
    BuildRestartNetwork(sn);
    sn.Calculate(kStableMs, 2000, kInterval);
    int32_t records = 0;
    for (int32_t i = 1; i <= sn.scenario.GetSnapshotCount(); ++i) {
        SimWorld* step = sn.scenario.GetStep(i);
        EXPECT_EQ(step->timers->TimerCount(), 0);
        EXPECT_EQ(step->LanCount(), 0);
        EXPECT_EQ(step->BridgeCount(), 6);
        for (RstBridge* b : step->Bridges()) {
            EXPECT_EQ(b->tickTimer, nullptr);
            EXPECT_EQ(b->display, nullptr);
            for (RstPort* p : b->Ports()) {
                EXPECT_EQ(p->node, nullptr);
                EXPECT_EQ(p->live, nullptr);  // no queues, records or tasks
                EXPECT_EQ(p->display, nullptr);
                records += b->SentRecords(*p).Count() + b->ReceivedRecords(*p).Count();
            }
        }
    }
    EXPECT_GT(records, 0);
    // The live world starts every step with empty records.
    for (RstBridge* b : sn.scenario.GetLiveWorld()->Bridges())
        for (RstPort* p : b->Ports())
            EXPECT_EQ(p->live->txRecord.Count() + p->live->rxRecord.Count(), 0);
}

TEST(ScenarioRestart, EveryStepHoldsTheProtocolStateOfItsTick) {
    ScenarioNet sn("state");
    BuildRestartNetwork(sn);
    SimWorld* live = sn.scenario.GetLiveWorld();
    int32_t compared = 0;
    for (int32_t tick = 0; tick < 4000; ++tick) {
        live->Tick();
        if (!live->activity && !live->roleChanged) continue;
        SimWorld* step = sn.scenario.TakeSnapshot();
        ASSERT_EQ(step->Clock(), live->Clock());
        ASSERT_EQ(step->stepCounter, live->stepCounter);
        // A step's bridges are reached through Bridges() only (unchanged ones are shared
        // with the step before).
        auto copies = step->Bridges();
        auto at = copies.begin();
        for (RstBridge* b : live->Bridges()) {
            ASSERT_TRUE(at != copies.end());
            RstBridge* copy = *at;
            EXPECT_EQ(WorldDump::FieldsOf(*copy), WorldDump::FieldsOf(*b));
            EXPECT_EQ(copy->rootPort->number, b->rootPort->number);
            // The ports likewise, through Ports() (unchanged ones are shared too).
            auto same = [&](RstPort& portCopy, RstPort& port) {
                EXPECT_EQ(WorldDump::FieldsOf(portCopy), WorldDump::FieldsOf(port));
                EXPECT_EQ(WorldDump::FieldsOf(portCopy.rcvdBpduBuf),
                          WorldDump::FieldsOf(port.rcvdBpduBuf));
                ++compared;
            };
            same(*copy->sentinelPort, *b->sentinelPort);
            auto portCopies = copy->Ports();
            auto portAt = portCopies.begin();
            for (RstPort* port : b->Ports()) {
                ASSERT_TRUE(portAt != portCopies.end());
                same(**portAt, *port);
                ++portAt;
            }
            EXPECT_FALSE(portAt != portCopies.end());
            ++at;
        }
        EXPECT_FALSE(at != copies.end());
    }
    EXPECT_GT(compared, 100);
}

TEST(ScenarioRestart, RestartBeforeTheFirstCheckpointContinuesTheStepNumbers) {
    ScenarioNet sn("early");
    BuildRestartNetwork(sn);
    sn.Calculate(kStableMs, 3000, kInterval);
    sn.RestartAt(-20);
    EXPECT_EQ(sn.scenario.GetSnapshotCount(), 1);
    EXPECT_EQ(sn.scenario.GetLiveWorld()->stepCounter, 1);
    sn.Calculate(kStableMs, 100, kInterval);
    ASSERT_GE(sn.scenario.GetSnapshotCount(), 2);
    for (int32_t i = 1; i <= sn.scenario.GetSnapshotCount(); ++i)
        EXPECT_EQ(sn.scenario.GetStep(i)->stepCounter, i);
}

}  // namespace

// A step holds its own copy of every bridge that changed or sent or received a BPDU since
// the step before, and shares every other bridge with that step; the records stay with the
// step they belong to, and a step truncated away gives back only what it held alone.
TEST(ScenarioSteps, UnchangedBridgesAreSharedWithThePreviousStep) {
    ScenarioNet sn("shared");
    BuildRestartNetwork(sn);
    sn.Calculate(kStableMs, 6000, kInterval);
    const SimScenario& s = sn.scenario;
    ASSERT_GT(s.GetSnapshotCount(), 10);
    int32_t shared = 0, copied = 0;
    for (int32_t n = 2; n <= s.GetSnapshotCount(); ++n) {
        std::vector<RstBridge*> before, now;
        for (RstBridge* b : s.GetStep(n - 1)->Bridges()) before.push_back(b);
        for (RstBridge* b : s.GetStep(n)->Bridges()) now.push_back(b);
        ASSERT_EQ(before.size(), now.size());
        for (size_t i = 0; i < now.size(); ++i) {
            bool records = false;
            for (RstPort* p : now[i]->Ports())
                records = records || !now[i]->SentRecords(*p).Empty() ||
                          !now[i]->ReceivedRecords(*p).Empty();
            if (now[i] == before[i]) {
                ++shared;
                EXPECT_FALSE(records) << "step " << n;  // records belong to one step
                EXPECT_EQ(WorldDump::FieldsOf(*now[i]), WorldDump::FieldsOf(*before[i]));
            } else {
                ++copied;
            }
        }
    }
    EXPECT_GT(shared, 0);
    EXPECT_GT(copied, 0);
    // Cutting the run in half and calculating again gives every block back once.
    const int64_t bridgesBefore = RstBridge::Pool().InUse();
    sn.RestartAt(3000);
    EXPECT_LT(RstBridge::Pool().InUse(), bridgesBefore);
    sn.Calculate(kStableMs, 6000, kInterval);
}
