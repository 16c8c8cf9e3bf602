// Reading the drawing into the live world of the page's scenario: a depth-first walk from
// every bridge group across segments, hubs and other bridges. It numbers the LANs in the
// order it reaches them, builds a bridge when it first reaches its body and a port for every
// segment glued to a numbered connection point, and marks what it visited in the shapes'
// own data fields (Data3 visited, Data2 numbered through a hub) with marks made fresh for
// each walk, so that no list of visited shapes is kept and nothing needs clearing. The walk
// keeps the shapes it is inside of on a stack of its own, so a long chain of bridges needs no
// more of the thread's stack than a short one. A mark that cannot be read or written ends
// the walk with the host's status.
//
// A first pass reads a new scenario: it also resets the look of the segments no port draws,
// allocates the bridge numbers and writes them into the drawing, reads the port options and
// binds every shape and cell the display writes. A later pass re-reads only the topology
// into a temporary scenario after change-list lines moved segment ends.
//
// Every operation returns the status of the last host call (0 or positive), or a negative
// error code or failed call's status, which ends the walk; nothing made before it is undone.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

class RstBridge;

HRESULT WalkDrawing(PageContext& page, bool firstPass);
HRESULT WalkBridgeGroup(PageContext& page, const CVisioShape& group);
HRESULT WalkBridgePorts(PageContext& page, const CVisioShape& body);
// lanNumber 0: reached from a body or crossing a hub; else numbered through a hub.
HRESULT WalkSegment(PageContext& page, const CVisioShape& segment, int32_t lanNumber);
HRESULT WalkHub(PageContext& page, const CVisioShape& hub, int32_t lanNumber);

// A fresh GUID in its 36-character text form.
CString MakeGuidString();

// The text that shows a segment's number: its name after the last ".", the whole name when
// it has none ("Seg.7" gives "7").
CString SegmentNumberText(const CString& name);

// The LAN numbered n in the walk's LAN array, or none when n was not given by this walk.
SimLan* WalkedLan(const PageContext& page, int64_t n);
