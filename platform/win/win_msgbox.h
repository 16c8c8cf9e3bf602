// Message boxes owned by the active window. There is no desktop: every box goes to a handler that
// the host program installs (it records the box and answers at once), or to standard error.
#pragma once

#include "platform/win/win_types.h"

// Receives one box; returns the button that closed it (IDOK for an OK box).
using WinosMessageBoxHandler = std::int32_t (*)(void* user, HWND owner, const char* text,
                                                const char* caption, UINT type);

// Installs the handler (null restores the default, which prints "MSGBOX [caption] text" to
// standard error and answers IDOK). One handler per process, shared by every library.
WINOS_API void winos_set_messagebox_handler(WinosMessageBoxHandler handler, void* user);

// Sets the window that GetActiveWindow returns (the host's main window handle; null: none).
WINOS_API void winos_set_active_window(HWND window);

WINOS_API HWND GetActiveWindow();

// Texts are narrow CP-1252; a null text or caption counts as empty. Returns the handler's answer.
WINOS_API std::int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
