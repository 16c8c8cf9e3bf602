#include "drawing/display_bindings.h"

#include <string>
#include <string_view>

#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_world.h"

namespace {

// The text that forces a write into a shown text, unless it holds it already, as a display
// made since the last one shown does: assigning it would cost more than the comparison.
void ForgetText(std::string& shown) {
    if (shown != std::string_view(kDisplayUnknownText)) shown = kDisplayUnknownText;
}

}  // namespace

void RstBridgeDisplay::InvalidateDisplay() {
    ForgetText(shownId);
    ForgetText(shownRoot);
    shownWeight = {};
}

void PortSegmentDisplay::InvalidateDisplay() {
    ForgetText(shownText);
    shownPattern = {};
    shownColor = {};
    shownWeight = {};
}

void RstPortDisplay::InvalidateDisplay() {
    ForgetText(shownNumber);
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
