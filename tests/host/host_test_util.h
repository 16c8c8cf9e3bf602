// Helpers for the host tests: an owning interface pointer, a recording event
// sink and a host with a small drawing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/docio.h"
#include "host/host.h"

namespace vhost_test {

// Owns one reference; Release on destruction.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~Ref() { Reset(); }
    T** Out() {
        Reset();
        return &p_;
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

  private:
    T* p_ = nullptr;
};

// Records the events it receives; optionally runs a hook inside the call.
class RecordingSink final : public IVisEventProc {
  public:
    struct Seen {
        int16_t code;
        IUnknown* subject;
        bool undoing;
        int depth;  // how many recorded automation calls were active
    };

    explicit RecordingSink(vhost::Host& host) : host_(host) {}
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override { return --refs_; }  // owned by the test
    HRESULT QueryInterface(VIid iid, void** out) override {
        return QuerySingleInterface<IVisEventProc>(this, VIid::EventProc, iid, out);
    }
    HRESULT VisEventProc(int16_t code, IUnknown*, int32_t, int32_t, IUnknown* subject,
                         const VVariant&, VVariant*) override {
        seen.push_back({code, subject, host_.app.undoing, depth});
        if (hook) hook(code, subject);
        return S_OK;
    }

    std::vector<int16_t> Codes() const {
        std::vector<int16_t> out;
        for (const auto& s : seen) out.push_back(s.code);
        return out;
    }

    std::vector<Seen> seen;
    std::function<void(int16_t, IUnknown*)> hook;
    int depth = 0;  // the test raises it around its own automation calls
    uint32_t refs_ = 1;

  private:
    vhost::Host& host_;
};

// A drawing with two bridges, a hub and two segments: Seg.A glued from
// Bridge.1's point 2 to the hub's point 1, Seg.B free.
inline const char* kSmallDrawing = R"({
  "format": "vhost-drawing", "version": 1, "name": "quorin-small.vsd",
  "pages": [ {
    "name": "Page-1",
    "shapes": [
      { "name": "Bridge.1", "master": "Bridge", "cells": {"PinX": "2 in", "PinY": "6 in"} },
      { "name": "Bridge.2", "master": "Bridge", "cells": {"PinX": "6 in", "PinY": "6 in"},
        "override": {"IdOfBridge": {"data1": "2"}, "IBridge": {"uniqueId": "{00000000-0000-4000-8000-00000000AAAA}"}} },
      { "name": "Hub.3", "master": "Hub", "cells": {"PinX": "4 in", "PinY": "3 in"} },
      { "name": "Seg.A", "master": "Seg", "data1": "1" },
      { "name": "Seg.B", "master": "Seg", "data1": "2", "uniqueId": "{00000000-0000-4000-8000-00000000BBBB}" },
      { "name": "UlvoActivationIcon", "master": "UlvoActivationIcon" }
    ],
    "connects": [
      { "from": "Seg.A", "fromCell": "BeginX", "to": "Bridge.1/IBridge", "toCell": "Connections.X2" },
      { "from": "Seg.A", "fromCell": "EndX", "to": "Hub.3", "toCell": "Connections.X1" }
    ]
  } ]
})";

// Opens kSmallDrawing (or `text`) in the host as the active document.
inline vhost::Document* OpenSmall(vhost::Host& host, const std::string& text = kSmallDrawing) {
    std::string error;
    auto doc = vhost::ParseDrawing(text, "quorin-small.json", &error);
    if (!doc) return nullptr;
    vhost::Document* d = doc.get();
    host.app.documents.push_back(std::move(doc));
    host.app.activeDoc = d;
    return d;
}

}  // namespace vhost_test
