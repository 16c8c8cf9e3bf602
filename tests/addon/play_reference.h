// Which step each play command must show, worked out outside the add-on: the steps' times and
// role-change flags come from a reference calculation of the drawing, and the commands' rules
// are applied to them here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "addon/page.h"
#include "drawing/calculation.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "hosted_addon_page.h"

namespace quorin_test {

struct RefStep {
    std::int32_t clock;
    bool roleChanged;
};

// The steps of the drawing calculated to stability from the start, outside the add-on.
inline std::vector<RefStep> ReferenceStepsOf(const DemoDrawing& drawing) {
    HostedAddonPage hosted(drawing);
    CMoxPage page(nullptr, hosted.page);
    std::vector<RefStep> steps;
    if (BuildScenario(page) < 0) return steps;
    Calculate(page, CalcMode_Stable, 0);
    for (std::int32_t i = 1; i <= page.scenario->GetSnapshotCount(); ++i) {
        const SimWorld* step = page.scenario->GetStep(i);
        steps.push_back({step->Clock(), step->roleChanged != 0});
    }
    return steps;
}

// "%d.%03d", as the TIME box shows a time.
inline std::string TimeBoxText(std::int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", ms / 1000, ms % 1000);
    return text;
}

// The milliseconds of a "%d.%03d" text, as the TIME box shows a time.
inline std::int32_t TimeBoxMs(const std::string& text) {
    int seconds = 0, ms = 0;
    std::sscanf(text.c_str(), "%d.%d", &seconds, &ms);
    return seconds * 1000 + ms;
}

// The step counter box's text.
inline std::string StepBoxText(std::size_t n, std::size_t count) {
    return std::to_string(n) + "  of  " + std::to_string(count);
}

// The rules by which the play commands choose a step (1-based numbers).
struct PlayRules {
    const std::vector<RefStep>& steps;
    std::size_t Count() const { return steps.size(); }
    std::size_t Clamp(std::int64_t n) const {
        return n < 1 ? 1 : n > static_cast<std::int64_t>(Count()) ? Count() : n;
    }
    // Exact time; else the earlier neighbour up to the integer midpoint, the later after it.
    std::size_t Nearest(std::int64_t t) const {
        for (std::size_t i = 0; i + 1 < Count(); ++i) {
            std::int64_t a = steps[i].clock, b = steps[i + 1].clock;
            if (t <= a) return i + 1;
            if (t < b) return t <= (a + b) / 2 ? i + 1 : i + 2;
        }
        return Count();
    }
    // The longest time between two neighbouring steps.
    std::int32_t WidestGap() const {
        std::int32_t widest = 0;
        for (std::size_t i = 1; i < Count(); ++i) {
            widest = std::max(widest, steps[i].clock - steps[i - 1].clock);
        }
        return widest;
    }
    std::size_t FwdMajor(std::size_t shown) const {
        for (std::size_t n = shown + 1; n <= Count(); ++n) {
            if (steps[n - 1].roleChanged) return n;
        }
        return Count();
    }
    // The last role-change step before the shown one, else the first step.
    std::size_t BackMajor(std::size_t shown) const {
        std::size_t chosen = 1;
        for (std::size_t n = 1; n < shown; ++n) {
            if (steps[n - 1].roleChanged) chosen = n;
        }
        return chosen;
    }
    // The step nearest the play step away from the shown time, never below 0.
    std::size_t BySeconds(std::size_t shown, std::int32_t direction, std::int32_t playStep) const {
        std::int64_t t = std::int64_t{steps[shown - 1].clock} + direction * playStep;
        return Nearest(t < 0 ? 0 : t);
    }
    // By the play step, falling back to one step when that would show the shown step again.
    std::size_t Seconds(std::size_t shown, std::int32_t direction, std::int32_t playStep) const {
        std::size_t n = BySeconds(shown, direction, playStep);
        return n == shown ? Clamp(static_cast<std::int64_t>(shown) + direction) : n;
    }
};

}  // namespace quorin_test
