/*
 * Runs threads that live in a message loop, plus the application object on the main thread.
 * AfxBeginThread creates the object from its run-time class and launches ThreadMain, which waits
 * at the start gate, calls InitInstance, and then calls Run or ExitInstance. Run reads messages
 * into m_msgCur and passes them to DispatchThreadMessage, which searches the message maps.
 * ResumeThread opens the gate through suspended_, guarded by startMutex_. AfxWinMain drives the
 * object registered in g_app without starting a thread.
 */
#include "platform/mfc/mfc_thread.h"

IMPLEMENT_DYNAMIC(CWinThread, CObject)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

const AFX_MSGMAP* CWinThread::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CWinThread::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinThread::InitInstance() { return FALSE; }

// After Run's loop m_msgCur holds the quit message, so its wParam is the exit code; with another
// message there the result is 0.
std::int32_t CWinThread::ExitInstance() {
    return m_msgCur.message == WM_QUIT ? static_cast<std::int32_t>(m_msgCur.wParam) : 0;
}

std::int32_t CWinThread::Run() {
    while (GetMessageA(&m_msgCur, nullptr, 0, 0) != FALSE) DispatchThreadMessage(m_msgCur);
    return ExitInstance();
}

BOOL CWinThread::DispatchThreadMessage(const MSG& msg) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        // The null handler ends the list, not the message number.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nMessage == msg.message) {
                (this->*(e->pfn))(msg.wParam, msg.lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_nThreadID == 0) return FALSE;
    return PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

DWORD CWinThread::ResumeThread() {
    std::lock_guard<std::mutex> lock(startMutex_);
    DWORD before = suspended_ ? 1 : 0;
    suspended_ = false;
    startGate_.notify_all();
    return before;
}

void CWinThread::ThreadMain(void* self) {
    CWinThread* thread = static_cast<CWinThread*>(self);
    {
        std::unique_lock<std::mutex> lock(thread->startMutex_);
        // The predicate covers a ResumeThread that came before this wait, and sends a spurious
        // wake-up back to waiting.
        thread->startGate_.wait(lock, [thread] { return !thread->suspended_; });
    }
    if (thread->InitInstance() != FALSE) {
        thread->Run();
    } else {
        thread->ExitInstance();
    }
    // The lock's scope has closed by now; startMutex_ is a member and dies with the object.
    if (thread->m_bAutoDelete != FALSE) delete thread;
}

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, std::int32_t /*priority*/,
                           UINT /*stackSize*/, DWORD createFlags, void* /*security*/) {
    if (threadClass == nullptr || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
        return nullptr;
    }
    CObject* object = threadClass->CreateObject();
    CWinThread* thread = dynamic_cast<CWinThread*>(object);
    if (thread == nullptr) {
        delete object;
        return nullptr;
    }
    // Set before the thread exists, so ThreadMain finds the final value at the gate.
    thread->suspended_ = (createFlags & CREATE_SUSPENDED) != 0;
    if (winos_begin_thread(&CWinThread::ThreadMain, thread, &thread->m_nThreadID) == 0) {
        // ThreadMain never ran, so its auto-delete cannot free the object.
        delete thread;
        return nullptr;
    }
    return thread;
}

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
    m_bAutoDelete = FALSE;  // a global: never deleted by its thread
    g_app = this;
}

CWinApp::~CWinApp() {
    // A later application object may have replaced this one, and its registration must stay.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return g_app; }

std::int32_t AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    // AfxBeginThread did not start this thread, and PostThreadMessage refuses an id of 0.
    app->m_nThreadID = GetCurrentThreadId();
    if (app->InitInstance() == FALSE) return app->ExitInstance();
    return app->Run();
}
