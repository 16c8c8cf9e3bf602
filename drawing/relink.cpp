// Re-reading the drawing after changes; see relink.h.
#include "drawing/relink.h"

#include <new>
#include <utility>
#include <vector>

#include "drawing/bridge_builder.h"
#include "drawing/bridge_look.h"
#include "drawing/display_bindings.h"
#include "drawing/drawing_reader.h"
#include "drawing/page_services.h"
#include "drawing/shape_access.h"
#include "engine/ring.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "shared/error_codes.h"

namespace {

void ShowCode(const PageContext& page, int32_t code) {
    if (page.services != nullptr) page.services->ShowErrorBox(code);
}

struct PortPair {
    RstPort* temporary;
    RstPort* live;
};

// Pairs the re-read bridges with the live ones by number and their ports by connection
// point, one to one both ways; false when the two worlds do not pair (the drawing's bridge
// numbers or ports changed since the build).
bool PairWorlds(const SimWorld& temporary, const SimWorld& live,
                std::vector<std::pair<RstBridge*, RstBridge*>>& bridges,
                std::vector<PortPair>& ports) {
    if (temporary.BridgeCount() != live.BridgeCount()) return false;
    // Both rings are sorted by number, so equal numbers at every position pair them one to
    // one (a number met twice in one ring fails at some position).
    auto l = live.Bridges().begin();
    for (RstBridge* t : temporary.Bridges()) {
        RstBridge* b = *l;
        ++l;
        if (t->number != b->number) return false;
        for (RstPort* tp : t->Ports()) {
            RstPort* p = b->FindPort(tp->connectionIndex);
            if (p == nullptr) return false;
            ports.push_back({tp, p});
        }
        // Connection points are unique within a bridge in both worlds, so equal counts and
        // every temporary port found make the pairing one to one.
        if (t->PortCount() != b->PortCount()) return false;
        bridges.emplace_back(t, b);
    }
    return true;
}

}  // namespace

HRESULT RebuildAfterChanges(PageContext& page, bool segmentsMoved) {
    return segmentsMoved ? RelinkAfterSegmentMoves(page) : RereadBridgePower(page);
}

HRESULT RelinkAfterSegmentMoves(PageContext& page) {
    SimScenario* old = page.scenario;
    SimScenario* temporary = nullptr;
    try {
        temporary = new SimScenario(nullptr, page.settings.scenarioTitle);
    } catch (const std::bad_alloc&) {
        ShowCode(page, ERR_CALC_OUT_OF_MEMORY);
        return ERR_CALC_OUT_OF_MEMORY;
    }
    // The re-walk runs in the temporary scenario and finds the scenario's own segment records.
    // Memory running out in the walk fails it like any other failure: the page gets its own
    // scenario back either way.
    page.scenario = temporary;
    SimSeg* ownRing = temporary->ExchangeSegRing(old->GetSegHead());
    HRESULT r = ERR_CALC_OUT_OF_MEMORY;
    try {
        r = WalkDrawing(page, false);
    } catch (const std::bad_alloc&) {
    }
    temporary->ExchangeSegRing(ownRing);
    page.scenario = old;

    SimWorld* live = old->GetLiveWorld();
    SimWorld* read = temporary->GetLiveWorld();
    std::vector<std::pair<RstBridge*, RstBridge*>> bridges;
    std::vector<PortPair> ports;
    if (!FAILED(r)) {
        try {
            if (!PairWorlds(*read, *live, bridges, ports)) r = ERR_CALC_BRIDGES_CHANGED;
        } catch (const std::bad_alloc&) {
            r = ERR_CALC_OUT_OF_MEMORY;
        }
    }
    if (FAILED(r)) {
        delete temporary;
        ShowCode(page, r);
        return r;
    }
    for (auto [t, b] : bridges) b->power = t->power;
    live->MarkBridgesChanged();
    for (const PortPair& pair : ports) {
        SimLan* lan = LanOf(*pair.temporary);
        DetachNodeFromLan(pair.temporary->node, true);
        DetachNodeFromLan(pair.live->node, true);
        pair.live->AttachToLan(lan, true);
        pair.live->lanId = lan->id;
        // A port moved to a LAN of another kind takes that LAN's point-to-point state even
        // when its link stays as it was (and no link change would set it).
        UpdateOperPointToPoint(*pair.live, *lan);
    }
    // The live world takes the new LANs, which now hold its ports; the old ones go with the
    // temporary scenario.
    live->SwapLans(*read);
    delete temporary;
    UpdatePortLinks(*live);
    return r;
}

HRESULT RereadBridgePower(PageContext& page) {
    SimWorld* live = page.scenario->GetLiveWorld();
    const SimWorld* built = page.scenario->GetBuiltWorld();
    // The drawn bridges are those of the world as built, in the live world's order.
    std::vector<int32_t> powers;
    if (built != nullptr) {
        for (RstBridge* b : built->Bridges()) {
            const RstBridgeDisplay* d = BridgeDisplay(*b);
            powers.push_back(
                PowerFromLinePattern(d != nullptr ? CellFormula(d->linePattern) : CString()));
        }
    }
    live->SetBridgePowers(powers);
    return 0;
}

HRESULT UpdatePortLinks(SimWorld& world) {
    world.UpdatePortLinks();
    return 0;
}
