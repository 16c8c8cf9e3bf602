/*
 * Checks threads, their message queues and their timers. One group starts a thread, posts to it by
 * id and waits for its exit before reading what it left behind. The other works on the queue of
 * the test's own thread, which outlives a single test, so each such test has to take out what it
 * put in. Timer messages arrive through the same fetching calls as posted ones, but after them.
 */
#include "platform/win/win_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Lies clear of the WM_APP + 1 to WM_APP + 5 used by the ordering test, so it cannot be mistaken
// for one of those.
constexpr UINT kSentinel = WM_APP + 99;

// A thread that collects every message until WM_QUIT.
struct Collector {
    // Guards got while the thread runs. The tests read got and quitCode only after waiting for the
    // thread's exit.
    std::mutex mutex;
    std::vector<MSG> got;
    std::int32_t quitCode = -1;

    static void Main(void* self) {
        auto* c = static_cast<Collector*>(self);
        MSG msg;
        // GetMessageA returns zero for WM_QUIT but still fills in msg, so the exit code can be
        // read from wParam after the loop.
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            std::lock_guard<std::mutex> lock(c->mutex);
            c->got.push_back(msg);
        }
        c->quitCode = static_cast<std::int32_t>(msg.wParam);
    }
};

TEST(WinThread, ThreadIdsAreNonzeroAndDistinct) {
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::atomic<DWORD> other{0};
    DWORD started = 0;
    winos_begin_thread(
        [](void* p) { static_cast<std::atomic<DWORD>*>(p)->store(GetCurrentThreadId()); }, &other,
        &started);
    // The wait must come first: the thread writes into a local of this test, and its value is
    // known to be there only after the exit.
    ASSERT_TRUE(winos_wait_thread_exit(started, INFINITE));
    EXPECT_EQ(other.load(), started);
    EXPECT_NE(started, mine);
}

TEST(WinThread, MessagesPostedRightAfterTheStartArriveInOrder) {
    Collector c;
    DWORD id = 0;
    ASSERT_NE(winos_begin_thread(&Collector::Main, &c, &id), 0u);
    ASSERT_NE(id, 0u);
    // No handshake precedes the posts, so the new thread's queue must already accept messages when
    // winos_begin_thread returns.
    for (UINT i = 1; i <= 5; ++i) {
        // The cast comes before the minus because negating an unsigned 3 would give 4294967293 and
        // not -3. For i = 3 the message is WM_APP + 3 with 30 and -3.
        EXPECT_TRUE(PostThreadMessageA(id, WM_APP + i, i * 10, -static_cast<LPARAM>(i)));
    }
    EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 3, 0));
    ASSERT_TRUE(winos_wait_thread_exit(id, INFINITE));
    ASSERT_EQ(c.got.size(), 5u);
    for (UINT i = 1; i <= 5; ++i) {
        EXPECT_EQ(c.got[i - 1].message, WM_APP + i);
        EXPECT_EQ(c.got[i - 1].wParam, i * 10);
        EXPECT_EQ(c.got[i - 1].lParam, -static_cast<LPARAM>(i));
    }
    EXPECT_EQ(c.quitCode, 3);
    // The queue went with the thread.
    EXPECT_FALSE(PostThreadMessageA(id, WM_APP, 0, 0));
}

TEST(WinThread, WaitForExitTimesOutWhileTheThreadRuns) {
    Collector c;
    DWORD id = 0;
    winos_begin_thread(&Collector::Main, &c, &id);
    // The collector has been sent nothing and sits in GetMessageA, so the 20 ms run out.
    EXPECT_FALSE(winos_wait_thread_exit(id, 20));
    PostThreadMessageA(id, WM_QUIT, 0, 0);
    EXPECT_TRUE(winos_wait_thread_exit(id, INFINITE));
    EXPECT_TRUE(winos_wait_thread_exit(id, 0));  // already ended
}

TEST(WinThread, PostingToAnUnknownThreadFails) {
    EXPECT_FALSE(PostThreadMessageA(0, WM_APP, 0, 0));
    EXPECT_FALSE(PostThreadMessageA(0xFFFFFF00u, WM_APP, 0, 0));
    // Without a function to run no thread is started, and the handle is 0.
    EXPECT_EQ(winos_begin_thread(nullptr, nullptr, nullptr), 0u);
}

TEST(WinThread, QuitMessageEndsTheLoopWithItsCode) {
    PostQuitMessage(7);
    MSG msg;
    // Fetching the quit message also takes it off this thread's queue, where it would otherwise
    // end a later test's fetch.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(WinThread, TimerFiresRepeatedlyUntilKilled) {
    UINT_PTR id = SetTimer(nullptr, 0, 1, nullptr);
    ASSERT_NE(id, 0u);
    MSG msg;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.wParam, id);
    }
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, id));  // a second kill is harmless
    Sleep(20);
    // GetMessageA blocks on an empty queue, so a marker is posted to give it something to return.
    PostThreadMessageA(GetCurrentThreadId(), kSentinel, 0, 0);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, kSentinel);  // no WM_TIMER after the kill
}

TEST(WinThread, TimerKilledBeforeItIsDueNeverFires) {
    UINT_PTR id = SetTimer(nullptr, 0, 5, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(KillTimer(nullptr, id));
    Sleep(20);
    MSG msg;
    // Peeking is used because it returns at once when nothing is there.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(WinThread, PostedMessagesComeBeforeADueTimer) {
    UINT_PTR id = SetTimer(nullptr, 0, 1, nullptr);
    // Five milliseconds outlast the 1 ms period, so the timer is already due when the marker is
    // posted, and the marker still comes out first.
    Sleep(5);
    PostThreadMessageA(GetCurrentThreadId(), kSentinel, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, kSentinel);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    KillTimer(nullptr, id);
}

TEST(WinThread, TimersHaveFreshIdsAndBelongToTheirThread) {
    // Both calls ask for id 77; without a window that number is not used, and each timer gets an
    // id of its own.
    UINT_PTR a = SetTimer(nullptr, 77, 1000, nullptr);
    UINT_PTR b = SetTimer(nullptr, 77, 1000, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Another thread cannot kill them.
    std::atomic<BOOL> killed{TRUE};
    struct Arg {
        UINT_PTR id;
        std::atomic<BOOL>* killed;
    } arg{a, &killed};
    DWORD t = 0;
    winos_begin_thread(
        [](void* p) {
            auto* x = static_cast<Arg*>(p);
            x->killed->store(KillTimer(nullptr, x->id));
        },
        &arg, &t);
    // The thread reads arg and writes killed, both locals of this test, so it must end before they
    // are checked or go away.
    winos_wait_thread_exit(t, INFINITE);
    // The flag started as TRUE, so FALSE here can only have come from the other thread's failed
    // attempt.
    EXPECT_FALSE(killed.load());
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST(WinThread, WindowTimersAndCallbacksAreRefused) {
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(1), 1, 10, nullptr), 0u);
    EXPECT_EQ(SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {}), 0u);
    EXPECT_FALSE(KillTimer(reinterpret_cast<HWND>(1), 1));
}

TEST(WinThread, PeekLeavesOrTakesTheMessage) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }  // the first call creates the queue when missing
    EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kSentinel, 1, 2));
    // The first peek leaves the message in place, the second takes it, and the third then finds
    // nothing.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kSentinel);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
