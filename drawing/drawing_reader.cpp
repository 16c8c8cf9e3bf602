// The drawing walk; see drawing_reader.h.
#include "drawing/drawing_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <optional>
#include <utility>
#include <vector>

#include "drawing/bridge_builder.h"
#include "drawing/display_bindings.h"
#include "drawing/display_tables.h"
#include "drawing/number_text.h"
#include "drawing/port_boxes.h"
#include "drawing/shape_access.h"
#include "engine/rst_bridge.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "platform/visio/vis_status.h"
#include "platform/visio/vvariant.h"
#include "platform/win/win_uuid.h"
#include "shared/error_codes.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The two mark fields of a walk: Data3 holds the visit mark, Data2 the hub mark.
enum class MarkField { Visit, Hub };

// The mark a segment or hub is entered by: the visit mark when it is reached from a body or
// while a hub is crossed (lanNumber 0), else the hub mark of its numbering through a hub.
MarkField EntryField(int32_t lanNumber) {
    return lanNumber == 0 ? MarkField::Visit : MarkField::Hub;
}

// What the walk takes a shape for, by the beginning of its name; the names begin differently,
// but every hublet's name also begins as a hub's does.
enum class ShapeKind { Other, Seg, Bridge, IBridge, Hub, Hublet, EndStation };

// The name is compared in the wide form it arrives in.
ShapeKind KindOf(const VBstr& name) {
    if (BstrStartsWith(name, names::Seg)) return ShapeKind::Seg;
    if (BstrStartsWith(name, names::Bridge)) return ShapeKind::Bridge;
    if (BstrStartsWith(name, names::IBridge)) return ShapeKind::IBridge;
    if (BstrStartsWith(name, names::Hublet)) return ShapeKind::Hublet;
    if (BstrStartsWith(name, names::Hub)) return ShapeKind::Hub;
    if (BstrStartsWith(name, names::EndStation)) return ShapeKind::EndStation;
    return ShapeKind::Other;
}

