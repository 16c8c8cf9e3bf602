// Recalculating from an earlier time while playing, on the drawing side: the drawing is taken
// back to the checkpoint's step, the live world restarts from the checkpoint and the change-list
// lines after it are applied again. The drawings switch bridge powers by lines whose before
// states are drawn at random, so that many disagree with what the calculation has at their
// times, and move hub ends of segments, one of them mostly twice in an order their times reverse;
// they are calculated with and without a random seed (whose start-up powers the bridges up among
// the lines) and with checkpoints every 1, 3 and 50 steps. Recalculating from random times, one
// recalculation after another, must give every step, every checkpoint and the Activity List lines
// of the fresh calculation, and each step must look the same on the drawing reached forward or
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/calculation.h"
#include "drawing/change_list.h"
#include "drawing/step_display.h"
#include "drawn_page.h"
#include "engine/sim_scenario.h"
#include "engine/world_dump.h"

namespace {

using drawn::At;
using drawn::Network;
using drawn::Port;

std::string Uid(int32_t kind, int32_t n) {
    char text[48];
    std::snprintf(text, sizeof text, "{00000000-0000-4000-8000-0000000%02d%03d}", kind, n);
    return text;
}

// A drawing and the shapes whose look its lines change.
struct RandomDrawing {
    Network net;
    std::vector<std::string> bridges;
    std::vector<std::string> hubSegments;  // their EndX is on a hub
};

// Three to five bridges in a chain, some with a segment to one of two hubs, five to eight power
// lines, up to two moves of a segment's hub end (to the other hub, or off into free space), and
// mostly one more move of the first such end, earlier than its first.
RandomDrawing MakeDrawing(std::mt19937& rng) {
    RandomDrawing d;
    auto below = [&rng](int32_t n) {
        return static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
    };
    const int32_t n = 3 + below(3);
    for (int32_t i = 1; i <= n; ++i) {
        d.bridges.push_back(Network::BridgeName(i));
        d.net.Bridge(d.bridges.back()).UniqueId(d.bridges.back() + "/IBridge", Uid(1, i));
    }
    for (int32_t i = 1; i < n; ++i)
        d.net.Segment("Seg.P" + std::to_string(i), Port(d.bridges[i - 1], 1),
                      Port(d.bridges[i], 6));
    const std::string hubs[] = {"Hub.A", "Hub.B"};
    d.net.Hub(hubs[0]).Hub(hubs[1]).UniqueId(hubs[0], Uid(2, 0)).UniqueId(hubs[1], Uid(2, 1));
    int32_t nextPoint[] = {1, 1};
    std::vector<int32_t> hubOf;
    for (int32_t i = 1; i <= n; ++i) {
        if (below(3) == 0) continue;
        const int32_t h = below(2);
        d.hubSegments.push_back("Seg.H" + std::to_string(i));
        d.net.Segment(d.hubSegments.back(), Port(d.bridges[i - 1], 3), At(hubs[h], nextPoint[h]))
            .UniqueId(d.hubSegments.back(), Uid(3, i));
        hubOf.push_back(h * 100 + nextPoint[h]++);
    }
    // Most power lines switch the first three bridges, each several times and among the
    // others', while the start-up powers the bridges up (in the first two seconds).
    for (int32_t k = 5 + below(4); k > 0; --k) {
        const int32_t before = below(2) == 0 ? 1 : 3;
        const int32_t bridge = below(4) != 0 ? 1 + below(3) : 1 + below(n);
        d.net.ChangeRow("2 1 " + std::to_string(100 + below(4000)) + " " + Uid(1, bridge) + " " +
                        std::to_string(before) + " " + std::to_string(4 - before));
    }
    const std::string freeEnd = "2 9#in 1#in";
    auto rowOf = [&d](int32_t t, size_t s, const std::string& from, const std::string& to) {
        d.net.ChangeRow("1 1 " + std::to_string(t) + " " +
                        Uid(3, std::stoi(d.hubSegments[s].substr(5))) + " EndX " + from + " " + to);
    };
    int32_t firstMoveTime = 0;
    std::string firstMoveTo;
    for (size_t s = 0; s < d.hubSegments.size() && s < 2; ++s) {
        const int32_t h = hubOf[s] / 100, point = hubOf[s] % 100;
        const std::string to = below(2) == 0 ? freeEnd
                                             : "1 " + Uid(2, 1 - h) + " Connections.X" +
                                                   std::to_string(nextPoint[1 - h]++);
        const int32_t t = 100 + below(7000);
        rowOf(t, s, "1 " + Uid(2, h) + " Connections.X" + std::to_string(point), to);
        if (s == 0) {
            firstMoveTime = t;
            firstMoveTo = to;
        }
    }
    // A second move of the first segment's end, earlier than its first but from where that one
    // put it: the build starts the end there, and the later line's before state (the end as
    // drawn) is not where the earlier line put it.
    if (!d.hubSegments.empty() && below(4) != 0) {
        const int32_t h = hubOf[0] / 100;
        const std::string to = firstMoveTo != freeEnd ? freeEnd
                                                      : "1 " + Uid(2, 1 - h) + " Connections.X" +
                                                            std::to_string(nextPoint[1 - h]++);
        rowOf(50 + below(firstMoveTime - 50), 0, firstMoveTo, to);
    }
    d.net.Setting("StabilitySecs", "6").Setting("BackstopSecs", "40");
    return d;
}

// Every step, every checkpoint (replayed where it is kept as one to replay) and the Activity
// List lines of the whole run.
struct RunText {
    std::vector<std::string> steps;
    std::vector<std::string> checkpoints;
    std::string lines;
};

RunText RunOf(SimScenario& s) {
    RunText run;
    for (int32_t i = 1; i <= s.GetSnapshotCount(); ++i)
        run.steps.push_back(WorldDump::Of(*s.GetStep(i)));
    for (int32_t i = 1; i <= s.GetCheckpointCount(); ++i) {
        std::unique_ptr<SimWorld> copy(s.CopyOfCheckpoint(*s.GetCheckpoint(i)));
        run.checkpoints.push_back(WorldDump::Of(*copy));
    }
    run.lines = AllLines(s);
    return run;
}

// The first line in which two dumps differ, both ways; empty when they are the same.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int32_t line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(x, p)),
                   moreToo = static_cast<bool>(std::getline(y, q));
        if (!more && !moreToo) return {};
        if (more != moreToo || p != q)
            return "line " + std::to_string(line) + ":\n  " + p.substr(0, 300) + "\n  " +
                   q.substr(0, 300);
    }
}

