/*
 * Threads are started from runtime-class records, driven by messages posted to their identifiers,
 * and judged by the lines their handlers write to a shared log. The thread objects delete
 * themselves, so a test copies the identifier while the object is certain to exist and uses only
 * that afterwards. It waits for the thread to exit before it compares the whole log. The last
 * tests run an application object's main on the calling thread.
 */
#include "platform/mfc/mfc_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT UM_FIRST = WM_APP + 1;
constexpr UINT UM_SECOND = WM_APP + 2;
constexpr UINT UM_BASE_ONLY = WM_APP + 3;

// What the test threads saw; outlives them (they delete themselves).
struct Log {
    // Guards the lines while a thread may still write; after the wait for its exit a test reads
    // them without the lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
};
// Set before a test starts its thread and cleared after the test body, so a thread must have ended
// by then or its destructor would log through null.
Log* g_log = nullptr;
std::atomic<int> g_exitCode{-1};

class BaseThread : public CWinThread {
    DECLARE_DYNCREATE(BaseThread)

  public:
    BOOL InitInstance() override { return TRUE; }
    void OnBaseOnly(WPARAM wParam, LPARAM) { g_log->Add("base " + std::to_string(wParam)); }
    // WorkerThread maps the same message, so this line in the log would mean that the base's map
    // was searched first.
    void OnSecond(WPARAM, LPARAM) { g_log->Add("base second"); }

    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(BaseThread, CWinThread)
BEGIN_MESSAGE_MAP(BaseThread, CWinThread)
ON_THREAD_MESSAGE(UM_BASE_ONLY, OnBaseOnly)
ON_THREAD_MESSAGE(UM_SECOND, OnSecond)
END_MESSAGE_MAP()

class WorkerThread : public BaseThread {
    DECLARE_DYNCREATE(WorkerThread)

  public:
    ~WorkerThread() override { g_log->Add("deleted"); }
    // Keeps the code carried by the quit message, since the object is gone by the time the test
    // can look.
    std::int32_t ExitInstance() override {
        g_exitCode = CWinThread::ExitInstance();
        return g_exitCode;
    }
    void OnFirst(WPARAM wParam, LPARAM lParam) {
        g_log->Add("first " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    void OnSecond(WPARAM wParam, LPARAM) { g_log->Add("second " + std::to_string(wParam)); }
    void OnTimer(WPARAM id, LPARAM) {
        // A timer without a window gets its identifier from the system, and it arrives here as the
        // first message parameter. Without this call the timer would go on firing and could add
        // more lines.
        KillTimer(nullptr, id);  // each interval fires once
        g_log->Add("timer");
    }
    // A timer without a window belongs to the thread that sets it, so the test asks for it by
    // message and does not call SetTimer itself.
    void OnStart(WPARAM ms, LPARAM) { SetTimer(nullptr, 0, static_cast<UINT>(ms), nullptr); }

    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(WorkerThread, BaseThread)
BEGIN_MESSAGE_MAP(WorkerThread, BaseThread)
ON_THREAD_MESSAGE(UM_FIRST, OnFirst)
ON_THREAD_MESSAGE(UM_SECOND, OnSecond)
ON_THREAD_MESSAGE(WM_TIMER, OnTimer)
ON_THREAD_MESSAGE(WM_APP + 10, OnStart)
END_MESSAGE_MAP()

class RefusingThread : public CWinThread {
    DECLARE_DYNCREATE(RefusingThread)

  public:
    ~RefusingThread() override { g_log->Add("refusing deleted"); }
    // FALSE keeps the thread out of its message loop, yet its object must still be deleted.
    BOOL InitInstance() override {
        g_log->Add("init");
        return FALSE;
    }
    void OnFirst(WPARAM, LPARAM) { g_log->Add("never"); }
};
IMPLEMENT_DYNCREATE(RefusingThread, CWinThread)

class NotAThread : public CObject {
    DECLARE_DYNCREATE(NotAThread)
};
IMPLEMENT_DYNCREATE(NotAThread, CObject)

class MfcThread : public ::testing::Test {
  protected:
    void SetUp() override { g_log = &log_; }
    void TearDown() override { g_log = nullptr; }
    Log log_;
};

TEST_F(MfcThread, MessagesReachTheMostDerivedHandlerThenTheBases) {
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(WorkerThread));
    ASSERT_NE(thread, nullptr);
    // Reading the object is still fine here, because this thread runs until the quit message
    // posted below.
    DWORD id = thread->m_nThreadID;
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(PostThreadMessageA(id, UM_FIRST, 5, -6));
    EXPECT_TRUE(PostThreadMessageA(id, UM_SECOND, 7, 0));
    EXPECT_TRUE(PostThreadMessageA(id, UM_BASE_ONLY, 8, 0));
    EXPECT_TRUE(PostThreadMessageA(id, WM_APP + 50, 0, 0));  // no handler: ignored
    EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 9, 0));
    ASSERT_TRUE(winos_wait_thread_exit(id, INFINITE));
    EXPECT_EQ(log_.lines,
              (std::vector<std::string>{"first 5 -6", "second 7", "base 8", "deleted"}));
    EXPECT_EQ(g_exitCode.load(), 9);
}

TEST_F(MfcThread, ThreadTimerDeliversWmTimerToItsHandler) {
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(WorkerThread));
    ASSERT_NE(thread, nullptr);
    DWORD id = thread->m_nThreadID;
    PostThreadMessageA(id, WM_APP + 10, 1, 0);
    // Waits through at most 2000 sleeps of a millisecond for the first line. Quitting before that
    // could end the loop before the timer fires.
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard<std::mutex> lock(log_.mutex);
            if (!log_.lines.empty()) break;
        }
        Sleep(1);
    }
    PostThreadMessageA(id, WM_QUIT, 0, 0);
    ASSERT_TRUE(winos_wait_thread_exit(id, INFINITE));
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"timer", "deleted"}));
}

TEST_F(MfcThread, RefusedInitEndsTheThreadAndDeletesIt) {
    // Suspended: the thread ends at once, so its object must be read before it runs.
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(RefusingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    DWORD id = thread->m_nThreadID;
    EXPECT_FALSE(winos_wait_thread_exit(id, 20));  // held until resumed
    EXPECT_TRUE(log_.lines.empty());
    // The result is the suspend count before the call, so 1 means the thread now runs. From here
    // on the object may be deleted at any moment and must not be touched.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    ASSERT_TRUE(winos_wait_thread_exit(id, INFINITE));
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"init", "refusing deleted"}));
    EXPECT_FALSE(PostThreadMessageA(id, UM_FIRST, 0, 0));
}

TEST_F(MfcThread, OnlyCreatableThreadClassesStart) {
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(NotAThread)), nullptr);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWinThread)), nullptr);  // not creatable
    EXPECT_EQ(AfxBeginThread(nullptr), nullptr);
}

class TestApp : public CWinApp {
  public:
    // Constructing the object is enough to make it the current application. The next test relies
    // on its destruction to undo that.
    TestApp() : CWinApp("TestApp") {}
    BOOL InitInstance() override {
        ++inits;
        return FALSE;
    }
    int inits = 0;
};

TEST(MfcApp, MainRunsInitOnceAndEndsWhenItAnswersFalse) {
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(app.m_pszAppName, "TestApp");
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(app.inits, 1);
    // The main runs on the calling thread and starts no new one.
    EXPECT_EQ(app.m_nThreadID, GetCurrentThreadId());
}

TEST(MfcApp, NoApplicationMeansNoMain) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxWinMain(), -1);
}

}  // namespace
