/*
 * Passes each message box to one process-wide handler and returns its answer to the caller. One
 * mutex guards the handler, its user pointer and the active window, and is held only to read or
 * set them.
 */
#include "platform/win/win_msgbox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
WinosMessageBoxHandler g_handler = nullptr;
void* g_user = nullptr;
HWND g_activeWindow = nullptr;

std::int32_t DefaultHandler(void* /*user*/, HWND /*owner*/, const char* text, const char* caption,
                            UINT /*type*/) {
    std::fprintf(stderr, "MSGBOX [%s] %s\n", caption, text);
    return IDOK;
}

}  // namespace

void winos_set_messagebox_handler(WinosMessageBoxHandler handler, void* user) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = handler;
    g_user = user;
}

void winos_set_active_window(HWND window) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_activeWindow = window;
}

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_activeWindow;
}

std::int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    WinosMessageBoxHandler handler;
    void* user;
    {
        // Both values are copied under one lock, so a handler never runs with another's user
        // pointer. A box already under way keeps the old pair when a new handler is installed.
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler != nullptr ? g_handler : DefaultHandler;
        user = g_user;
    }
    // Called without the lock: the handler may take its time or show further boxes.
    return handler(user, owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                   type);
}
