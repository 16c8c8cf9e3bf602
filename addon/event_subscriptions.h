// The host events the add-on listens to, and the three sets of them it keeps subscribed: while
// no simulator page is current, on a page without a scenario, and on a page with one.
#pragma once

#include <array>
#include <cstdint>

// One flag per event, in this order.
enum EventFlag : std::int32_t {
    FlagDocClosing = 0,
    FlagPageDeleting,
    FlagMarker,
    FlagWinPageTurned,
    FlagSelectionChanged,
    FlagConnectsAdded,
    FlagConnectsDeleted,
    FlagShapeAdded,
    FlagShapeDeleting,
    kEventFlagCount
};

struct EventFlags {
    std::array<bool, kEventFlagCount> set;
};

// The host's event code of each flag.
extern const std::array<std::int16_t, kEventFlagCount> kEventCodes;

// No current page: documents closing, pages deleted, page turns and markers.
inline constexpr EventFlags kEventsDefault{{true, true, true, true, false, false, false, false,
                                            false}};
// A page without a scenario also follows the selection and the connections.
inline constexpr EventFlags kEventsNoScenario{{true, true, true, true, true, true, true, false,
                                               false}};
// A page with a scenario also hears shapes added and deleted, which discard it.
inline constexpr EventFlags kEventsAll{{true, true, true, true, true, true, true, true, true}};

// Empties every holder, releasing its event object without deleting it: the subscriptions stay
// in the host, which drops them with the add-on.
void ReleaseEventHolders();
