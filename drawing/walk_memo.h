// What one drawing walk reads of a shape, and keeps while it walks: the shape's name and what
// it makes the shape, the walk's marks found or written in its data fields, a segment's glued
// ends and the cells at them, and a segment's line cells. Only the walk writes to the drawing
// while it walks, so what it read stays as read; a name or a glued end is asked of the host
// once per walk, not each time the walk comes by.
//
// Part of the drawing reader (drawing_reader.h), shared by its files only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

#include "drawing/display_bindings.h"
#include "drawing/page_context.h"
#include "drawing/shape_access.h"
#include "platform/visio/vbstr.h"
#include "platform/visio/visiwrap.h"

namespace drawing_walk {

// The two mark fields of a walk: Data3 holds the visit mark, Data2 the hub mark.
enum class MarkField { Visit, Hub };

// The mark a segment or hub is entered by: the visit mark when it is reached from a body or
// while a hub is crossed (lanNumber 0), else the hub mark of its numbering through a hub.
inline MarkField EntryField(int32_t lanNumber) {
    return lanNumber == 0 ? MarkField::Visit : MarkField::Hub;
}

// What the walk takes a shape for, by the beginning of its name; the names begin differently,
// but every hublet's name also begins as a hub's does.
enum class ShapeKind { Other, Seg, Bridge, IBridge, Hub, Hublet, EndStation };

// A hub or a hublet.
inline bool IsHub(ShapeKind kind) { return kind == ShapeKind::Hub || kind == ShapeKind::Hublet; }

// One glued end of a segment: its connection, the shape it is glued to and what that shape is.
// The segment's own cell at the end ("BeginX", "EndX") is read when first asked for: only a
// segment that a port is made on needs it.
struct GluedEnd {
    CVisioConnect connect;
    CVisioShape to;
    ShapeKind toKind = ShapeKind::Other;
    VBstr fromCell;  // kept wide: it is only compared, with another end's and with "BeginX"
    bool fromCellRead = false;
};

// A segment's glued ends, kept in the walk's own storage (see WalkMemo).
using GluedEnds = std::pmr::vector<GluedEnd>;

// The line cells of one segment, each looked up once however many ports draw the segment.
class SegmentCells {
  public:
    enum Name {
        BeginArrow,
        EndArrow,
        BeginArrowSize,
        EndArrowSize,
        LinePattern,
        LineColor,
        LineWeight,
        kNames
    };

    explicit SegmentCells(const CVisioShape& segment) : segment_(segment) {}

    // The cell as GetNamedCell gives it: empty when the look-up failed, and looked up again
    // when asked again.
    void Get(Name name, CVisioCell& cell) {
        static const VBstr kWide[kNames] = {VBstr(u"BeginArrow"),     VBstr(u"EndArrow"),
                                            VBstr(u"BeginArrowSize"), VBstr(u"EndArrowSize"),
                                            VBstr(u"LinePattern"),    VBstr(u"LineColor"),
                                            VBstr(u"LineWeight")};
        if (!found_[name])
            found_[name] = SUCCEEDED(GetNamedCell(segment_, kWide[name], cells_[name]));
        cell = cells_[name];
    }

    // The display record of the ports drawn on the segment, bound on first asking: the two
    // ports of a segment between bridges share it.
    const std::shared_ptr<PortSegmentDisplay>& SharedDisplay() {
        if (display_ == nullptr) {
            display_ = std::make_shared<PortSegmentDisplay>();
            display_->shape = segment_;
            Get(LinePattern, display_->linePattern);
            Get(LineColor, display_->lineColor);
            Get(LineWeight, display_->lineWeight);
        }
        return display_;
    }

  private:
    CVisioShape segment_;
    std::array<CVisioCell, kNames> cells_;
    std::array<bool, kNames> found_{};
    std::shared_ptr<PortSegmentDisplay> display_;
};

// What one walk has read of the drawing and marked in it, so that it asks the host only once
// per walk for a shape's name, a segment's glued ends and line cells, or whether a shape
// holds one of the walk's marks. Shapes are told apart by their object (the host gives one
// object per shape); a shape not met before is read from the host, so a host that gave one
// shape as two objects would only be asked more often. A failed read is not kept: asked
// again, the host is asked again.
class WalkMemo {
  public:
    explicit WalkMemo(const PageContext& page);
    ~WalkMemo();
    WalkMemo(const WalkMemo&) = delete;
    WalkMemo& operator=(const WalkMemo&) = delete;

    // The shape's name; empty when it cannot be read.
    const CString& Name(const CVisioShape& shape) { return Named(shape).name; }
    // What its name makes the shape (Other when the name cannot be read).
    ShapeKind Kind(const CVisioShape& shape) { return Named(shape).kind; }

    // Room for the shapes of a page of `count` shapes, so that the memory of them is not
    // rebuilt as they come.
    void Expect(std::int16_t count);

    // Whether the shape's field holds this walk's mark; a failed read ends the walk with its
    // status.
    HRESULT Holds(const CVisioShape& shape, MarkField field, bool& holds) {
        return Holds(shape, Of(shape).Marked(field), field, holds);
    }

