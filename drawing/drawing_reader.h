// Reading the drawing into the live world of the page's scenario: a depth-first walk from
// every bridge group across segments, hubs and other bridges. It numbers the LANs in the
// order it reaches them, builds a bridge when it first reaches its body and a port for every
// segment glued to a numbered connection point, and marks what it visited in the shapes'
// own data fields (Data3 visited, Data2 numbered through a hub) with marks made fresh for
// each walk, so that nothing needs clearing between walks. The walk keeps the shapes it is
// inside of on a stack of its own, so a long chain of bridges needs no more of the thread's
// stack than a short one. A mark that cannot be read or written ends the walk with the host's
// status. What the walk reads of a shape (its name, a segment's glued ends and line cells, a
// mark it found or wrote) stays as read while it walks, as only the walk writes to the drawing
// then, and never a name or a glued end: it is asked of the host once per walk, not each time
// the walk comes by.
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

// A fresh GUID in its 36-character text form.
CString MakeGuidString();

// The LAN numbered n in the walk's LAN array, or none when n was not given by this walk.
SimLan* WalkedLan(const PageContext& page, int64_t n);
