// Going over the items of a host collection: a page's or a group's shapes, a shape's
// connections.
//
// The host counts a collection in 16 bits and numbers its items from 1. The index here counts
// in 32 bits, so that a count of 32767, the largest the host gives, ends the pass instead of
// wrapping the index round. The first item the host does not give, by a failed call or by a
// call that gave no object, stops the pass there: the items after it are not asked for.
#pragma once

#include <cstdint>

#include "platform/visio/visiwrap.h"
#include "platform/visio/vvariant.h"
#include "platform/win/win_types.h"

// Item `index` (1..count) of a collection: the status of the host's call, or E_FAIL when the
// call gave no object.
inline HRESULT ItemAt(const CVisioShapes& shapes, std::int32_t index, CVisioShape& shape) {
    const HRESULT hr = shapes.getItem(VVariant::MakeI4(index), shape);
    return FAILED(hr) || shape.IsSet() ? hr : E_FAIL;
}
inline HRESULT ItemAt(const CVisioConnects& connects, std::int32_t index, CVisioConnect& connect) {
    // The index is at most a 16-bit count, so it fits the host's 16-bit index.
    const HRESULT hr = connects.getItem(static_cast<std::int16_t>(index), connect);
    return FAILED(hr) || connect.IsSet() ? hr : E_FAIL;
}

// Calls visit(item) for the items 1..count of `items` in order, while visit returns true.
// Returns S_OK when every item was visited or visit stopped the pass, else the status of the
// item it could not have (see ItemAt).
template <class Item, class Items, class Visit>
HRESULT ForEachItem(Items& items, std::int16_t count, Visit&& visit) {
    for (std::int32_t i = 1; i <= count; ++i) {
        Item item;
        const HRESULT hr = ItemAt(items, i, item);
        if (FAILED(hr)) return hr;
        if (!visit(item)) break;
    }
    return S_OK;
}

// The same for `count` shapes of a collection of shapes, given to visit as CVisioShape&.
template <class Shapes, class Visit>
HRESULT ForEachShape(Shapes& shapes, std::int16_t count, Visit&& visit) {
    return ForEachItem<CVisioShape>(shapes, count, visit);
}

// The same for `count` connections of a shape, given to visit as CVisioConnect&.
template <class Visit>
HRESULT ForEachConnect(const CVisioConnects& connects, std::int16_t count, Visit&& visit) {
    return ForEachItem<CVisioConnect>(connects, count, visit);
}
