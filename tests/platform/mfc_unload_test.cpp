#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/win/win_thread.h"

namespace {

using StartFn = DWORD (*)();

// The library's thread is ended the way the add-on ends its own at unload (quit message, bounded
// wait), then the library is unloaded; the thread must not run any of its code afterwards, or
// the next cycles crash.
TEST(MfcUnload, ThreadEndsBeforeItsLibraryIsUnloaded) {
    for (int cycle = 0; cycle < 20; ++cycle) {
        void* library = dlopen(THREAD_UNLOAD_FIXTURE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto start = reinterpret_cast<StartFn>(dlsym(library, "fixture_start_thread"));
        ASSERT_NE(start, nullptr);
        DWORD thread = start();
        ASSERT_NE(thread, 0u);

        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make sure this thread has a queue
        ASSERT_TRUE(PostThreadMessageA(thread, WM_APP + 1, GetCurrentThreadId(), cycle));
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, WM_APP + 2u);
        EXPECT_EQ(msg.lParam, cycle + 1);

        ASSERT_TRUE(PostThreadMessageA(thread, WM_QUIT, 0, 0));
        ASSERT_TRUE(winos_wait_thread_exit(thread, 10000));
        EXPECT_EQ(dlclose(library), 0);
    }
}

}  // namespace
