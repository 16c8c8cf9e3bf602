// The interface objects of the host: each implements one object-model
// interface over the drawing model. Documents, pages, shapes, windows and the
// application are identity objects (one per model object, owned by the Host);
// collections, cells, connections and toolbar parts are fresh counted objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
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
// converts one or the other way. Nearly all of it is plain ASCII, which is widened or narrowed
// here unit by unit; any other text takes the general conversions.
namespace text {

template <class Word>
Word Load(const unsigned char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether every unit is below 0x80: the text is looked at a word at a time, the last word
// overlapping the one before it, and a short text in two overlapping halves. `highBits` has
// the bits above 0x7F of each unit of a word (a word starts at a unit).
template <class Unit>
bool IsAscii(std::basic_string_view<Unit> s, uint64_t highBits) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t bytes = s.size() * sizeof(Unit);
    uint64_t seen = 0;
    if (bytes >= 8) {
        for (size_t i = 0; i + 8 < bytes; i += 8) seen |= Load<uint64_t>(p + i);
        seen |= Load<uint64_t>(p + bytes - 8);
    } else if (bytes >= 4) {
        seen = Load<uint32_t>(p) | Load<uint32_t>(p + bytes - 4);
    } else {
        for (size_t i = 0; i < s.size(); ++i) seen |= static_cast<std::make_unsigned_t<Unit>>(s[i]);
    }
    return (seen & highBits) == 0;
}
inline bool IsAscii(std::string_view s) { return IsAscii(s, 0x8080808080808080ULL); }
inline bool IsAscii(std::u16string_view s) { return IsAscii(s, 0xFF80FF80FF80FF80ULL); }

}  // namespace text

// `utf8` as wide text into `out`.
inline void AssignWide(std::string_view utf8, VBstr* out) {
    if (!text::IsAscii(utf8)) {
        *out = VBstr::FromUtf8(utf8);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    out->Assign(std::u16string(bytes, bytes + utf8.size()));
}

// The UTF-8 text of `wide` into `out`, in the storage `out` already has.
inline void AssignUtf8(const VBstr& wide, std::string* out) {
    const std::u16string& t = wide.Text();
    if (!text::IsAscii(t)) {
        *out = wide.ToUtf8();
        return;
    }
    out->resize(t.size());
    char* p = out->data();
    for (size_t i = 0; i < t.size(); ++i) p[i] = static_cast<char>(t[i]);
}

inline std::string Utf8(const VBstr& wide) {
    const std::u16string& t = wide.Text();
    if (!text::IsAscii(t)) return wide.ToUtf8();
    return std::string(t.begin(), t.end());
}

HRESULT StatusToHr(Status s);

}  // namespace vhost
