// The interface objects of the host: each implements one object-model
// interface over the drawing model. Documents, pages, shapes, windows and the
// application are identity objects (one per model object, owned by the Host);
// collections, cells, connections and toolbar parts are fresh counted objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace vhost {

// Reference counting and QueryInterface for an object with one interface.
// A pinned object is owned elsewhere and is not deleted by its last Release.
template <class I, VIid kIid>
class RefCounted : public I {
  public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        if (refs_ == 0) return 0;
        const uint32_t n = --refs_;
        if (n == 0 && !pinned_) delete this;
        return n;
    }
    HRESULT QueryInterface(VIid iid, void** out) override {
        return QuerySingleInterface<I>(this, kIid, iid, out);
    }

  protected:
    explicit RefCounted(bool pinned) : refs_(pinned ? 0 : 1), pinned_(pinned) {}

  private:
    std::atomic<uint32_t> refs_;
    bool pinned_;
};

class ComIdentity {
  public:
    virtual ~ComIdentity() = default;
    virtual IUnknown* Unknown() = 0;
    virtual Shape* AsShape() { return nullptr; }
};

std::unique_ptr<ComIdentity> MakeAppObject(Host& host);
std::unique_ptr<ComIdentity> MakeDocObject(Host& host, Document* d);
std::unique_ptr<ComIdentity> MakePageObject(Host& host, Page* p);
std::unique_ptr<ComIdentity> MakeShapeObject(Host& host, Shape* s);
std::unique_ptr<ComIdentity> MakeWindowObject(Host& host, Window* w);

// Fresh objects, each with one reference for the caller.
IVConnects* NewConnects(Host& host, std::vector<Connect> connects);
IVEventList* NewEventList(Host& host);
IVUIObject* NewUIObject(Host& host, std::shared_ptr<UIObject> ui);
// The toolbar data behind a UI object this host made; null for a foreign one.
std::shared_ptr<UIObject> UIObjectOf(IVUIObject* ui);

// Hands an object to an out-parameter with a reference for the caller.
template <class T>
HRESULT GiveRef(T* object, T** out) {
    *out = object;
    if (object) object->AddRef();
    return S_OK;
}

// Text crosses the interfaces wide and lives in the model as UTF-8, so that nearly every call
// converts one or the other way, into the storage its target already has.
inline void AssignWide(std::string_view utf8, VBstr* out) { out->AssignUtf8(utf8); }
inline void AssignUtf8(const VBstr& wide, std::string* out) { wide.ToUtf8(*out); }
inline std::string Utf8(const VBstr& wide) { return wide.ToUtf8(); }

HRESULT StatusToHr(Status s);

}  // namespace vhost