void ExpectSameWorlds(const std::vector<std::string>& fresh, const std::vector<std::string>& again,
                      const char* what) {
    ASSERT_EQ(again.size(), fresh.size()) << what;
    for (size_t i = 0; i < fresh.size(); ++i) {
        const std::string difference = FirstDifference(fresh[i], again[i]);
        ASSERT_TRUE(difference.empty()) << what << " " << i + 1 << ", " << difference;
    }
}

void ExpectSameRun(const RunText& fresh, const RunText& again) {
    ExpectSameWorlds(fresh.steps, again.steps, "step");
    ExpectSameWorlds(fresh.checkpoints, again.checkpoints, "checkpoint");
    EXPECT_EQ(again.lines, fresh.lines);
}

// Every bridge body's power pattern and where every hub segment's end is glued, as the drawing
// shows step n.
std::string LookOfStep(DrawnPage& p, const RandomDrawing& d, int32_t n) {
    p.Scenario().SelectStep(n);
    Redisplay(p.page);
    std::string look;
    for (const std::string& b : d.bridges) look += p.Formula(b + "/IBridge", "LinePattern") + " ";
    for (const std::string& seg : d.hubSegments) {
        const vhost::Connect* c = p.hosted.ModelPage()->GlueOf(p.Shape(seg), "EndX");
        look += (c == nullptr ? "free" : c->to->name + ":" + c->toCell) + " ";
    }
    return look;
}

// The looks of every step reached going forward one step at a time. Each step must look the
// same reached going back one step at a time, and reached from the last step at once.
std::vector<std::string> LooksBothWays(DrawnPage& p, const RandomDrawing& d) {
    const int32_t count = p.Scenario().GetSnapshotCount();
    std::vector<std::string> forward;
    for (int32_t n = 1; n <= count; ++n) forward.push_back(LookOfStep(p, d, n));
    int32_t differing = 0;
    std::string first;
    auto compare = [&](int32_t n, const char* how) {
        const std::string look = LookOfStep(p, d, n);
        const std::string& expected = forward[static_cast<size_t>(n - 1)];
        if (look == expected) return;
        ++differing;
        first = "step " + std::to_string(n) + " " + how + ": " + look + ", forward: " + expected;
    };
    for (int32_t n = count; n >= 1; --n) compare(n, "back");
    for (int32_t n = count - 1; n >= 1; --n) {
        LookOfStep(p, d, count);
        compare(n, "from the last");
    }
    EXPECT_EQ(differing, 0) << "steps that look otherwise reached back; the last: " << first;
    return forward;
}

// A calculation to stability asked for while the TIME box holds t0: from the newest checkpoint at
// or before it, with the drawing brought there first.
void RecalculateFrom(DrawnPage& p, int32_t t0) {
    SimScenario& s = p.Scenario();
    SimWorld* checkpoint = s.FindCheckpointAt(t0);
    const int32_t clock = checkpoint->Clock();
    s.SetDisplayPosition(s.FindSnapshotAt(clock));
    ApplyChangesToTarget(p.page);
    s.ReplaceLiveWorld(checkpoint);
    s.TruncateAfter(clock);
    ASSERT_EQ(Calculate(p.page, CalcMode_Stable, 0), 0);
}