// A hub or a hublet.
bool IsHub(ShapeKind kind) { return kind == ShapeKind::Hub || kind == ShapeKind::Hublet; }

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
    explicit WalkMemo(const PageContext& page)
        : visitMark_(page.visitMark.ToWide()), hubMark_(page.hubMark.ToWide()) {
        Resize(kFirstSlots);
    }
    ~WalkMemo() {
        for (const Slot& slot : slots_)
            if (slot.known != nullptr) std::destroy_at(slot.known);
    }
    WalkMemo(const WalkMemo&) = delete;
    WalkMemo& operator=(const WalkMemo&) = delete;

    // The shape's name; empty when it cannot be read.
    const CString& Name(const CVisioShape& shape) { return Named(shape).name; }
    // What its name makes the shape (Other when the name cannot be read).
    ShapeKind Kind(const CVisioShape& shape) { return Named(shape).kind; }

    // Room for the shapes of a page of `count` shapes, so that the memory of them is not
    // rebuilt as they come.
    void Expect(std::int16_t count) {
        const auto shapes = static_cast<std::size_t>(std::max<std::int16_t>(count, 0));
        const std::size_t size = std::bit_ceil(2 * shapes + 1);
        if (size > slots_.size()) Resize(size);
    }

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
    [[gnu::noinline]] HRESULT ReadEnds(const CVisioShape& segment, Known& known) {
        known.ends.clear();
        CVisioConnects connects;
        HRESULT hr = segment.getConnects(connects);
        if (FAILED(hr)) return hr;
        std::int16_t count = 0;
        hr = connects.getCount(count);
        if (FAILED(hr)) return hr;
        known.ends.reserve(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
        for (std::int32_t i = 1; i <= count; ++i) {
            GluedEnd end;
            hr = connects.getItem(static_cast<std::int16_t>(i), end.connect);
            if (FAILED(hr)) return hr;
            hr = end.connect.getToSheet(end.to);
            if (FAILED(hr)) return hr;
            end.toKind = Kind(end.to);
            known.ends.push_back(std::move(end));
        }
        known.endsRead = true;
        return hr;
    }
    [[gnu::noinline]] void ReadName(const CVisioShape& shape, Known& known) {
        VBstr wide;
        known.named = SUCCEEDED(shape.getName(wide));
        known.name = CString::FromWide(wide.Text());
        known.kind = KindOf(wide);
    }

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
    [[gnu::noinline]] Known& Enter(Slot& slot, const CVisioShape& shape) {
        Known* known = std::pmr::polymorphic_allocator<>(&storage_).new_object<Known>();
        known->shape = shape;
        slot = {shape.GetInterface(), known};
        if (2 * ++entered_ >= slots_.size()) Resize(2 * slots_.size());
        return *known;
    }
    // A table of `size` slots (a power of two), with every shape entered so far.
    [[gnu::noinline]] void Resize(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        shift_ = 64 - std::countr_zero(size);
        for (const Slot& entry : old) {
            if (entry.known == nullptr) continue;
            std::size_t i = SlotOf(entry.object);
            while (slots_[i].known != nullptr) i = (i + 1) & (size - 1);
            slots_[i] = entry;
        }
    }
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

// One walk over the page: its context and what it has read so far.
struct Walk {
    PageContext& page;
    WalkMemo memo;
};

// The name of the segment's cell at a glued end, read once; a failed read of the cell ends the
// walk with its status, a name that cannot be read is empty (and read again when asked again).
HRESULT FromCellOf(GluedEnd& end) {
    if (end.fromCellRead) return S_OK;
    CVisioCell from;
    const HRESULT hr = end.connect.getFromCell(from);
    if (FAILED(hr)) return hr;
    end.fromCellRead = SUCCEEDED(from.getName(end.fromCell));
    return hr;
}

// The name of the segment's cell at the end glued to `body` by `connect`. The segment's ends
// hold it when only one of them is glued to the body, and it is read with them, once; the
// two ends of a segment glued to the body at both are told apart by the port's connection.
HRESULT OwnEndCell(GluedEnds& ends, const CVisioShape& body, const CVisioConnect& connect,
                   VBstr& cell) {
    HRESULT hr = S_OK;
    GluedEnd* own = nullptr;
    int32_t onBody = 0;
    for (GluedEnd& end : ends) {
        if (end.to.GetInterface() != body.GetInterface()) continue;
        own = &end;
        ++onBody;
    }
    if (onBody == 1) {
        hr = FromCellOf(*own);
        cell = own->fromCell;
        return hr;
    }
    CVisioCell from;
    hr = connect.getFromCell(from);
    if (FAILED(hr)) return hr;
    from.getName(cell);  // one that cannot be read is empty
    return hr;
}

// The segment's first glued end whose cell is not `exceptCell` (none when the segment has no
// other glued end).
HRESULT FarEnd(GluedEnds& ends, const VBstr& exceptCell, const GluedEnd*& far) {
    far = nullptr;
    HRESULT hr = S_OK;
    for (GluedEnd& end : ends) {
        hr = FromCellOf(end);
        if (FAILED(hr)) return hr;
        if (end.fromCell.Text() == exceptCell.Text()) continue;  // an unread name is empty
        far = &end;
        return hr;
    }
    return hr;
}

// First pass: a segment glued to no bridge body gets the plain look of no LAN, its number
// text when segment numbers are shown, and a record of its own.
HRESULT ResetLooseSegment(Walk& walk, const CVisioShape& segment, const CString& name) {
    GluedEnds* ends = nullptr;
    const HRESULT hr = walk.memo.Ends(segment, ends);
    if (FAILED(hr)) return hr;
    for (const GluedEnd& end : *ends)
        if (end.toKind == ShapeKind::IBridge) return hr;
    PageContext& page = walk.page;
    auto display = std::make_shared<SimSegDisplay>();
    display->shape = segment;
    SegmentCells cells(segment);
    CVisioCell cell;
    cells.Get(SegmentCells::BeginArrow, cell);
    PutCellFormula(cell, "0");
    cells.Get(SegmentCells::EndArrow, cell);
    PutCellFormula(cell, "0");
    cells.Get(SegmentCells::LinePattern, display->linePattern);
    PutCellFormula(display->linePattern, "1");
    cells.Get(SegmentCells::LineColor, display->lineColor);
    PutCellFormula(display->lineColor, "0");
    cells.Get(SegmentCells::LineWeight, display->lineWeight);
    PutCellFormula(display->lineWeight, SegLineWeight(page.settings.lineEndSize).wide);
    PutShapeText(segment, page.showSegmentNumbers ? SegmentNumberText(name) : CString());
    SimSeg* record = new SimSeg();
    record->owner = page.scenario;
    record->name = name.Str();
    record->display = std::move(display);
    page.scenario->AddSimSeg(record);
    return hr;
}

// The port's segment end, its far end and the segment's line cells become the port's
// display bindings; the segment's line cells and text are shared with the segment's other
// port, when it has one.
void BindPortSegment(RstPort& port, SegmentCells& cells, bool nearIsBegin, bool farOnBridge) {
    using C = SegmentCells;
    RstPortDisplay* d = PortDisplay(port);
    if (d == nullptr) return;
    cells.Get(nearIsBegin ? C::BeginArrow : C::EndArrow, d->nearArrow);
    cells.Get(nearIsBegin ? C::BeginArrowSize : C::EndArrowSize, d->nearArrowSize);
    if (!farOnBridge) {
        cells.Get(nearIsBegin ? C::EndArrow : C::BeginArrow, d->farArrow);
        cells.Get(nearIsBegin ? C::EndArrowSize : C::BeginArrowSize, d->farArrowSize);
    }
    d->segment = cells.SharedDisplay();
}

// End of a walk: the port boxes go back to their pool; a first pass counts the ports and
// sets the point-to-point state of every Auto port from its LAN's size.
void FinishWalk(PageContext& page) {
    SimWorld* live = page.scenario->GetLiveWorld();
    for (RstBridge* bridge : live->Bridges()) {
        delete bridge->portInfo;
        bridge->portInfo = nullptr;
        if (!page.firstPass) continue;
        bridge->portCount = bridge->PortCount();
    }
    if (page.firstPass) SetAutoPointToPoint(*live);
}

// One pass over the connector ends glued to a shape (a body or a hub), taken one at a time, so
// that the walk can go into the connector of one connection and come back for the next.
class ConnectionPass {
  public:
    // Gets the connections and their count.
    HRESULT Start(const CVisioShape& shape) {
        next_ = 1;
        count_ = 0;
        const HRESULT hr = shape.getFromConnects(connects_);
        if (FAILED(hr)) return hr;
        return connects_.getCount(count_);
    }
    bool AtEnd() const { return next_ > count_; }
    // The next connection and its connector.
    HRESULT Next(CVisioConnect& connect, CVisioShape& from) {
        const HRESULT hr = connects_.getItem(static_cast<std::int16_t>(next_++), connect);
        if (FAILED(hr)) return hr;
        return connect.getFromSheet(from);
    }

  private:
    CVisioConnects connects_;
    std::int32_t next_ = 1;
    std::int16_t count_ = 0;
};

// The port for the segment glued to a bridge body by `connect`, once the segment's walk has
// numbered its LAN: the connection point, its port box and the LAN are checked, the port is
// made and attached, and in a first pass it takes its options and display cells.
HRESULT MakeGluedPort(Walk& walk, RstBridge& bridge, const CVisioShape& body,
                      const CVisioShape& segment, const CVisioConnect& connect) {
    PageContext& page = walk.page;
    // Data1 is read back from the drawing, where anything may stand: only a LAN of this walk
    // is taken.
    SimLan* lan = WalkedLan(page, ShapeData1Hex(segment));
    if (lan == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
    CVisioCell toCell;
    HRESULT r = connect.getToCell(toCell);
    if (FAILED(r)) return r;
    // The cell's name is read as it arrives, in wide text; one that cannot be read is empty.
    VBstr toName;
    toCell.getName(toName);
    if (!BstrStartsWith(toName, names::ConnectionsX)) return ERR_DRAW_NOT_CONNECTION_POINT;
    const int32_t n =
        DigitsAfter(toName.Text(), static_cast<size_t>(names::ConnectionsX.GetLength()));
    if (n < 1 || n > VisPortInfoAy::kPorts) return ERR_DRAW_CONNECTION_POINT_RANGE;
    VisPortInfo& entry = VisPortInfoAy::Of(bridge)->entries[static_cast<size_t>(n)];
    if (!entry.portBox.IsSet()) return ERR_DRAW_PORTNUMB_MISSING;
    if (entry.port != nullptr) return ERR_PORT_TWO_SEGMENTS;
    RstPort& port = MakePort(page, bridge, n, *lan);
    if (page.firstPass)
        ApplyPortBoxOptions(
            ReadPortBoxOptions(ShapeData2(entry.portBox).Str(), ShapeData3(entry.portBox).Str()),
            port);
    GluedEnds* ends = nullptr;
    r = walk.memo.Ends(segment, ends);
    if (FAILED(r)) return r;
    VBstr fromName;
    r = OwnEndCell(*ends, body, connect, fromName);
    if (FAILED(r)) return r;
    const GluedEnd* far = nullptr;
    r = FarEnd(*ends, fromName, far);
    if (FAILED(r)) return r;
    const bool farSet = far != nullptr && far->to.IsSet();
    const ShapeKind farKind = farSet ? far->toKind : ShapeKind::Other;
    const bool farOnBridge = farKind == ShapeKind::IBridge;
    if (page.firstPass)
        BindPortSegment(port, walk.memo.Cells(segment), fromName.Text() == u"BeginX", farOnBridge);
    port.farEndFree = !farSet || IsHub(farKind) || farKind == ShapeKind::EndStation;
    return r;
}

// The walk is depth-first, and a drawing may lead from bridge to bridge round a ring of
// thousands: it keeps the shapes it is inside of on a stack of its own, not on the thread's.
// Each frame is one shape being walked. Resume runs it on from where it stopped until it is
// done, giving its status, or until it needs the shape at the other end of a connection
// walked first: it returns that shape's frame and waits, and is resumed with its status.
// A negative status ends every frame below it with that status.
class WalkFrame {
  public:
    virtual ~WalkFrame() = default;
    virtual std::unique_ptr<WalkFrame> Resume(Walk& walk, HRESULT inner, HRESULT& status) = 0;

  protected:
    // Ends this frame with its result.
    static std::unique_ptr<WalkFrame> Done(HRESULT& status, HRESULT hr) {
        status = hr;
        return nullptr;
    }
};

// Runs the walk from `first` to its end; the result is the first frame's status.
HRESULT RunWalk(Walk& walk, std::unique_ptr<WalkFrame> first) {
    std::vector<std::unique_ptr<WalkFrame>> stack;
    stack.push_back(std::move(first));
    HRESULT status = S_OK;
    while (!stack.empty()) {
        std::unique_ptr<WalkFrame> inner = stack.back()->Resume(walk, status, status);
        if (inner != nullptr)
            stack.push_back(std::move(inner));
        else
            stack.pop_back();
    }
    return status;
}

std::unique_ptr<WalkFrame> SegmentWalk(const CVisioShape& segment, int32_t lanNumber);
std::unique_ptr<WalkFrame> HubWalk(const CVisioShape& hub, int32_t lanNumber);

// A bridge body: builds its bridge, walks every segment glued to it and makes a port for each.
class BridgePortsFrame final : public WalkFrame {
  public:
    explicit BridgePortsFrame(const CVisioShape& body) : body_(body) {}

    std::unique_ptr<WalkFrame> Resume(Walk& walk, HRESULT inner, HRESULT& status) override {
        HRESULT hr = S_OK;
        switch (step_) {
            case Enter: {
                bool entered = false;
                hr = walk.memo.Enter(body_, MarkField::Visit, entered);
                if (FAILED(hr)) return Done(status, hr);
                if (!entered) return Done(status, 0);  // built already in this walk
                CVisioShape group;
                hr = body_.getParent(group);
                // A body standing alone on the page is no bridge's: say so, rather than show
                // the host's status.
                if (hr == VIS_E_NOPARENT || (SUCCEEDED(hr) && !group.IsSet()))
                    return Done(status, ERR_DRAW_BODY_OUTSIDE_GROUP);
                if (FAILED(hr)) return Done(status, hr);
                hr = BuildBridge(walk.page, body_, group, bridge_);
                if (FAILED(hr)) return Done(status, hr);
                hr = pass_.Start(body_);
                if (FAILED(hr)) return Done(status, hr);
                break;
            }
            case AfterSegment:
                // The port is made once the segment's walk has returned, so a bridge first
                // reached through the segment has made its own port on the LAN before this one.
                if (FAILED(inner)) return Done(status, inner);
                hr = MakeGluedPort(walk, *bridge_, body_, segment_, connect_);
                if (FAILED(hr)) return Done(status, hr);
                break;
        }
        while (!pass_.AtEnd()) {
            hr = pass_.Next(connect_, segment_);
            if (FAILED(hr)) return Done(status, hr);
            if (walk.memo.Kind(segment_) != ShapeKind::Seg) continue;
            if (!walk.memo.Entered(segment_, MarkField::Visit)) {
                step_ = AfterSegment;
                return SegmentWalk(segment_, 0);
            }
            // Numbered already in this walk, the segment's walk would end at once: the port
            // is made now.
            hr = MakeGluedPort(walk, *bridge_, body_, segment_, connect_);
            if (FAILED(hr)) return Done(status, hr);
        }
        return Done(status, hr);
    }

  private:
    enum Step { Enter, AfterSegment };
    Step step_ = Enter;
    CVisioShape body_;
    RstBridge* bridge_ = nullptr;
    ConnectionPass pass_;
    CVisioConnect connect_;  // the connection being walked, and its segment
    CVisioShape segment_;
};

// A segment: lanNumber 0 when it is reached from a bridge body or while a hub is crossed,
// else the number of the LAN of the hub through which it is numbered. First its glued ends
// pass the LAN's flags on and number the hubs through it; then, reached from a body or hub,
// the walk crosses it to the bridges and hubs at its ends.
class SegmentFrame final : public WalkFrame {
  public:
    SegmentFrame(const CVisioShape& segment, int32_t lanNumber)
        : segment_(segment), lanNumber_(lanNumber) {}

    std::unique_ptr<WalkFrame> Resume(Walk& walk, HRESULT inner, HRESULT& status) override {
        HRESULT hr = S_OK;
        switch (step_) {
            case Enter: {
                bool entered = false;
                hr = Number(walk, entered);
                if (FAILED(hr)) return Done(status, hr);
                if (!entered) return Done(status, 0);  // numbered already in this role
                hr = walk.memo.Ends(segment_, ends_);
                if (FAILED(hr)) return Done(status, hr);
                step_ = Ends;
                break;
            }
            case Ends:
            case Cross:
                if (FAILED(inner)) return Done(status, inner);
                hr = inner;
                break;
        }
        if (step_ == Ends) {
            while (next_ < ends_->size()) {
                const GluedEnd& end = (*ends_)[next_++];
                if (end.toKind == ShapeKind::EndStation) {
                    lan_->endStation = 1;
                } else if (end.toKind == ShapeKind::IBridge) {
                    onBridge_ = true;
                } else if (IsHub(end.toKind)) {
                    if (end.toKind != ShapeKind::Hublet) lan_->sharedHub = 1;
                    if (!walk.memo.Entered(end.to, EntryField(lan_->id)))
                        return HubWalk(end.to, lan_->id);
                    hr = S_OK;  // numbered through already: its walk would end at once
                }
            }
            if (lanNumber_ != 0) {
                if (!onBridge_) {
                    SimSeg* record = walk.page.scenario->FindSimSeg(walk.memo.Name(segment_).Str());
                    if (record != nullptr) lan_->segments.Add(record);
                }
                return Done(status, hr);
            }
            // Across the segment to the bridges and hubs at its other end.
            next_ = 0;
            step_ = Cross;
        }
        while (next_ < ends_->size()) {
            const GluedEnd& end = (*ends_)[next_++];
            if (end.toKind != ShapeKind::IBridge && !IsHub(end.toKind)) continue;
            // A body built or a hub crossed already in this walk: its walk would end at once.
            if (walk.memo.Entered(end.to, MarkField::Visit)) {
                hr = S_OK;
                continue;
            }
            if (end.toKind == ShapeKind::IBridge) return std::make_unique<BridgePortsFrame>(end.to);
            return HubWalk(end.to, 0);
        }
        return Done(status, hr);
    }

  private:
    // Marks the segment and gives it its LAN: reached from a body or hub and not numbered
    // through a hub in this walk, a new LAN; else the LAN of its number. A failed write of
    // the LAN number is not an error here: the body that reads it back refuses it.
    HRESULT Number(Walk& walk, bool& entered) {
        PageContext& page = walk.page;
        if (lanNumber_ == 0) {
            HRESULT hr = walk.memo.Enter(segment_, MarkField::Visit, entered);
            if (FAILED(hr) || !entered) return hr;
            bool throughHub = false;
            hr = walk.memo.Holds(segment_, MarkField::Hub, throughHub);
            if (FAILED(hr)) return hr;
            if (!throughHub) {
                const int32_t n = page.nextLanNumber++;
                lan_ = new SimLan(page.scenario->GetLiveWorld(), n);
                page.lanArray.SetAtGrow(n, lan_);
                PutShapeData1(segment_, HexText(static_cast<uint32_t>(n)));
                return hr;
            }
            lan_ = WalkedLan(page, ShapeData1Hex(segment_));
            return lan_ == nullptr ? ERR_DRAW_LAN_NOT_ALLOCATED : hr;
        }
        const HRESULT hr = walk.memo.Enter(segment_, MarkField::Hub, entered);
        if (FAILED(hr) || !entered) return hr;
        lan_ = WalkedLan(page, lanNumber_);
        if (lan_ == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
        PutShapeData1(segment_, HexText(static_cast<uint32_t>(lanNumber_)));
        return hr;
    }

    enum Step { Enter, Ends, Cross };
    Step step_ = Enter;
    CVisioShape segment_;
    int32_t lanNumber_;
    SimLan* lan_ = nullptr;
    bool onBridge_ = false;
    GluedEnds* ends_ = nullptr;  // the walk keeps them
    size_t next_ = 0;            // the next end of the pass
};

// A hub or hublet: walks every segment glued to it, with the same lanNumber.
class HubFrame final : public WalkFrame {
  public:
    HubFrame(const CVisioShape& hub, int32_t lanNumber) : hub_(hub), lanNumber_(lanNumber) {}

    std::unique_ptr<WalkFrame> Resume(Walk& walk, HRESULT inner, HRESULT& status) override {
        HRESULT hr = inner;
        if (!started_) {
            started_ = true;
            bool entered = false;
            hr = walk.memo.Enter(hub_, EntryField(lanNumber_), entered);
            if (FAILED(hr)) return Done(status, hr);
            if (!entered) return Done(status, 0);  // walked already in this role
            hr = pass_.Start(hub_);
        }
        if (FAILED(hr)) return Done(status, hr);
        while (!pass_.AtEnd()) {
            CVisioConnect connect;
            CVisioShape from;
            hr = pass_.Next(connect, from);
            if (FAILED(hr)) return Done(status, hr);
            if (walk.memo.Kind(from) != ShapeKind::Seg) continue;
            if (!walk.memo.Entered(from, EntryField(lanNumber_)))
                return SegmentWalk(from, lanNumber_);
            hr = S_OK;  // its walk would end at once
        }
        return Done(status, hr);
    }

  private:
    CVisioShape hub_;
    int32_t lanNumber_;
    bool started_ = false;
    ConnectionPass pass_;
};

std::unique_ptr<WalkFrame> SegmentWalk(const CVisioShape& segment, int32_t lanNumber) {
    return std::make_unique<SegmentFrame>(segment, lanNumber);
}

std::unique_ptr<WalkFrame> HubWalk(const CVisioShape& hub, int32_t lanNumber) {
    return std::make_unique<HubFrame>(hub, lanNumber);
}

// A bridge group on the page: the walk from its first body; a group without one is refused.
HRESULT WalkBridgeGroup(Walk& walk, const CVisioShape& group) {
    CVisioShapes members;
    if (FAILED(group.getShapes(members))) return ERR_DRAW_NO_IBRIDGE;
    std::int16_t count = 0;
    if (FAILED(members.getCount(count))) return ERR_DRAW_NO_IBRIDGE;
    for (std::int32_t j = 1; j <= count; ++j) {
        CVisioShape member;
        if (FAILED(members.getItem(VVariant::MakeI4(j), member))) return ERR_DRAW_NO_IBRIDGE;
        if (walk.memo.Kind(member) != ShapeKind::IBridge) continue;
        // A body built already in this walk, through a segment from another bridge.
        if (walk.memo.Entered(member, MarkField::Visit)) return S_OK;
        return RunWalk(walk, std::make_unique<BridgePortsFrame>(member));
    }
    return ERR_DRAW_NO_IBRIDGE;
}

// The page's shapes, each taken from the host once though a first pass goes over them twice.
// They are asked for in order, from 1.
class PageShapes {
  public:
    // Gets the page's shapes and their count.
    HRESULT Start(const CVisioPage& page, std::int16_t& count) {
        const HRESULT hr = page.getShapes(shapes_);
        if (FAILED(hr)) return hr;
        return shapes_.getCount(count);
    }
    HRESULT Item(std::int32_t i, CVisioShape& shape) {
        const auto index = static_cast<size_t>(i - 1);
        if (index < taken_.size()) {
            shape = taken_[index];
            return S_OK;
        }
        const HRESULT hr = shapes_.getItem(VVariant::MakeI4(i), shape);
        if (SUCCEEDED(hr) && index == taken_.size()) taken_.push_back(shape);
        return hr;
    }

  private:
    CVisioShapes shapes_;
    std::vector<CVisioShape> taken_;
};

}  // namespace

CString MakeGuidString() {
    UUID uuid;
    UuidCreate(&uuid);
    char* text = nullptr;
    UuidToStringA(&uuid, &text);
    CString mark(text != nullptr ? text : "");
    RpcStringFreeA(&text);
    return mark;
}

CString SegmentNumberText(const CString& name) {
    const int32_t dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Mid(dot + 1);
}

SimLan* WalkedLan(const PageContext& page, int64_t n) {
    if (n < 1 || n >= page.nextLanNumber) return nullptr;
    return page.lanArray.GetAt(static_cast<int32_t>(n));
}

HRESULT WalkDrawing(PageContext& page, bool firstPass) {
    page.firstPass = firstPass;
    page.nextLanNumber = 1;
    page.nextBridgeNumber = 1;
    page.lanArray.RemoveAll();
    page.lanArray.SetGrowBy(200);
    page.visitMark = MakeGuidString();
    page.hubMark = MakeGuidString();
    // The LAN array refers to LANs of the world being read; it is emptied on every way out,
    // so that nothing reads it once those LANs may be gone.
    struct EmptyLanArray {
        PageContext& page;
        ~EmptyLanArray() { page.lanArray.RemoveAll(); }
    } emptyAtEnd{page};

    Walk walk{page, WalkMemo(page)};
    PageShapes shapes;
    std::int16_t count = 0;
    HRESULT hr = shapes.Start(page.page, count);
    if (FAILED(hr)) return hr;
    walk.memo.Expect(count);
    if (firstPass) {
        for (std::int32_t i = 1; i <= count; ++i) {
            CVisioShape shape;
            hr = shapes.Item(i, shape);
            if (FAILED(hr)) return hr;
            if (walk.memo.Kind(shape) != ShapeKind::Seg) continue;
            hr = ResetLooseSegment(walk, shape, walk.memo.Name(shape));
            if (FAILED(hr)) return hr;
        }
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        CVisioShape shape;
        hr = shapes.Item(i, shape);
        if (FAILED(hr)) return hr;
        if (walk.memo.Kind(shape) != ShapeKind::Bridge) continue;
        hr = WalkBridgeGroup(walk, shape);
        if (FAILED(hr)) {
            FinishWalk(page);
            return hr;
        }
    }
    FinishWalk(page);
    return hr;
}