    // Whether the walk has found or written its mark in the shape's field already: entering
    // it would then ask the host nothing and enter nothing.
    bool Entered(const CVisioShape& shape, MarkField field) { return Of(shape).Marked(field); }

    // Enters `shape` once per walk and field: `entered` is false when the field already holds
    // this walk's mark; otherwise the mark is written and `entered` is true. A failed read or
    // write ends the walk with its status: a mark that cannot be read or kept never matches,
    // and the walk would enter the same shapes again and again.
    HRESULT Enter(const CVisioShape& shape, MarkField field, bool& entered) {
        entered = false;
        bool& marked = Of(shape).Marked(field);
        bool holds = false;
        HRESULT hr = Holds(shape, marked, field, holds);
        if (FAILED(hr) || holds) return hr;
        hr = field == MarkField::Visit ? shape.putData3(Mark(field)) : shape.putData2(Mark(field));
        entered = marked = SUCCEEDED(hr);
        return hr;
    }

    // The segment's glued ends in the order of its connections; a failed read of the list, a
    // connection or its to-shape ends the walk with its status.
    HRESULT Ends(const CVisioShape& segment, GluedEnds*& ends) {
        Known& known = Of(segment);
        ends = &known.ends;
        return known.endsRead ? S_OK : ReadEnds(segment, known);
    }

    // The segment's line cells.
    SegmentCells& Cells(const CVisioShape& segment) {
        Known& known = Of(segment);
        if (!known.cells) known.cells.emplace(segment);
        return *known.cells;
    }

  private:
    struct Known {
        // Made by the memory of shapes in its storage, which the ends are kept in too.
        using allocator_type = std::pmr::polymorphic_allocator<>;
        explicit Known(const allocator_type& storage) : ends(storage) {}

        CVisioShape shape;  // held, so that its object is not another shape's while kept
        bool named = false;
        CString name;
        ShapeKind kind = ShapeKind::Other;
        bool visitMark = false;
        bool hubMark = false;
        bool endsRead = false;
        GluedEnds ends;
        std::optional<SegmentCells> cells;

        bool& Marked(MarkField field) { return field == MarkField::Visit ? visitMark : hubMark; }
    };

    // Reading a segment's ends and a shape's name, done once per shape, are kept out of line,
    // so that asking again, the usual case, stays small where the walk asks.
    [[gnu::noinline]] HRESULT ReadEnds(const CVisioShape& segment, Known& known);
    [[gnu::noinline]] void ReadName(const CVisioShape& shape, Known& known);

    // Holds above, with the shape's memory of the mark.
    HRESULT Holds(const CVisioShape& shape, bool& marked, MarkField field, bool& holds) {
        holds = marked;
        if (holds) return S_OK;
        VBstr held;
        const HRESULT hr = field == MarkField::Visit ? shape.getData3(held) : shape.getData2(held);
        holds = marked = SUCCEEDED(hr) && held.Text() == Mark(field).Text();
        return hr;
    }

    // The memory of the shapes is found by their objects in a table of slots kept less than
    // half full, of a size that is a power of two: a look-up goes from the slot its object
    // hashes to on, slot by slot, to the object's slot or to an empty one, where a shape not
    // met before is entered.
    struct Slot {
        const IVShape* object = nullptr;
        Known* known = nullptr;  // none in an empty slot
    };
    static constexpr std::size_t kFirstSlots = 64;

    Known& Of(const CVisioShape& shape) {
        const IVShape* object = shape.GetInterface();
        for (std::size_t i = SlotOf(object);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.known == nullptr) return Enter(slot, shape);
            if (slot.object == object) return *slot.known;
        }
    }
    // The top bits of the object's address times 2^64 over the golden ratio, which spreads
    // addresses that differ only in their low bits.
    std::size_t SlotOf(const IVShape* object) const {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    // Entering a shape and resizing the table are kept out of line: they are rare, and the
    // look-up, inlined where the walk asks, stays small.
    [[gnu::noinline]] Known& Enter(Slot& slot, const CVisioShape& shape);
    // A table of `size` slots (a power of two), with every shape entered so far.
    [[gnu::noinline]] void Resize(std::size_t size);
    Known& Named(const CVisioShape& shape) {
        Known& known = Of(shape);
        if (!known.named) ReadName(shape, known);
        return known;
    }
    const VBstr& Mark(MarkField field) const {
        return field == MarkField::Visit ? visitMark_ : hubMark_;
    }

    // What is kept of the shapes (and a segment's ends) goes all at once when the walk ends:
    // it is made in storage of the walk's own, given out in turn, rather than one allocation
    // per shape.
    std::pmr::monotonic_buffer_resource storage_;
    std::vector<Slot> slots_;
    int shift_ = 0;            // 64 less the number of bits of a slot's index
    std::size_t entered_ = 0;  // shapes in the table
    VBstr visitMark_;
    VBstr hubMark_;
};

}  // namespace drawing_walk
