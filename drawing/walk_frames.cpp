// The drawing walk's frame stack; see walk_frames.h.
#include "drawing/walk_frames.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/bridge_builder.h"
#include "drawing/display_bindings.h"
#include "drawing/drawing_reader.h"
#include "drawing/host_collection.h"
#include "drawing/number_text.h"
#include "drawing/port_boxes.h"
#include "drawing/shape_access.h"
#include "engine/rst_bridge.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "platform/visio/vis_status.h"
#include "shared/error_codes.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace drawing_walk {

namespace {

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

// One pass over the connector ends glued to a shape (a body or a hub), taken one at a time, so
// that the walk can go into the connector of one connection and come back for the next: the
// frame that holds it returns between two connections, which a ForEachConnect loop cannot.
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
    // The next connection and its connector; the first connection the host does not give ends
    // the walk, as it ends every pass over a host collection (host_collection.h).
    HRESULT Next(CVisioConnect& connect, CVisioShape& from) {
        const HRESULT hr = ItemAt(connects_, next_++, connect);
        if (FAILED(hr)) return hr;
        return connect.getFromSheet(from);
    }

  private:
    CVisioConnects connects_;
    std::int32_t next_ = 1;
    std::int16_t count_ = 0;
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

}  // namespace

HRESULT WalkFromBody(Walk& walk, const CVisioShape& body) {
    return RunWalk(walk, std::make_unique<BridgePortsFrame>(body));
}

}  // namespace drawing_walk

// Beside the walk, the only one to ask, so that it is inlined where the walk asks.
SimLan* WalkedLan(const PageContext& page, int64_t n) {
    if (n < 1 || n >= page.nextLanNumber) return nullptr;
    return page.lanArray.GetAt(static_cast<int32_t>(n));
}
