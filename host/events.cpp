/*
 * Names event codes for the dumps and takes queued events out in raise order.
 */
#include "host/events.h"

namespace vhost {

const char* EventName(int16_t code) {
    switch (code) {
        case VIS_EVT_DOC_CLOSING:
            return "DocClosing";
        case VIS_EVT_PAGE_DELETING:
            return "PageDeleting";
        case VIS_EVT_MARKER:
            return "Marker";
        case VIS_EVT_WIN_PAGE_TURNED:
            return "WinPageTurned";
        case VIS_EVT_SELECTION_CHANGED:
            return "SelectionChanged";
        case VIS_EVT_CONNECTS_ADDED:
            return "ConnectionsAdded";
        case VIS_EVT_CONNECTS_DELETED:
            return "ConnectionsDeleted";
        case VIS_EVT_SHAPE_ADDED:
            return "ShapeAdded";
        case VIS_EVT_SHAPE_DELETING:
            return "ShapeDeleting";
        default:
            return "?";
    }
}

// Push appends with rising numbers, so the first match from the front is the oldest. With 3, 4 and
// 5 queued and since = 4, it takes 4 and leaves 3 and 5. On false, *out is untouched.
bool EventQueue::TakeFrom(uint64_t since, PendingEvent* out) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->seq < since) continue;
        *out = std::move(*it);
        queue_.erase(it);
        return true;
    }
    return false;
}

}  // namespace vhost
