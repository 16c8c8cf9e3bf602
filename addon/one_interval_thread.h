// The continuous-play timer thread. The page asks it for one interval at a time; when the
// interval has elapsed the thread starts the assistant program, which makes the host trigger the
// activation icon's cell, so the tick comes back as an ordinary run request on the host's thread.
// The thread never calls the host and shares no data with the rest of the library: it is driven
// only by the thread messages below, posted to its thread identifier.
#pragma once

#include "platform/mfc/mfc_thread.h"

// wParam: the interval in milliseconds; lParam 0. Arms the interval, forgetting a pending one.
constexpr UINT UM_START_INTERVAL = WM_APP + 1;
// Both parameters 0. Stops a pending interval.
constexpr UINT UM_STOP_INTERVAL = WM_APP + 2;

class COneIntervalThread : public CWinThread {
    DECLARE_DYNCREATE(COneIntervalThread)

  public:
    // Enters the message loop.
    BOOL InitInstance() override;

    // WM_TIMER: the armed interval has elapsed, so start the assistant once.
    void OnTimer(WPARAM timerId, LPARAM);
    void OnStartInterval(WPARAM milliseconds, LPARAM);
    void OnStopInterval(WPARAM, LPARAM);

  private:
    // The timer of the armed (or last fired) interval; 0 when none was armed.
    UINT_PTR m_nTimerId = 0;

    DECLARE_MESSAGE_MAP()
};
