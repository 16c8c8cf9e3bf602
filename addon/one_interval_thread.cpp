#include "addon/one_interval_thread.h"

#include <climits>

#include "platform/win/win_module.h"
#include "platform/win/win_shell.h"
#include "shared/names.h"

IMPLEMENT_DYNCREATE(COneIntervalThread, CWinThread)

BEGIN_MESSAGE_MAP(COneIntervalThread, CWinThread)
ON_THREAD_MESSAGE(WM_TIMER, OnTimer)
ON_THREAD_MESSAGE(UM_START_INTERVAL, OnStartInterval)
ON_THREAD_MESSAGE(UM_STOP_INTERVAL, OnStopInterval)
END_MESSAGE_MAP()

namespace {

// The assistant is built into the folder of the library that holds this code and is opened by
// its absolute path there, so no search (and never the current directory) decides which
// program runs. Empty when the library's own file cannot be told.
CString AssistantPath() {
    HINSTANCE module = winos_module_of(reinterpret_cast<const void*>(&AssistantPath));
    char path[PATH_MAX];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return CString();
    CString file(path, static_cast<std::int32_t>(length));
    std::int32_t slash = file.ReverseFind('/');
    if (slash < 0) return CString();
    return file.Left(slash + 1) + names::PavlenExe;
}

}  // namespace

BOOL COneIntervalThread::InitInstance() { return TRUE; }

void COneIntervalThread::OnTimer(WPARAM timerId, LPARAM) {
    // Another timer's message, or one posted while no interval was ever armed.
    if (m_nTimerId == 0 || timerId != m_nTimerId) return;
    // The thread's timers repeat; each armed interval fires once. The identifier is kept: a
    // later stop kills the already killed timer without harm.
    KillTimer(nullptr, m_nTimerId);
    CString assistant = AssistantPath();
    // Nothing is reported when the assistant cannot be started: no tick comes back, and the
    // page waits until the user or an event ends continuous play.
    if (!assistant.IsEmpty())
        ShellExecuteA(nullptr, "Open", assistant, nullptr, nullptr, SW_SHOWNORMAL);
}

void COneIntervalThread::OnStartInterval(WPARAM milliseconds, LPARAM) {
    // A pending interval is forgotten; its timer is killed too, or it would keep waking the
    // thread for nothing.
    if (m_nTimerId != 0) KillTimer(nullptr, m_nTimerId);
    m_nTimerId = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), nullptr);
}

void COneIntervalThread::OnStopInterval(WPARAM, LPARAM) {
    KillTimer(nullptr, m_nTimerId);
    m_nTimerId = 0;
}
