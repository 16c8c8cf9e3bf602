// A tiny in-memory object model for the SDK's tests: an application with one
// page of named shapes, each with named cells. Counts references so tests can
// see leaks and double releases; records what was triggered.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/visio/vis_iface.h"

namespace fake {

// Stands in for the host's object model, so SDK code can be run without a host. Calls walk from
// Application to Page, Shapes, Shape and Cell, and every pointer handed out carries a reference
// that the caller must release. The count starts at one for the creator and the object deletes
// itself at zero. Application, Shapes, Shape and Cell share one World, where Trigger leaves its
// record and tests set answers. Pages, shapes and the event list are long-lived objects, while a
// cell is built anew by each look-up. Events run apart from that walk: EventList holds the sinks
// and Fire calls them.
template <class I, VIid kIid>
class Counted : public I {
  public:
    std::uint32_t AddRef() override { return ++refs; }
    // The new count is kept in a local because refs no longer exists once the object has deleted
    // itself.
    std::uint32_t Release() override {
        std::uint32_t left = --refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT QueryInterface(VIid iid, void** out) override {
        return QuerySingleInterface<I>(this, kIid, iid, out);
    }
    std::atomic<std::uint32_t> refs{1};
};

// Shared by every object of one model.
struct World {
    std::vector<std::string> triggered;  // "shape!cell" per Trigger
    HRESULT countResult = S_OK;          // what Shapes.Count answers
    std::function<void()> onTrigger;     // runs inside Trigger, like an add-on run
};

// Holds World by shared_ptr, so a cell a client still keeps can be triggered after the application
// object is gone.
class Cell final : public Counted<IVCell, VIid::Cell> {
  public:
    Cell(std::shared_ptr<World> w, std::string owner, std::string name)
        : world(std::move(w)), owner(std::move(owner)), name(std::move(name)) {}
    HRESULT get_Formula(VBstr* out) override {
        *out = VBstr::FromUtf8("formula of " + name);
        return S_OK;
    }
    // Accepts the text and drops it: get_Formula keeps answering "formula of " plus the cell name.
    HRESULT put_Formula(const VBstr&) override { return S_OK; }
    HRESULT get_Name(VBstr* out) override {
        *out = VBstr::FromUtf8(name);
        return S_OK;
    }
    HRESULT GlueTo(IVCell*) override { return E_NOTIMPL; }
    HRESULT GlueToAt(IVCell*, std::int32_t) override { return E_NOTIMPL; }
    // The record is made before the callback, so onTrigger already finds its own entry, such as
    // "Bridge.1!User.Pavlen".
    HRESULT Trigger() override {
        world->triggered.push_back(owner + "!" + name);
        if (world->onTrigger) world->onTrigger();
        return S_OK;
    }
    std::shared_ptr<World> world;
    std::string owner, name;
};

class Shape final : public Counted<IVShape, VIid::Shape> {
  public:
    Shape(std::shared_ptr<World> w, std::string name, std::vector<std::string> cells)
        : world(std::move(w)), name(std::move(name)), cells(std::move(cells)) {}
    HRESULT get_Name(VBstr* out) override {
        *out = VBstr::FromUtf8(name);
        return S_OK;
    }
    // The match is exact and case-sensitive. The new cell's first reference goes straight to the
    // caller, so no AddRef is needed; a miss leaves null and VIS_E_NOCELL.
    HRESULT get_Cells(const VBstr& cell, IVCell** out) override {
        *out = nullptr;
        for (const auto& c : cells)
            if (c == cell.ToUtf8()) {
                *out = new Cell(world, name, c);
                return S_OK;
            }
        return VIS_E_NOCELL;
    }
    HRESULT get_Text(VBstr* out) override {
        *out = VBstr(u"text");
        return S_OK;
    }
    HRESULT put_Text(const VBstr&) override { return S_OK; }
    HRESULT get_Data1(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Data1(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_Data2(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Data2(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_Data3(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Data3(const VBstr&) override { return E_NOTIMPL; }
    // Cells are reachable by name only; this agrees with get_CellsSRCExists, which answers 0 for
    // every position.
    HRESULT get_CellsSRC(std::int16_t, std::int16_t, std::int16_t, IVCell** out) override {
        *out = nullptr;
        return VIS_E_NOCELL;
    }
    HRESULT get_CellsSRCExists(std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                               std::int16_t* out) override {
        *out = 0;
        return S_OK;
    }
    HRESULT get_Shapes(IVShapes** out) override { return None(out); }
    HRESULT get_Parent(IVShape** out) override {
        *out = nullptr;
        return VIS_E_NOPARENT;
    }
    HRESULT get_Connects(IVConnects** out) override { return None(out); }
    HRESULT get_FromConnects(IVConnects** out) override { return None(out); }
    HRESULT get_UniqueID(std::int16_t, VBstr*) override { return E_NOTIMPL; }
    HRESULT DeleteSection(std::int16_t) override { return S_OK; }
    // Stores nothing. The fixed answers, 7 here and 8 from AddNamedRow, let a caller tell which
    // call its row came from.
    HRESULT AddRow(std::int16_t, std::int16_t, std::int16_t, std::int16_t* row) override {
        *row = 7;
        return S_OK;
    }
    HRESULT AddNamedRow(std::int16_t, const VBstr&, std::int16_t, std::int16_t* row) override {
        *row = 8;
        return S_OK;
    }
    // Clears the out pointer before failing, so a caller never reads an uninitialised one. Static,
    // because Application uses it too.
    template <class T>
    static HRESULT None(T** out) {
        *out = nullptr;
        return E_NOTIMPL;
    }
    std::shared_ptr<World> world;
    std::string name;
    std::vector<std::string> cells;
};

// Owns one reference on each shape in items, taken over from new in Add.
class Shapes final : public Counted<IVShapes, VIid::Shapes> {
  public:
    explicit Shapes(std::shared_ptr<World> w) : world(std::move(w)) {}
    // Releases instead of deleting, so a shape that a client still holds outlives the collection.
    ~Shapes() override {
        for (Shape* s : items) s->Release();
    }
    void Add(const std::string& name, std::vector<std::string> cells) {
        items.push_back(new Shape(world, name, std::move(cells)));
    }
    // The count is written even when countResult is a failure, so a test can check that callers go
    // by the result and not by the number.
    HRESULT get_Count(std::int16_t* out) override {
        *out = static_cast<std::int16_t>(items.size());
        return world->countResult;
    }
    // Takes a name or a one-based number. With two shapes, 2 gives items[1], while 0 and 3 give
    // DISP_E_BADINDEX.
    HRESULT get_Item(const VVariant& index, IVShape** out) override {
        *out = nullptr;
        std::int32_t i = 0;
        if (index.Type() == VVarType::Bstr) {
            // With duplicate names the shape added first is found.
            for (Shape* s : items)
                if (s->name == index.AsBstr().ToUtf8()) {
                    *out = s;
                    s->AddRef();
                    return S_OK;
                }
            return DISP_E_BADINDEX;
        }
        // A variant that yields no integer is unsupported rather than out of range, hence the
        // different code.
        if (!index.GetInteger(&i)) return E_NOTIMPL;
        if (i < 1 || i > static_cast<std::int32_t>(items.size())) return DISP_E_BADINDEX;
        *out = items[static_cast<std::size_t>(i - 1)];
        (*out)->AddRef();
        return S_OK;
    }
    std::shared_ptr<World> world;
    std::vector<Shape*> items;
};

class Page final : public Counted<IVPage, VIid::Page> {
  public:
    explicit Page(std::shared_ptr<World> w) : shapes(new Shapes(std::move(w))) {}
    ~Page() override { shapes->Release(); }
    HRESULT get_Shapes(IVShapes** out) override {
        *out = shapes;
        shapes->AddRef();
        return S_OK;
    }
    Shapes* shapes;
};

// Writes through a flag owned by the Advise entry, so Delete may be called only until
// EventList::Clear drops that entry.
class Event final : public Counted<IVEvent, VIid::Event> {
  public:
    explicit Event(bool* alive) : alive(alive) {}
    HRESULT Delete() override {
        *alive = false;
        return S_OK;
    }
    bool* alive;
};

// Keeps every advise with its sink; Fire calls the sinks of a code that are still advised.
class EventList final : public Counted<IVEventList, VIid::EventList> {
  public:
    struct Advise {
        std::int16_t code;
        IVisEventProc* sink;
        // On the heap so that its address stays the same when advises grows and moves its entries;
        // Event keeps that address.
        std::unique_ptr<bool> alive;
    };
    ~EventList() override { Clear(); }
    // The reference gained from QueryInterface is kept in the entry until Clear. A sink without
    // the EventProc interface is refused and nothing is recorded.
    HRESULT AddAdvise(std::int16_t code, const VVariant& sink, const VBstr&, const VBstr&,
                      IVEvent** out) override {
        *out = nullptr;
        void* proc = nullptr;
        if (!sink.AsUnknown() || FAILED(sink.AsUnknown()->QueryInterface(VIid::EventProc, &proc)))
            return E_INVALIDARG;
        advises.push_back(
            Advise{code, static_cast<IVisEventProc*>(proc), std::make_unique<bool>(true)});
        *out = new Event(advises.back().alive.get());
        return S_OK;
    }
    // A sink may delete events while this loop runs: Delete flips a flag and leaves the vector as
    // it is.
    void Fire(std::int16_t code, IUnknown* subject) {
        for (auto& a : advises)
            if (a.code == code && *a.alive)
                a.sink->VisEventProc(code, subject, 0, 0, subject, VVariant(), nullptr);
    }
    // Deleted advises stay in the vector with their sinks held, so the flags are counted and not
    // the entries.
    std::size_t Live() const {
        std::size_t n = 0;
        for (const auto& a : advises) n += *a.alive ? 1 : 0;
        return n;
    }
    // Drops every sink (what the host does before it unloads an add-on library).
    void Clear() {
        for (auto& a : advises) a.sink->Release();
        advises.clear();
    }
    std::vector<Advise> advises;
};

class Application final : public Counted<IVApplication, VIid::Application> {
  public:
    // World is declared before page and so is ready when the page receives it.
    Application() : world(std::make_shared<World>()), page(new Page(world)) {}
    ~Application() override {
        if (page) page->Release();
        events->Release();
    }
    // After DropPage this still succeeds, with a null page; callers must check the pointer as well
    // as the result.
    HRESULT get_ActivePage(IVPage** out) override {
        *out = page;
        if (page) page->AddRef();
        return S_OK;
    }
    HRESULT get_ActiveDocument(IVDocument** out) override { return Shape::None(out); }
    HRESULT get_ActiveWindow(IVWindow** out) override { return Shape::None(out); }
    HRESULT get_Version(VBstr* out) override {
        *out = VBstr(u"11.0");
        return S_OK;
    }
    HRESULT get_EventList(IVEventList** out) override {
        *out = events;
        events->AddRef();
        return S_OK;
    }
    HRESULT get_IsUndoingOrRedoing(std::int16_t* out) override {
        *out = 0;
        return S_OK;
    }
    HRESULT get_CustomToolbars(IVUIObject** out) override { return Shape::None(out); }
    HRESULT get_BuiltInToolbars(std::int16_t, IVUIObject** out) override {
        return Shape::None(out);
    }
    // No active page from now on.
    void DropPage() {
        // Gives up only the model's own reference; a page that a client holds stays usable.
        page->Release();
        page = nullptr;
    }
    // Needs the page, so shapes must be added before DropPage.
    void AddShape(const std::string& name, std::vector<std::string> cells = {}) {
        page->shapes->Add(name, std::move(cells));
    }
    std::shared_ptr<World> world;
    Page* page;
    EventList* events = new EventList();
};

}  // namespace fake
