// The root of the object model's interfaces: reference counting and interface query.
#pragma once

#include <cstdint>

#include "platform/visio/vis_status.h"
#include "platform/win/win_types.h"

// Interface identifiers for QueryInterface.
enum class VIid : std::uint32_t {
    Unknown = 1,
    Application,
    Document,
    Page,
    Shapes,
    Shape,
    Cell,
    Connects,
    Connect,
    Window,
    Selection,
    EventList,
    Event,
    EventProc,
    UIObject,
    ToolbarSets,
    ToolbarSet,
    Toolbars,
    Toolbar,
    ToolbarItems,
    ToolbarItem,
};

// Objects start with one reference owned by their creator. Out-parameters are
// returned AddRef'ed for the caller. Exceptions never cross an interface.
// Object identity is the pointer an accessor returns, upcast to IUnknown*:
// every object returns the same pointer each time it is asked for.
class IUnknown {
  public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    // On success *out holds an AddRef'ed pointer to the interface; otherwise
    // *out is null and E_NOINTERFACE is returned.
    virtual HRESULT QueryInterface(VIid iid, void** out) = 0;

  protected:
    virtual ~IUnknown() = default;
};

// The interface query of an object that implements one interface `own`: asked for that
// interface or for Unknown, it hands out itself with one more reference.
template <class I>
HRESULT QuerySingleInterface(I* self, VIid own, VIid iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != VIid::Unknown && iid != own) return E_NOINTERFACE;
    self->AddRef();
    *out = self;
    return S_OK;
}
