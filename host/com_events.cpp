// The event list and event objects: advises of sinks for event codes.
#include "host/com_objects.h"

namespace vhost {

namespace {

// Handle on one advise, known by its id. Id 0 marks an object whose Delete has run, so a second
// Delete answers VIS_E_DELETED. Nothing in this class's own code ends the advise except Delete.
class EventObject final : public RefCounted<IVEvent, VIid::Event> {
  public:
    EventObject(Host& host, int32_t id) : RefCounted(false), host_(host), id_(id) {}

    HRESULT Delete() override {
        if (id_ == 0) return VIS_E_DELETED;
        host_.DeleteAdvise(id_);  // the advise ends whatever happens next
        // Cleared before the injected result is looked at: the advise is gone even when the call
        // reports failure.
        id_ = 0;
        HRESULT hr = S_OK;
        if (host_.Injected("Event.Delete", &hr)) return hr;
        return S_OK;
    }

  private:
    Host& host_;
    int32_t id_;
};

class EventListObject final : public RefCounted<IVEventList, VIid::EventList> {
  public:
    explicit EventListObject(Host& host) : RefCounted(false), host_(host) {}

    HRESULT AddAdvise(int16_t code, const VVariant& sink, const VBstr&, const VBstr&,
                      IVEvent** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("EventList.AddAdvise", &hr)) return hr;
        // The sink must be an object that offers the EventProc interface. Both tests come before
        // AddAdvise, so a refused call leaves no advise behind.
        IUnknown* unknown = sink.AsUnknown();
        if (!unknown) return E_INVALIDARG;
        void* proc = nullptr;
        if (FAILED(unknown->QueryInterface(VIid::EventProc, &proc)) || !proc) return E_INVALIDARG;
        *out = new EventObject(host_, host_.AddAdvise(code, static_cast<IVisEventProc*>(proc)));
        return S_OK;
    }

  private:
    Host& host_;
};

}  // namespace

IVEventList* NewEventList(Host& host) { return new EventListObject(host); }

}  // namespace vhost
