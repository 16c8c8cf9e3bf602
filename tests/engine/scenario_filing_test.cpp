// A step or checkpoint is filed in the scenario's index, a vector, as well as linked into its
// ring; the vector may need memory to grow, and memory may run out there.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "engine/class_pool.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "failing_heap.h"
#include "scenario_harness.h"

namespace {

// The worlds of the ring that w stands in, w included; a ring that holds a world gone may run
// on, so the count stops past any ring these tests make.
int32_t RingLength(const SimWorld* w) {
    int32_t n = 1;
    for (const SimWorld* v = w->next; v != w && n < 100; v = v->next) ++n;
    return n;
}

// Whatever allocation runs out while a world is made and filed, either the world is filed and
// linked, or it is gone and both rings are as the index has them: nothing kept that the
// scenario would not free (the pools' count of bytes in use comes back when it goes), and no
// ring holding a world that was deleted.
TEST(ScenarioFiling, AWorldWhoseFilingRunsOutOfMemoryIsNeitherKeptNorLinked) {
    struct Case {
        const char* name;
        void (*add)(SimScenario& s);
    };
    // Right after a build the index holds one step and one checkpoint: filing the next grows
    // it. The build's live world has only bridge powers to replay since the first checkpoint,
    // so a cadence checkpoint is kept as one to replay.
    const Case cases[] = {
        {"a step", [](SimScenario& s) { s.TakeSnapshot(); }},
        {"a complete checkpoint", [](SimScenario& s) { s.AddCheckpoint(); }},
        {"a checkpoint to replay", [](SimScenario& s) { s.AddCadenceCheckpoint(); }},
    };
    for (const Case& c : cases) {
        bool filed = false;
        int64_t failures = 0;
        for (int64_t count = 1; !filed && count < 1000; ++count) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(count));
            const int64_t bytes = ClassPool::BytesInUse();
            {
                ScenarioNet sn("filing");
                sn.net.Link(sn.net.AddBridge(0x111), sn.net.AddBridge(0x222));
                sn.Build();
                SimScenario& s = sn.scenario;
                const int32_t steps = s.GetSnapshotCount();
                const int32_t checkpoints = s.GetCheckpointCount();
                FailHeapAllocationAfter(count);
                try {
                    c.add(s);
                    filed = true;
                } catch (const std::bad_alloc&) {
                    ++failures;
                }
                FailHeapAllocationAfter(0);
                EXPECT_EQ(RingLength(s.GetLiveWorld()), s.GetSnapshotCount() + 1);
                EXPECT_EQ(RingLength(s.GetBuiltWorld()), s.GetCheckpointCount());
                if (!filed) {
                    EXPECT_EQ(s.GetSnapshotCount(), steps);
                    EXPECT_EQ(s.GetCheckpointCount(), checkpoints);
                }
            }
            EXPECT_EQ(ClassPool::BytesInUse(), bytes);
        }
        EXPECT_TRUE(filed) << c.name;
        EXPECT_GT(failures, 0) << c.name;  // the index's growth among them
    }
}

}  // namespace
