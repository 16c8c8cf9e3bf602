// The start-up power lines; see startup_power.h.
#include "drawing/startup_power.h"

#include <algorithm>

#include "drawing/change_line.h"
#include "drawing/display_bindings.h"
#include "engine/rst_bridge.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "platform/win/win_crt.h"

// Sets bridges that are not off to starting and queues their switch-on, at r scaled to 1..1999 ms:
// 16384 gives 1000, while 0 to 16 truncate to 0 and are raised to 1.
int32_t StartupPowerTime(int32_t r) { return std::max(1, r * 2000 / 32768); }

void AddStartupPowerChanges(PageContext& page) {
    for (RstBridge* bridge : page.scenario->GetLiveWorld()->Bridges()) {
        if (bridge->power == pow_OFF) continue;
        bridge->power = pow_Starting;
        bridge->NoteOutsideChange();
        const int32_t time = StartupPowerTime(crt_rand());
        const RstBridgeDisplay* d = BridgeDisplay(*bridge);
        // A bridge without a display still gets its line, holding a default-constructed shape.
        auto* line =
            new CPowChg(time, true, d != nullptr ? d->group : CVisioShape(), pow_Starting, pow_ON);
        line->Fill();
        page.changeList.AddSorted(line);
    }
}
