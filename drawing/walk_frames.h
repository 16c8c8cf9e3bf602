// The drawing walk's own stack of the shapes it is inside of: the walk from one bridge body
// across its segments, the hubs on them and the bridges at their other ends, depth-first.
//
// Part of the drawing reader (drawing_reader.h), shared by its files only.
#pragma once

#include "drawing/page_context.h"
#include "drawing/walk_memo.h"
#include "platform/visio/visiwrap.h"

namespace drawing_walk {

// One walk over the page: its context and what it has read so far.
struct Walk {
    PageContext& page;
    WalkMemo memo;
};

// The walk from a bridge body not built yet in this walk: builds its bridge, numbers the
// LANs of the segments glued to it and walks on through them, and makes a port for each
// segment. Returns the status of the last host call, or the error that ended the walk.
HRESULT WalkFromBody(Walk& walk, const CVisioShape& body);

}  // namespace drawing_walk
