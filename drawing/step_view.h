// How the drawing reads a recorded step: its bridges with their ports, paired with the
// bridges and ports of the world as built that carry the display bindings, and the BPDUs a
// port sent in the step. Every use the drawing makes of a step's inner storage is here, so
// that a change in how steps are stored touches this file only.
#pragma once

#include <cstdint>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_world.h"

// Calls visit(stepBridge, builtBridge) for the bridges of a step and of the world as built
// side by side in ring order, until either ring ends (both hold the same bridges).
template <class Visit>
void ForEachBridgePair(const SimWorld& step, const SimWorld& built, Visit&& visit) {
    auto b = built.Bridges().begin();
    const auto bEnd = built.Bridges().end();
    for (RstBridge* s : step.Bridges()) {
        if (!(b != bEnd)) return;
        visit(*s, **b);
        ++b;
    }
}

// The same for the ports of two paired bridges.
template <class Visit>
void ForEachPortPair(const RstBridge& stepBridge, const RstBridge& builtBridge, Visit&& visit) {
    auto b = builtBridge.Ports().begin();
    const auto bEnd = builtBridge.Ports().end();
    for (RstPort* s : stepBridge.Ports()) {
        if (!(b != bEnd)) return;
        visit(*s, **b);
        ++b;
    }
}

// The newest BPDU the port (of the step's bridge) sent in its step, or none.
inline const Pdu* NewestSentBpdu(const RstBridge& stepBridge, const RstPort& stepPort) {
    return stepBridge.SentRecords(stepPort).Last();
}

// The step's number, as the step counter shows it.
inline int32_t StepNumber(const SimWorld& step) { return step.stepCounter; }
