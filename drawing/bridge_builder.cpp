// Bridges and ports from the drawing; see bridge_builder.h.
#include "drawing/bridge_builder.h"

#include <memory>
#include <new>

#include "drawing/bridge_look.h"
#include "drawing/display_bindings.h"
#include "drawing/host_collection.h"
#include "drawing/number_text.h"
#include "drawing/port_boxes.h"
#include "drawing/shape_access.h"
#include "engine/class_pool.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "shared/error_codes.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// Highest bridge number a bridge-ID box may ask for: the address holds 12 bits, so a larger
// request would alias another bridge's address.
constexpr int64_t kMaxRequestedBridge = 0xFFF;

// The body's cell the display writes its line weight into, looked up for every bridge by its
// name in wide form.
const VBstr kLineWeight(u"LineWeight");

// The group's port boxes into boxes, and its bridge-ID and root boxes.
HRESULT ReadSubShapes(PageContext& page, const CVisioShape& group, VisPortInfoAy& boxes,
                      CVisioShape& idBox, CVisioShape& rootBox) {
    CVisioShapes members;
    HRESULT hr = group.getShapes(members);
    if (FAILED(hr)) return hr;
    std::int16_t count = 0;
    hr = members.getCount(count);
    if (FAILED(hr)) return hr;
    HRESULT last = hr;  // the status of the last name read, or the refusal that ended the pass
    hr = ForEachShape(members, count, [&](const CVisioShape& member) {
        // The name is compared in the wide form it arrives in.
        VBstr name;
        last = member.getName(name);
        if (BstrStartsWith(name, names::PortNumb)) {
            const int32_t n =
                DigitsAfter(name.Text(), static_cast<size_t>(names::PortNumb.GetLength()));
            if (n < 1 || n > VisPortInfoAy::kPorts) {
                last = ERR_DRAW_PORTNUMB_RANGE;
                return false;
            }
            if (page.firstPass) PutShapeText(member, "");
            VisPortInfo& entry = boxes.entries[static_cast<size_t>(n)];
            entry.portBox = member;
            const int64_t requested = ShapeData1Hex(member);
            entry.requestedNumber =
                requested >= 0 && requested <= 255 ? static_cast<int32_t>(requested) : 0;
        } else if (BstrStartsWith(name, names::IdOfBridge)) {
            idBox = member;
        } else if (BstrStartsWith(name, names::RootId_PathCost)) {
            rootBox = member;
        }
        return true;
    });
    return FAILED(hr) ? hr : last;
}

// The bridge number: a later pass reads the number in use from Data3; a first pass
// allocates one (the request of Data1, or an automatic number) and writes it into Data3.
int32_t BridgeNumber(PageContext& page, const CVisioShape& idBox) {
    SimWorld* live = page.scenario->GetLiveWorld();
    if (!page.firstPass) {
        const int64_t v = ShapeData3Hex(idBox);
        return v < 1 ? ERR_DRAW_BRIDGE_NOT_IN_DATA3 : static_cast<int32_t>(v);
    }
    int64_t requested = ShapeData1Hex(idBox);
    // A negative request names no bridge number; one above what an address holds would alias
    // another bridge's address, so it asks for an automatic number instead.
    if (requested < 0) return ERR_DRAW_BRIDGE_NOT_ALLOCATED;
    if (requested > kMaxRequestedBridge) requested = 0;
    const uint32_t v =
        live->AllocateBridgeId(static_cast<uint32_t>(requested), &page.nextBridgeNumber);
    if (v == 0) return ERR_DRAW_NO_FREE_BRIDGE_NUMBER;
    if (v > 0x7FFFFFFF) return ERR_DRAW_BRIDGE_NOT_ALLOCATED;
    PutShapeData3(idBox, HexText(v));
    return static_cast<int32_t>(v);
}

}  // namespace

HRESULT BuildBridge(PageContext& page, const CVisioShape& body, const CVisioShape& group,
                    RstBridge*& bridge) {
    bridge = nullptr;
    std::unique_ptr<VisPortInfoAy> boxes(new VisPortInfoAy());
    CVisioShape idBox;
    CVisioShape rootBox;
    HRESULT hr = ReadSubShapes(page, group, *boxes, idBox, rootBox);
    if (FAILED(hr)) return hr;
    boxes->MakeUniquePortNumbers();
    const int32_t number = BridgeNumber(page, idBox);
    if (number < 0) return number;

    const PageSettings& s = page.settings;
    try {
        bridge = new RstBridge(page.scenario->GetLiveWorld(), static_cast<uint32_t>(number),
                               s.txHoldCount, s.maxAgeMs, s.helloTimeMs, s.fwdDelayMs);
    } catch (const std::bad_alloc&) {
        return ERR_DRAW_BRIDGE_NOT_CREATED;
    }

    CVisioCell linePattern;
    GetPowerCell(body, linePattern);
    bridge->power = PowerFromLinePattern(CellFormula(linePattern));
    if (page.firstPass && bridge->power != pow_OFF) {
        // Without a random seed every bridge starts on; with one each powers up at a time of
        // its own (the start-up power lines).
        const bool seeded = s.randomSeed != 0;
        bridge->power = seeded ? pow_Starting : pow_ON;
        PutCellFormula(linePattern, LinePatternForPower(bridge->power));
    }
    if (page.firstPass) {
        auto display = std::make_unique<RstBridgeDisplay>();
        display->group = group;
        display->body = body;
        display->rootIdBox = rootBox;
        display->idBox = idBox;
        display->linePattern = linePattern;
        GetVersionCell(body, display->lineColor);
        GetNamedCell(body, kLineWeight, display->lineWeight);
        bridge->ForceProtocolVersion =
            ProtocolVersionFromLineColor(CellFormula(display->lineColor));
        bridge->display = display.release();
    }
    bridge->portInfo = boxes.release();
    return hr;
}

RstPort& MakePort(PageContext& page, RstBridge& bridge, int32_t n, SimLan& lan) {
    VisPortInfo& entry = VisPortInfoAy::Of(bridge)->entries[static_cast<size_t>(n)];
    // Started with every other port once the drawing is read (see RstPort::NotStarted). The
    // constructor sets every member: the block need not be cleared first.
    RstPort* port = NewUncleared<RstPort>(&bridge, entry.assignedNumber,
                                          page.settings.autoEdge != 0 ? 1 : 0, 0, Auto,
                                          RstPort::NotStarted{});
    if (page.firstPass) {
        auto display = std::make_unique<RstPortDisplay>();
        display->numberBox = entry.portBox;
        port->display = display.release();
    }
    port->connectionIndex = n;
    entry.port = port;
    port->AttachToLan(&lan, true);
    port->lanId = lan.id;
    ++lan.attached;
    if (bridge.power == pow_ON) ++lan.powered;
    return *port;
}

SimLan* LanOf(const RstPort& port) {
    if (port.node == nullptr || port.node->hub == nullptr) return nullptr;
    return static_cast<SimLan*>(port.node->hub->owner);
}

void SetAutoPointToPoint(SimWorld& world) {
    for (RstBridge* bridge : world.Bridges()) {
        for (RstPort* port : bridge->Ports()) {
            const SimLan* lan = LanOf(*port);
            if (port->AdminPointToPointMAC == Auto && lan != nullptr)
                port->operPointToPointMAC = lan->attached < 3 ? 1 : 0;
        }
    }
}
