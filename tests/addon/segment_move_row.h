// The demo drawing with one stored Change List row that moves Seg.11's begin from the hub's
// point 8 (where the demo glues it) to another point, and where that end is glued as the host
// reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "user_session.h"

namespace quorin_test {

inline const std::string kMovedSegmentUid = "{51554F52-0000-4000-8000-0000000000C1}";
inline const std::string kMoveHubUid = "{51554F52-0000-4000-8000-0000000000C4}";

// An end state of a segment-end row: glued (1) to the hub's connection point.
inline std::string OnMoveHub(int point) {
    return "1 " + kMoveHubUid + " Connections.X" + std::to_string(point);
}

// A segment-end row: type 1, one reserved word, the time, the segment and its end cell, then
// "first at" and "moved to".
inline std::string SegmentEndRow(std::int32_t ms, const std::string& segmentUid,
                                 const std::string& endCell, const std::string& firstAt,
                                 const std::string& movedTo) {
    return "\"1 1 " + std::to_string(ms) + " " + segmentUid + " " + endCell + " " + firstAt + " " +
           movedTo + "\"";
}

// A row that moves Seg.11's begin between two of the hub's points.
inline std::string Seg11BeginRow(std::int32_t ms, int fromPoint, int toPoint) {
    return SegmentEndRow(ms, kMovedSegmentUid, "BeginX", OnMoveHub(fromPoint), OnMoveHub(toPoint));
}

// The demo with uniqueIds on Seg.11 and Hub.4, and these stored rows.
inline DemoDrawing WithSegmentRows(const std::vector<std::string>& rows) {
    DemoDrawing drawing;
    drawing.Set("Seg.11", "uniqueId", kMovedSegmentUid);
    drawing.Set("Hub.4", "uniqueId", kMoveHubUid);
    Json user = Json::array();
    for (const std::string& row : rows) user.push_back({{"value", row}});
    drawing.Set("ChangeList", "user", user);
    return drawing;
}

inline DemoDrawing WithSeg11BeginMoved(std::int32_t ms, int toPoint) {
    return WithSegmentRows({Seg11BeginRow(ms, 8, toPoint)});
}

inline std::string BeginOfSeg11(UserSession& user) {
    for (const std::string& line : user.Lines("dump connects", "Seg.11 BeginX")) return line;
    return "Seg.11 BeginX free";
}

inline std::string AtPoint(int point) {
    return "Seg.11 BeginX -> Hub.4 Connections.X" + std::to_string(point);
}

}  // namespace quorin_test
