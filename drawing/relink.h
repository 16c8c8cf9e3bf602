// Bringing the live world in line with the drawing after change-list lines acted on it, in
// the middle of a calculation, without disturbing the protocol state of bridges and ports:
// after segment moves the topology is read again and the live ports move to their new LANs;
// after power changes only, every bridge's power is read again. Either way every port's
// link is then set to what the drawing implies.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

class SimWorld;

// RelinkAfterSegmentMoves when segments moved, else RereadBridgePower.
HRESULT RebuildAfterChanges(PageContext& page, bool segmentsMoved);

// Re-walks the drawing into a temporary scenario and moves every live port to the LAN its
// segment now belongs to. Bridges are paired by number and ports by connection point; a
// drawing that no longer pairs one to one with the live world (a bridge number or a port
// edited by hand since the build) is refused like a failed walk: its message is shown, the
// live world keeps its LANs, and the negative code is returned.
HRESULT RelinkAfterSegmentMoves(PageContext& page);

// Every live bridge's power from its body's "LinePattern", and the powered ports of every
// LAN counted again. Always 0.
HRESULT RereadBridgePower(PageContext& page);

// A port's link is up when its bridge is on and its LAN has another powered port, an end
// station or a shared hub; only ports whose enabled state differs get a link change, in
// bridge and port order. Always 0.
HRESULT UpdatePortLinks(SimWorld& world);
