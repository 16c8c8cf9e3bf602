// What the drawing walk reads of a shape; see walk_memo.h.
#include "drawing/walk_memo.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "drawing/host_collection.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace drawing_walk {

namespace {

// The name is compared in the wide form it arrives in.
ShapeKind KindOf(const VBstr& name) {
    if (BstrStartsWith(name, names::Seg)) return ShapeKind::Seg;
    if (BstrStartsWith(name, names::Bridge)) return ShapeKind::Bridge;
    if (BstrStartsWith(name, names::IBridge)) return ShapeKind::IBridge;
    // Tested before Hub: a hublet's name also passes the Hub test, so in the other order it would
    // come out as Hub.
    if (BstrStartsWith(name, names::Hublet)) return ShapeKind::Hublet;
    if (BstrStartsWith(name, names::Hub)) return ShapeKind::Hub;
    if (BstrStartsWith(name, names::EndStation)) return ShapeKind::EndStation;
    return ShapeKind::Other;
}

}  // namespace

WalkMemo::WalkMemo(const PageContext& page)
    : visitMark_(page.visitMark.ToWide()), hubMark_(page.hubMark.ToWide()) {
    // Of needs a table with an empty slot and a matching shift_ before its first look-up.
    Resize(kFirstSlots);
}

WalkMemo::~WalkMemo() {
    // storage_ gives its memory back without running destructors, so the host objects and strings
    // held by each Known are released here.
    for (const Slot& slot : slots_)
        if (slot.known != nullptr) std::destroy_at(slot.known);
}

void WalkMemo::Expect(std::int16_t count) {
    const auto shapes = static_cast<std::size_t>(std::max<std::int16_t>(count, 0));
    // For 32 shapes this gives bit_ceil(65) = 128 slots, so entering them all never reaches the
    // half-full limit in Enter. The table is only ever grown.
    const std::size_t size = std::bit_ceil(2 * shapes + 1);
    if (size > slots_.size()) Resize(size);
}

HRESULT WalkMemo::ReadEnds(const CVisioShape& segment, Known& known) {
    // A read that failed part way may have left ends here; a retry starts afresh so that none is
    // kept twice.
    known.ends.clear();
    CVisioConnects connects;
    HRESULT hr = segment.getConnects(connects);
    if (FAILED(hr)) return hr;
    std::int16_t count = 0;
    hr = connects.getCount(count);
    if (FAILED(hr)) return hr;
    known.ends.reserve(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
    HRESULT to = S_OK;
    hr = ForEachConnect(connects, count, [&](CVisioConnect& connect) {
        // Made in place; an end whose to-shape cannot be read is not kept.
        GluedEnd& end = known.ends.emplace_back();
        end.connect = std::move(connect);
        to = end.connect.getToSheet(end.to);
        if (FAILED(to)) {
            known.ends.pop_back();
            return false;
        }
        // Kind may enter the shape and resize the table; known and end stay valid because slots
        // only point to the Known objects, which do not move.
        end.toKind = Kind(end.to);
        return true;
    });
    if (FAILED(hr)) return hr;
    if (FAILED(to)) return to;
    // Set only after a complete read, so that Ends reads again after a failure.
    known.endsRead = true;
    return hr;
}

void WalkMemo::ReadName(const CVisioShape& shape, Known& known) {
    VBstr wide;
    known.named = SUCCEEDED(shape.getName(wide));
    known.name = CString::FromWide(wide.Text());
    known.kind = KindOf(wide);
}

WalkMemo::Known& WalkMemo::Enter(Slot& slot, const CVisioShape& shape) {
    Known* known = std::pmr::polymorphic_allocator<>(&storage_).new_object<Known>();
    known->shape = shape;
    slot = {shape.GetInterface(), known};
    // The 32nd shape in 64 slots doubles the table to 128. slot dangles after that, so the result
    // is returned through known.
    if (2 * ++entered_ >= slots_.size()) Resize(2 * slots_.size());
    return *known;
}

void WalkMemo::Resize(std::size_t size) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    // 64 slots give a shift of 58, leaving the top 6 bits as an index from 0 to 63. It is set
    // before the loop because SlotOf uses it to place each old entry anew.
    shift_ = 64 - std::countr_zero(size);
    for (const Slot& entry : old) {
        if (entry.known == nullptr) continue;
        std::size_t i = SlotOf(entry.object);
        while (slots_[i].known != nullptr) i = (i + 1) & (size - 1);
        slots_[i] = entry;
    }
}

}  // namespace drawing_walk
