// CWinThread: a thread with its own message queue and a message loop that hands each thread
// message to the handler its class's message map names; AfxBeginThread starts one from its
// run-time class. CWinApp: the program's one application object.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/mfc/mfc_object.h"
#include "platform/win/win_thread.h"
#include "platform/win/win_types.h"

class CWinThread;

// A thread-message handler: void Handler(WPARAM wParam, LPARAM lParam).
using AFX_PMSGT = void (CWinThread::*)(WPARAM, LPARAM);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    AFX_PMSGT pfn;  // null ends the entries
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root map
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
  protected:                                      \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass = theClass;                                                   \
        using TheBaseClass = baseClass;                                               \
        static_assert(sizeof(ThisClass) > 0);                                         \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define ON_THREAD_MESSAGE(message, memberFxn) \
    {message, static_cast<AFX_PMSGT>(&ThisClass::memberFxn)},

#define END_MESSAGE_MAP()                                                                 \
    { 0, nullptr }                                                                        \
    }                                                                                     \
    ;                                                                                     \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &messageMap;                                                                   \
    }

class CWinThread : public CObject {
    DECLARE_DYNAMIC(CWinThread)

  public:
    CWinThread() = default;
    ~CWinThread() override = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Set before the thread runs; 0 when no thread was started.
    DWORD m_nThreadID = 0;
    // When set, the object deletes itself as the last thing its thread does.
    BOOL m_bAutoDelete = TRUE;

    // Run on the new thread first; TRUE enters the message loop. The base answers FALSE.
    virtual BOOL InitInstance();
    // Run on the thread after the loop ends (or when InitInstance failed); the result is the
    // thread's exit code. The base answers the quit message's exit code.
    virtual std::int32_t ExitInstance();
    // The message loop: until WM_QUIT, hands each message to DispatchThreadMessage.
    virtual std::int32_t Run();
    // Calls the handler of the first map entry for the message (the class's map first, then its
    // bases'); FALSE when no entry names it.
    virtual BOOL DispatchThreadMessage(const MSG& msg);

    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Lets a thread started with CREATE_SUSPENDED run. Returns the previous suspend count (1 the
    // first time, 0 afterwards).
    DWORD ResumeThread();

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    MSG m_msgCur;  // the message being handled, or the quit message after the loop

  private:
    friend CWinThread* AfxBeginThread(const CRuntimeClass*, std::int32_t, UINT, DWORD, void*);
    // The whole life of the thread; returns into the OS library and never back.
    static void ThreadMain(void* self);

    std::mutex startMutex_;
    std::condition_variable startGate_;
    bool suspended_ = false;
};

// Creates an object of the class (which must derive from CWinThread) and starts its thread, at
// once or, with CREATE_SUSPENDED, at ResumeThread. Priority, stack size and security are accepted
// and not used. Null when the class cannot be created or the thread cannot be started (the object
// is then deleted). An auto-deleting thread that may end at once can be gone by the time this
// returns: start it suspended, take m_nThreadID, then resume it.
CWinThread* AfxBeginThread(const CRuntimeClass* threadClass,
                           std::int32_t priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, void* security = nullptr);

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

  public:
    // The one application object of the program (a global), found again by AfxGetApp.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    const char* m_pszAppName;

    // The base answers TRUE (enter the message loop on the main thread).
    BOOL InitInstance() override;
};

CWinApp* AfxGetApp();

// What the program's main() does: InitInstance on the main thread, then the message loop when
// it answered TRUE, else ExitInstance. Returns the exit code, -1 when there is no application.
std::int32_t AfxWinMain();
