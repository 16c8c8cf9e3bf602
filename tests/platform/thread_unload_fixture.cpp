// A library that starts a message-loop thread of its own class, as the add-on library does, so
// a test can end the thread and unload the library while the process goes on.
#include "platform/mfc/mfc_thread.h"

namespace {

constexpr UINT UM_PING = WM_APP + 1;
constexpr UINT UM_PONG = WM_APP + 2;

class FixtureThread : public CWinThread {
    DECLARE_DYNCREATE(FixtureThread)

  public:
    BOOL InitInstance() override { return TRUE; }
    // Answers a ping to the thread whose identifier it carries.
    void OnPing(WPARAM replyTo, LPARAM value) {
        PostThreadMessageA(static_cast<DWORD>(replyTo), UM_PONG, 0, value + 1);
    }

    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(FixtureThread, CWinThread)
BEGIN_MESSAGE_MAP(FixtureThread, CWinThread)
ON_THREAD_MESSAGE(UM_PING, OnPing)
END_MESSAGE_MAP()

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD fixture_start_thread() {
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(FixtureThread));
    return thread != nullptr ? thread->m_nThreadID : 0;
}
