// What the drawing side asks of the page object that sits above it (discovery of the page
// objects, the settings reader, the binding of the change list to the host's version):
// the page object implements it and the page context points to it.
#pragma once

#include <cstdint>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/vis_status.h"

class PageServices {
  public:
    virtual ~PageServices() = default;
    // Binds the page objects and resets the settings; negative (its message shown) when the
    // page is not a simulator page.
    virtual std::int32_t FindPageObjects() = 0;
    // Reads, normalises and rewrites the settings boxes.
    virtual void ReadSettings() = 0;
    // Binds the change list to the drawing; negative when the page's shapes cannot be read.
    virtual HRESULT RelinkChangeList() = 0;
    // The code's message in a message box of the add-on.
    virtual void ShowErrorBox(std::int32_t code) const = 0;
    // A message box of the add-on with this text.
    virtual void ShowMessage(const CString& text) const = 0;
};
