// How a bridge's power and protocol version are drawn, which is where the drawing stores them:
// two formulas of the bridge's body, the group's "IBridge..." sub-shape.
//
//   "LinePattern"  "1" on, "2" starting, "3" off; any other text reads as on
//   "LineColor"    "0" RSTP (ForceProtocolVersion 2); any other text the older spanning tree
//                  protocol (ForceProtocolVersion 0), written as "4"
//
// The formulas are compared as whole texts. The body operations take the body shape; the
// bridge operations take the Bridge group and find its body first.
#pragma once

#include <cstdint>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"

// The power a "LinePattern" formula gives, and the formula for a power.
int32_t PowerFromLinePattern(const CString& formula);
const char* LinePatternForPower(int32_t power);
// The ForceProtocolVersion a "LineColor" formula gives: 2 for "0", else 0.
int32_t ProtocolVersionFromLineColor(const CString& formula);

// The body's cells that hold the power and the protocol version, for the reader that keeps them.
HRESULT GetPowerCell(const CVisioShape& body, CVisioCell& cell);
HRESULT GetVersionCell(const CVisioShape& body, CVisioCell& cell);

// A body's "LinePattern" written for the power; a failed host call is ignored.
void SetBodyPower(const CVisioShape& body, int32_t power);

// A Bridge group's power: pow_ON when it has no body. Writing changes nothing without a body.
int32_t GetBridgePower(const CVisioShape& group);
void SetBridgePower(const CVisioShape& group, int32_t power);
// Whether a Bridge group runs RSTP: true when it has no body. Writing changes nothing without
// a body.
bool GetBridgeUsesRstp(const CVisioShape& group);
void SetBridgeUsesRstp(const CVisioShape& group, bool useRstp);
