// How a bridge's power and protocol version are drawn; see bridge_look.h.
#include "drawing/bridge_look.h"

#include "drawing/shape_access.h"
#include "engine/rst_power.h"
#include "shared/names.h"

namespace {

// The cells' names, kept in the wide form they are looked up by, as every bridge read looks
// them up.
const VBstr kLinePattern(u"LinePattern");
const VBstr kLineColor(u"LineColor");
// Both the text compared on reading and the text written for RSTP, so a version set here reads
// back the same.
const CString kRstpColor("0");

// The lookup's status is dropped: a group without the sub-shape is told by the returned shape
// being unset, so callers test IsSet before using it.
CVisioShape BodyOf(const CVisioShape& group) {
    CVisioShape body;
    FindIBridgeSubShape(group, body);
    return body;
}

}  // namespace

// No trimming or number parsing: "3" gives pow_OFF, but "3.0" or " 3" falls through to pow_ON.
int32_t PowerFromLinePattern(const CString& formula) {
    if (formula == "3") return pow_OFF;
    if (formula == "2") return pow_Starting;
    return pow_ON;
}

// Undoes PowerFromLinePattern for the three drawn states. pow_notused has no pattern of its own:
// it is written as "1" and reads back as pow_ON.
const char* LinePatternForPower(int32_t power) {
    if (power == pow_OFF) return "3";
    if (power == pow_Starting) return "2";
    return "1";
}

int32_t ProtocolVersionFromLineColor(const CString& formula) {
    return formula == kRstpColor ? 2 : 0;
}

HRESULT GetPowerCell(const CVisioShape& body, CVisioCell& cell) {
    return GetNamedCell(body, kLinePattern, cell);
}

HRESULT GetVersionCell(const CVisioShape& body, CVisioCell& cell) {
    return GetNamedCell(body, kLineColor, cell);
}

void SetBodyPower(const CVisioShape& body, int32_t power) {
    CVisioCell cell;
    GetPowerCell(body, cell);
    PutCellFormula(cell, LinePatternForPower(power));
}

int32_t GetBridgePower(const CVisioShape& group) {
    const CVisioShape body = BodyOf(group);
    if (!body.IsSet()) return pow_ON;
    CVisioCell cell;
    GetPowerCell(body, cell);
    return PowerFromLinePattern(CellFormula(cell));
}

void SetBridgePower(const CVisioShape& group, int32_t power) {
    const CVisioShape body = BodyOf(group);
    if (body.IsSet()) SetBodyPower(body, power);
}

bool GetBridgeUsesRstp(const CVisioShape& group) {
    const CVisioShape body = BodyOf(group);
    if (!body.IsSet()) return true;
    CVisioCell cell;
    GetVersionCell(body, cell);
    // True exactly where ProtocolVersionFromLineColor gives 2; both compare with kRstpColor and
    // must keep agreeing.
    return CellFormula(cell) == kRstpColor;
}

void SetBridgeUsesRstp(const CVisioShape& group, bool useRstp) {
    const CVisioShape body = BodyOf(group);
    if (!body.IsSet()) return;
    CVisioCell cell;
    GetVersionCell(body, cell);
    // StpLineColor must differ from kRstpColor, or a bridge set to the older protocol would read
    // back as RSTP.
    PutCellFormula(cell, useRstp ? kRstpColor : names::StpLineColor);
}
