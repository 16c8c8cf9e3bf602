/*
 * Ties the drawing model to its interface objects, keeps the advises and delivers queued events to
 * their sinks. Interface objects are made on first request and owned here, so repeated requests
 * for one model object give the same pointer. Delivery takes events off app.events one at a time,
 * resolves the subject to an interface object and calls each matching sink with currentAddon set
 * to the add-on that made the advise. The rest runs add-ons from formulas and decides whether an
 * interface call is counted or made to fail.
 */
#include "host/host.h"

#include <algorithm>

#include "host/com_objects.h"

namespace vhost {

Host::Host() : builtInUI(MakeBuiltInUI()) {}

// Sinks are released in the body, while the members are still alive, since a sink's last Release
// may run code that calls back into the host.
Host::~Host() {
    DropAllAdvises();
    app.events.Clear();
}

namespace {

template <class Make>
ComIdentity* Identity(std::unordered_map<const void*, std::unique_ptr<ComIdentity>>& map,
                      const void* key, Make make) {
    // make runs only on a miss. The map holds unique_ptrs, so a rehash moves the pointers but not
    // the objects, and interface pointers already handed out stay good.
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(key, make()).first;
    return it->second.get();
}

}  // namespace

IVApplication* Host::AppObject() {
    if (!appObject_) appObject_ = MakeAppObject(*this);
    return static_cast<IVApplication*>(appObject_->Unknown());
}

IVDocument* Host::DocObject(Document* d) {
    return static_cast<IVDocument*>(
        Identity(identities_, d, [&] { return MakeDocObject(*this, d); })->Unknown());
}

IVPage* Host::PageObject(Page* p) {
    return static_cast<IVPage*>(
        Identity(identities_, p, [&] { return MakePageObject(*this, p); })->Unknown());
}

// Reached from ShapeObject only while s->object is null. Caching the pointer on the shape spares
// later calls a map lookup.
IVShape* Host::NewShapeObject(Shape* s) {
    shapeObjects_.push_back(MakeShapeObject(*this, s));
    s->object = static_cast<IVShape*>(shapeObjects_.back()->Unknown());
    return s->object;
}

IVWindow* Host::WindowObject(Window* w) {
    return static_cast<IVWindow*>(
        Identity(identities_, w, [&] { return MakeWindowObject(*this, w); })->Unknown());
}

Shape* Host::ShapeOf(IUnknown* object) {
    auto* id = dynamic_cast<ComIdentity*>(object);
    return id ? id->AsShape() : nullptr;
}

// The advise is tagged with the add-on running now, which is how DropAdvisesOf finds it later. An
// advise made inside a handler gets that handler's add-on, because DeliverQueued sets currentAddon
// around the call.
int32_t Host::AddAdvise(int16_t code, IVisEventProc* sink) {
    Advise a;
    a.id = nextAdviseId_++;
    a.code = code;
    a.sink = sink;
    a.addon = currentAddon;
    a.active = true;
    advises_.push_back(a);
    return a.id;
}

// The entry leaves the list before Release, so code run by the sink's destruction finds the list
// already consistent. An unknown id does nothing.
void Host::DeleteAdvise(int32_t id) {
    for (size_t i = 0; i < advises_.size(); ++i) {
        if (advises_[i].id != id) continue;
        IVisEventProc* sink = advises_[i].sink;
        advises_.erase(advises_.begin() + static_cast<std::ptrdiff_t>(i));
        if (sink) sink->Release();
        return;
    }
}

void Host::DropAdvisesOf(int32_t addon) {
    // Ids are gathered first because DeleteAdvise erases from advises_, which would invalidate a
    // loop over it.
    std::vector<int32_t> ids;
    for (const auto& a : advises_)
        if (a.addon == addon) ids.push_back(a.id);
    for (int32_t id : ids) DeleteAdvise(id);
}

void Host::DropAllAdvises() {
    while (!advises_.empty()) DeleteAdvise(advises_.front().id);
}

// Only a Connects subject is built fresh for the event, and the caller must release it through
// *owned. The other kinds return objects the host keeps, with *owned left null.
IUnknown* Host::SubjectOf(const PendingEvent& e, IUnknown** owned) {
    *owned = nullptr;
    switch (e.kind) {
        case SubjectKind::Application:
            return AppObject();
        case SubjectKind::Document:
            return DocObject(static_cast<Document*>(e.subject));
        case SubjectKind::Page:
            return PageObject(static_cast<Page*>(e.subject));
        case SubjectKind::Shape:
            return ShapeObject(static_cast<Shape*>(e.subject));
        case SubjectKind::Window:
            return WindowObject(static_cast<Window*>(e.subject));
        case SubjectKind::Connects:
            *owned = NewConnects(*this, e.connects);
            return *owned;
    }
    return nullptr;
}

// Each event is off the queue before its handlers run, so a nested Deliver can't send it twice.
// Events raised by handlers get higher numbers and go out in this same loop unless a nested call
// takes them first. With 3, 5 and 6 queued and since = 5, 5 and 6 are sent and 3 waits.
void Host::DeliverQueued(uint64_t since) {
    PendingEvent e;
    while (app.events.TakeFrom(since, &e)) {
        // Handlers may add or delete advises: take the ids now and look each one
        // up again right before its call.
        std::vector<int32_t> ids;
        for (const auto& a : advises_)
            if (a.active && a.code == e.code) ids.push_back(a.id);
        IUnknown* owned = nullptr;
        IUnknown* subject = SubjectOf(e, &owned);
        for (int32_t id : ids) {
            const Advise* found = nullptr;
            for (const auto& a : advises_)
                if (a.id == id && a.active) found = &a;
            if (!found) continue;
            // A copy, because the handler may add or delete advises and leave found dangling.
            const Advise advise = *found;
            advise.sink->AddRef();  // survives a Delete made by the handler itself
            // Saved per call, since deliveries can nest and the outer add-on must be current again
            // afterwards.
            const int32_t saved = currentAddon;
            currentAddon = advise.addon;
            if (onDeliver) onDeliver(advise, e);
            VVariant result;
            advise.sink->VisEventProc(e.code, AppObject(), advise.id, static_cast<int32_t>(e.seq),
                                      subject, VVariant(), &result);
            currentAddon = saved;
            advise.sink->Release();
        }
        if (owned) owned->Release();
    }
}

const std::vector<std::string>& InjectableMethods() {
    // Names must match the strings passed to Host::Injected exactly, case included; one missing
    // here trips the assert there in builds that keep asserts.
    static const std::vector<std::string> kMethods = {
        "Application.ActivePage",
        "Page.Shapes",
        "Shapes.Count",
        "Shapes.Item",
        "Shape.Name",
        "Shape.Text",
        "Shape.put_Text",
        "Shape.Data1",
        "Shape.Data2",
        "Shape.Data3",
        "Shape.put_Data1",
        "Shape.put_Data2",
        "Shape.put_Data3",
        "Shape.Cells",
        "Shape.CellsSRC",
        "Shape.CellsSRCExists",
        "Shape.Shapes",
        "Shape.Parent",
        "Shape.Connects",
        "Shape.FromConnects",
        "Shape.UniqueID",
        "Shape.DeleteSection",
        "Shape.AddRow",
        "Shape.AddNamedRow",
        "Cell.Formula",
        "Cell.put_Formula",
        "Cell.Name",
        "Cell.GlueTo",
        "Cell.GlueToAt",
        "Cell.Trigger",
        "Connects.Count",
        "Connects.Item",
        "Connect.FromSheet",
        "Connect.ToSheet",
        "Connect.FromCell",
        "Connect.ToCell",
        "Connect.Index",
        "Window.Selection",
        "Selection.Count",
        "Selection.Item",
        "Document.Name",
        "Document.SetCustomToolbars",
        "Application.ActiveDocument",
        "Application.ActiveWindow",
        "Application.Version",
        "Application.EventList",
        "Application.IsUndoingOrRedoing",
        "Application.CustomToolbars",
        "Application.BuiltInToolbars",
        "EventList.AddAdvise",
        "Event.Delete",
        "UIObject.ToolbarSets",
        "UIObject.UpdateUI",
        "ToolbarSets.ItemAtID",
        "ToolbarSet.Toolbars",
        "Toolbars.Add",
        "Toolbar.Name",
        "Toolbar.Visible",
        "Toolbar.Position",
        "Toolbar.ToolbarItems",
        "ToolbarItems.Add",
        "ToolbarItem.TooltipText",
        "ToolbarItem.AddOnName",
        "ToolbarItem.AddOnArgs",
        "ToolbarItem.CntrlType",
        "ToolbarItem.Priority",
        "ToolbarItem.FaceID",
        "ToolbarItem.Enabled",
        "ToolbarItem.State",
    };
    return kMethods;
}

bool IsInjectableMethod(const std::string& method) {
    const auto& all = InjectableMethods();
    return std::find(all.begin(), all.end(), method) != all.end();
}

bool Host::EvaluateFormula(const std::string& formula) {
    std::string name, args;
    // An empty runAddon hook counts as nothing run, and calling an empty std::function would
    // throw.
    if (!ParseRunAddonWArgs(formula, &name, &args) || !runAddon) return false;
    return runAddon(name, args);
}

// Counting comes first, so a call made to fail is counted too. A negative status is passed on as
// the HRESULT; zero or a positive one would read as success, so VIS_E_INJECTED replaces it. When
// the result is false, *hr is not written.
bool Host::CountedOrInjected(const char* method, HRESULT* hr) {
    if (countCalls) ++callCounts[method];
    int32_t status = 0;
    if (app.injections.empty() || !app.TakeInjection(method, &status)) return false;
    *hr = status < 0 ? status : VIS_E_INJECTED;
    return true;
}

}  // namespace vhost
