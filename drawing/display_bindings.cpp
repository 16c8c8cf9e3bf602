#include "drawing/display_bindings.h"

#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_world.h"

void RstBridgeDisplay::InvalidateDisplay() {
    shownId = kDisplayUnknownText;
    shownRoot = kDisplayUnknownText;
    shownWeight = {};
}

void PortSegmentDisplay::InvalidateDisplay() {
    shownText = kDisplayUnknownText;
    shownPattern = {};
    shownColor = {};
    shownWeight = {};
}

void RstPortDisplay::InvalidateDisplay() {
    shownNumber = kDisplayUnknownText;
    shownNearArrow = {};
    shownNearArrowSize = {};
    shownFarArrow = {};
    shownFarArrowSize = {};
    if (segment != nullptr) segment->InvalidateDisplay();
}

// Only the drawing code attaches display side objects, and it attaches these two kinds.
RstBridgeDisplay* BridgeDisplay(const RstBridge& bridge) {
    return static_cast<RstBridgeDisplay*>(bridge.display);
}

RstPortDisplay* PortDisplay(const RstPort& port) {
    return static_cast<RstPortDisplay*>(port.display);
}

RstBridge* FindBridgeByShape(const SimWorld& world, const CVisioShape& shape) {
    if (!shape.IsSet()) return nullptr;
    for (RstBridge* bridge : world.Bridges()) {
        const RstBridgeDisplay* d = BridgeDisplay(*bridge);
        if (d != nullptr && d->group.GetInterface() == shape.GetInterface()) return bridge;
    }
    return nullptr;
}
