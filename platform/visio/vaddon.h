// The add-on framework: an add-on derives from VAddon (and VEventHandler for events).
// Each VAddon registers itself when built; the library's exported VisioLibMain
// answers the host's enumeration from the registrations and turns every other
// request into a call of the add-on's virtual operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/visio/vao.h"
#include "platform/visio/vis_iface.h"

class VAddon {
  public:
    // `name` is copied (so the caller may pass a text of any lifetime).
    VAddon(std::int32_t type, std::int32_t enableFlags, std::int32_t invokeOnMask,
           std::int32_t secondMask, const char* name, std::int32_t nameResourceId = 0);
    virtual ~VAddon();
    VAddon(const VAddon&) = delete;
    VAddon& operator=(const VAddon&) = delete;

    // Default: VAO_RC_ENABLED_DEFAULT.
    virtual std::int32_t IsEnabled(const VaoRunParam* request);
    // Defaults: VAO_RC_SUCCESS, doing nothing.
    virtual std::int32_t Run(const VaoRunParam* request);
    virtual std::int32_t About(const VaoRunParam* request);
    virtual std::int32_t Help(const VaoRunParam* request);
    // The framework's own load and unload. The host's application is recorded by the
    // dispatcher before any add-on's Load and dropped after every add-on's Unload, so
    // these only answer VAO_RC_SUCCESS; overrides call them first / last.
    virtual std::int32_t Load(std::uint16_t version, const VaoLoadParam* callback);
    virtual std::int32_t Unload(std::int32_t code, const VaoUnloadParam* callback);
    // The message sent to every add-on of the library at once. Default: 0.
    virtual std::int32_t Broadcast(const VaoBroadcastParam* message);
    // The library's module handle (base address), for resources.
    virtual HINSTANCE GetModuleState();

    const std::string& GetName() const { return name_; }
    // The registration record, as ENUM reports it.
    VaoAddonInfo GetInfo() const;

    // The add-ons of this library, in construction order. A function-local static,
    // so that add-on objects built during static initialisation of any translation
    // unit find it ready.
    static std::vector<VAddon*>& Registry();

  private:
    std::int32_t type_;
    std::int32_t enableFlags_;
    std::int32_t invokeOnMask_;
    std::int32_t secondMask_;
    std::string name_;
    std::int32_t nameResourceId_;
};

// The framework's event-handler base: the sink of every advise calls this.
class VEventHandler {
  public:
    virtual ~VEventHandler() = default;
    virtual HRESULT HandleVisioEvent(IUnknown* sink, std::int16_t code, IUnknown* source,
                                     std::int32_t eventId, std::int32_t sequence, IUnknown* subject,
                                     const VVariant& moreInfo, VVariant* result) = 0;
};
