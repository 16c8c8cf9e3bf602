// The continuous-play assistant: one run is one tick. It attaches to the host that is already
// running, finds the activation icon on the host's active page and triggers the icon's assistant
// cell; the host evaluates that cell's formula, which runs the add-on with the tick command on
// the host's own thread. Then the program ends.
#pragma once

#include "platform/mfc/mfc_string.h"
#include "platform/mfc/mfc_thread.h"
#include "platform/visio/visiwrap.h"

// The program's application object. It opens no window and has no message loop: the whole
// work is done in InitInstance.
class CPavlenApp : public CWinApp {
  public:
    CPavlenApp() = default;
    ~CPavlenApp() override = default;

    // Triggers the activation icon's assistant cell of the running host, if there is one;
    // answers FALSE on every path, so the program ends without a message loop.
    BOOL InitInstance() override;
};

// True for the names of the activation icon and its copies.
bool IsActivationIconName(const CString& name);

// On the application's active page, triggers the assistant cell of the first activation icon
// (in shape order) that has one. Every failure ends the search silently.
void TriggerActivationIconCell(const CVisioApplication& app);
