// The demo drawing with one stored Change List row that moves Seg.11's begin from the hub's
// point 8 (where the demo glues it) to another point, and where that end is glued as the host
// reports it.
#pragma once

#include <cstdint>
#include <string>

#include "user_session.h"

namespace quorin_test {

inline const std::string kMovedSegmentUid = "{51554F52-0000-4000-8000-0000000000C1}";
inline const std::string kMoveHubUid = "{51554F52-0000-4000-8000-0000000000C4}";

// A segment-end row: type 1, one reserved word, the time, the segment and its end cell, then
// "first at" and "moved to", each glued (1) to a shape's connection point.
inline DemoDrawing WithSeg11BeginMoved(std::int32_t ms, int toPoint) {
    DemoDrawing drawing;
    drawing.Set("Seg.11", "uniqueId", kMovedSegmentUid);
    drawing.Set("Hub.4", "uniqueId", kMoveHubUid);
    const std::string row = "\"1 1 " + std::to_string(ms) + " " + kMovedSegmentUid +
                            " BeginX 1 " + kMoveHubUid + " Connections.X8 1 " + kMoveHubUid +
                            " Connections.X" + std::to_string(toPoint) + "\"";
    drawing.Set("ChangeList", "user", Json::array({{{"value", row}}}));
    return drawing;
}

inline std::string BeginOfSeg11(UserSession& user) {
    for (const std::string& line : user.Lines("dump connects", "Seg.11 BeginX")) return line;
    return "Seg.11 BeginX free";
}

inline std::string AtPoint(int point) {
    return "Seg.11 BeginX -> Hub.4 Connections.X" + std::to_string(point);
}

}  // namespace quorin_test
