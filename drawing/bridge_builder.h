// Bridges and ports from the drawing: the bridge of a bridge group (its port boxes, unique
// port numbers, bridge number, protocol parameters, power and protocol version) and the
// port for one segment glued at a numbered connection point.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

class RstBridge;
class RstPort;
class SimLan;
class SimWorld;

// Makes the bridge for one body into the live world of the page's scenario, holding its
// port boxes until the walk ends. The result is the status of the last host call, or a
// negative code: 0xB0007807 a "PortNumb" box without a number in 1..10, 0xB0007804 (later
// pass) no number in the bridge-ID box's Data3, 0xB0007803 no number allocated, 0xB0007806
// no bridge could be made, or a failed call's status.
HRESULT BuildBridge(PageContext& page, const CVisioShape& body, const CVisioShape& group,
                    RstBridge*& bridge);

// Makes the port of port box n of a bridge being read, attaches it quietly to the LAN and
// counts it there (attached, and powered when its bridge is on). The port is not started:
// SimWorld::StartBridges starts every port of the world once the drawing is read.
RstPort& MakePort(PageContext& page, RstBridge& bridge, int32_t n, SimLan& lan);

// The LAN a port's node is attached to, or none.
SimLan* LanOf(const RstPort& port);

// Every port whose AdminPointToPointMAC is Auto: operPointToPointMAC 1 when its LAN has
// fewer than three ports attached, else 0.
void SetAutoPointToPoint(SimWorld& world);