// Bridge.1 goes off at 0.5 s and, by a line that says it was on, off again at 1.5 s; Bridge.2
// goes off at 1 s. Recalculated from 0.7 s with the last step shown, the drawing is taken back to
// 0.5 s: Bridge.1 must stay off there, and the re-read at Bridge.2's line must find it off.
TEST(RecalculateFromBetweenLines, ABridgeKeepsThePowerItHadThereWhateverItsNextLineSays) {
    Network net;
    for (int32_t i = 1; i <= 3; ++i)
        net.Bridge(Network::BridgeName(i)).UniqueId(Network::BridgeName(i) + "/IBridge", Uid(1, i));
    net.Segment("Seg.1", Port("Bridge.1", 1), Port("Bridge.2", 6))
        .Segment("Seg.2", Port("Bridge.2", 1), Port("Bridge.3", 6));
    net.ChangeRow("2 1 500 " + Uid(1, 1) + " 1 3")
        .ChangeRow("2 1 1000 " + Uid(1, 2) + " 1 3")
        .ChangeRow("2 1 1500 " + Uid(1, 1) + " 1 3");
    net.Setting("StabilitySecs", "6").Setting("BackstopSecs", "40");
    DrawnPage p(net);
    ASSERT_GE(BuildScenario(p.page), 0);
    ASSERT_EQ(Calculate(p.page, CalcMode_Stable, 0), 0);
    SimScenario& s = p.Scenario();
    const RunText fresh = RunOf(s);
    s.SetDisplayPosition(s.GetNewestStep());
    Redisplay(p.page);
    RecalculateFrom(p, 700);
    ExpectSameRun(fresh, RunOf(s));
}

struct Case {
    int32_t randomSeed;
    int32_t checkpointEvery;
};

class RecalculationTable : public ::testing::TestWithParam<Case> {};

TEST_P(RecalculationTable, RecalculatingFromRandomTimesGivesTheFreshSteps) {
    const Case c = GetParam();
    for (uint32_t drawing = 0; drawing < 4; ++drawing) {
        SCOPED_TRACE("drawing " + std::to_string(drawing));
        std::mt19937 rng(drawing * 7919 + static_cast<uint32_t>(c.randomSeed));
        RandomDrawing d = MakeDrawing(rng);
        d.net.Setting("RandomSeed", std::to_string(c.randomSeed));
        DrawnPage p(d.net);
        ASSERT_GE(BuildScenario(p.page), 0);
        p.page.settings.checkpointEvery = c.checkpointEvery;  // below the box's floor
        ASSERT_EQ(Calculate(p.page, CalcMode_Stable, 0), 0);
        ASSERT_TRUE(p.hosted.boxes.empty());
        SimScenario& s = p.Scenario();
        const RunText fresh = RunOf(s);
        const std::vector<std::string> looks = LooksBothWays(p, d);
        const int32_t end = s.GetNewestStep()->Clock();
        const CLinePtrArray& lines = p.page.changeList;
        const int32_t lastLine = lines.GetAt(lines.GetSize() - 1)->time;
        auto upTo = [&rng](int32_t t) { return static_cast<int32_t>(rng() % (uint32_t(t) + 1)); };
        for (int32_t k = 0; k < 4 && !::testing::Test::HasFatalFailure(); ++k) {
            // Mostly among the lines, where a recalculation has lines to take back and apply.
            const int32_t t0 = upTo(std::min(end, lastLine + 1000));
            SCOPED_TRACE("recalculated from " + std::to_string(t0));
            // The step shown when the calculation is asked for: the one nearest the time, the
            // last one or one between.
            const int32_t shown[] = {t0, end, t0 + upTo(end - t0)};
            s.SetDisplayPosition(s.FindNearestSnapshot(shown[rng() % 3]));
            Redisplay(p.page);
            RecalculateFrom(p, t0);
            ExpectSameRun(fresh, RunOf(s));
            EXPECT_EQ(LooksBothWays(p, d), looks);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SeedsAndCheckpoints, RecalculationTable,
                         ::testing::Values(Case{0, 1}, Case{0, 3}, Case{0, 50}, Case{7, 1},
                                           Case{7, 3}, Case{7, 50}, Case{123, 1}, Case{123, 3},
                                           Case{123, 50}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "seed" + std::to_string(info.param.randomSeed) + "_every" +
                                    std::to_string(info.param.checkpointEvery);
                         });

}  // namespace
