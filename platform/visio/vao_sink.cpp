// CVisioAddonSink: a counted IVisEventProc that forwards to its handler.
#include "platform/visio/vao_sink.h"

#include <new>

HRESULT CVisioAddonSink::Create(VEventHandler* handler, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!handler) return E_INVALIDARG;
    auto* sink = new (std::nothrow) CVisioAddonSink(handler);
    if (!sink) return E_OUTOFMEMORY;
    *out = sink;
    return S_OK;
}

std::uint32_t CVisioAddonSink::AddRef() { return ++refs_; }

std::uint32_t CVisioAddonSink::Release() {
    std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CVisioAddonSink::QueryInterface(VIid iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == VIid::Unknown) {
        *out = static_cast<IUnknown*>(this);
    } else if (iid == VIid::EventProc) {
        *out = static_cast<IVisEventProc*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT CVisioAddonSink::VisEventProc(std::int16_t code, IUnknown* source, std::int32_t eventId,
                                      std::int32_t sequence, IUnknown* subject,
                                      const VVariant& moreInfo, VVariant* result) {
    // Keep the sink alive while its handler runs: the handler may delete the advise.
    // Nothing may unwind into the host.
    AddRef();
    HRESULT hr = E_FAIL;
    try {
        hr = handler_->HandleVisioEvent(this, code, source, eventId, sequence, subject, moreInfo,
                                        result);
    } catch (...) {
        hr = E_FAIL;
    }
    Release();
    return hr;
}
