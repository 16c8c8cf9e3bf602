// The host: the drawing model behind the object-model interfaces, the event
// advises and their delivery, and the hook that runs an add-on by name.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/model.h"
#include "platform/visio/vis_iface.h"

namespace vhost {

// The interface methods a test can make fail (inject-fail), named
// Interface.Method, reads without a prefix and writes with put_.
const std::vector<std::string>& InjectableMethods();
bool IsInjectableMethod(const std::string& method);

class ComIdentity;

// One subscription made through the event list.
struct Advise {
    int32_t id = 0;
    int16_t code = 0;
    IVisEventProc* sink = nullptr;  // AddRef'ed while active
    int32_t addon = -1;             // the add-on that was running when it was made
    bool active = false;
};

class Host {
  public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Application app;

    // Runs add-on `name` with argument text `args` (UTF-8); false when unknown.
    std::function<bool(const std::string& name, const std::string& args)> runAddon;
    // The add-on on the call stack, for tagging advises; -1 for none.
    int32_t currentAddon = -1;
    // Every sink call, for transcripts and tests: "code subject".
    std::function<void(const Advise&, const PendingEvent&)> onDeliver;

    // The one interface object of each model object (made on first use, kept
    // until the host ends). Not AddRef'ed.
    IVApplication* AppObject();
    IVDocument* DocObject(Document* d);
    IVPage* PageObject(Page* p);
    IVShape* ShapeObject(Shape* s) { return s->object != nullptr ? s->object : NewShapeObject(s); }
    IVWindow* WindowObject(Window* w);

    // Model objects behind interface pointers the host made (null otherwise).
    Shape* ShapeOf(IUnknown* object);

    // Advises
    int32_t AddAdvise(int16_t code, IVisEventProc* sink);
    void DeleteAdvise(int32_t id);
    void DropAdvisesOf(int32_t addon);  // before the add-on's library is unloaded
    void DropAllAdvises();
    const std::vector<Advise>& Advises() const { return advises_; }

    // Delivers the queued events raised at or after `since`, oldest first.
    void Deliver(uint64_t since = 0) {
        if (!app.events.Empty()) DeliverQueued(since);  // an empty queue is the usual case
    }

    // Evaluates a formula the way triggering its cell does: RUNADDONWARGS runs
    // the add-on; anything else has no effect. Returns whether an add-on ran.
    bool EvaluateFormula(const std::string& formula);

    // Failure injection: true when `method` is to fail now, with its status. Every
    // interface method passes here, so this is also where calls are counted. With nothing
    // armed and nothing counted, the usual case, it is two tests inline.
    bool Injected(const char* method, HRESULT* hr) {
        assert(IsInjectableMethod(method));  // every checked method is one inject-fail accepts
        if (!countCalls && app.injections.empty()) return false;
        return CountedOrInjected(method, hr);
    }

    // Calls by method name ("Shape.put_Text", "Cell.put_Formula"), counted while
    // countCalls is set (tests and benchmarks count what a display writes).
    bool countCalls = false;
    std::map<std::string, int64_t> callCounts;

    std::shared_ptr<UIObject> builtInUI;

  private:
    IVShape* NewShapeObject(Shape* s);
    void DeliverQueued(uint64_t since);
    bool CountedOrInjected(const char* method, HRESULT* hr);
    IUnknown* SubjectOf(const PendingEvent& e, IUnknown** owned);

    std::unordered_map<const void*, std::unique_ptr<ComIdentity>> identities_;
    std::vector<std::unique_ptr<ComIdentity>> shapeObjects_;  // each also known to its shape
    std::unique_ptr<ComIdentity> appObject_;
    std::vector<Advise> advises_;
    int32_t nextAdviseId_ = 1;
};

// Parses RUNADDONWARGS("name","args"): blanks allowed around the tokens, the
// function name in any case, "" inside a string is one quote.
bool ParseRunAddonWArgs(const std::string& formula, std::string* name, std::string* args);

}  // namespace vhost
