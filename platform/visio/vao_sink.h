// CVisioAddonSink: the event sink of one advise; forwards every event to a VEventHandler.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/visio/vaddon.h"
#include "platform/visio/vis_iface.h"

class CVisioAddonSink final : public IVisEventProc {
  public:
    // Makes a sink for `handler`; *out holds its only reference. The handler must
    // outlive the advise (the host drops an add-on's advises before unloading it).
    static HRESULT Create(VEventHandler* handler, IUnknown** out);

    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT QueryInterface(VIid iid, void** out) override;
    HRESULT VisEventProc(std::int16_t code, IUnknown* source, std::int32_t eventId,
                         std::int32_t sequence, IUnknown* subject, const VVariant& moreInfo,
                         VVariant* result) override;

  private:
    explicit CVisioAddonSink(VEventHandler* handler) : handler_(handler) {}
    ~CVisioAddonSink() override = default;

    std::atomic<std::uint32_t> refs_{1};
    VEventHandler* handler_;
};
