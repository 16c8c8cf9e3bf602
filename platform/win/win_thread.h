// Thread message queues, a blocking message loop and thread timers without a window.
//
// Every thread gets a nonzero 32-bit identifier on first use; identifiers are never reused.
// A thread started with winos_begin_thread has its queue before it runs, so a message posted
// right after the start is never lost. Any other thread gets its queue on its first call of
// GetMessageA, PeekMessageA or SetTimer. A queue goes away when its thread ends.
#pragma once

#include "platform/win/win_types.h"

WINOS_API DWORD GetCurrentThreadId();

// Starts a thread that runs proc(arg). Its identifier is written to *threadId (when not null)
// and its queue is created before the thread starts. When proc returns, nothing of the caller's
// code runs on that thread any more: the thread is then marked ended (see winos_wait_thread_exit).
// Returns the identifier, or 0 when the thread could not be started.
WINOS_API DWORD winos_begin_thread(void (*proc)(void* arg), void* arg, DWORD* threadId);

// Waits until the thread has ended, at most `ms` milliseconds (INFINITE: no limit). True when it
// has ended (or was never known); false on timeout.
WINOS_API bool winos_wait_thread_exit(DWORD threadId, DWORD ms);

// Queues a message for the thread; does not wait. FALSE when the thread has no queue.
WINOS_API BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Queues WM_QUIT with the exit code for the calling thread.
WINOS_API void PostQuitMessage(std::int32_t exitCode);

// Waits for the calling thread's next message: posted messages first, in order; WM_TIMER for a
// due timer only when no posted message waits. Returns 0 for WM_QUIT, 1 for any other message.
// The window and filter arguments are accepted and ignored (there are no windows).
WINOS_API BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// Like GetMessageA without waiting: TRUE and *msg filled when a message (or a due timer) is there.
WINOS_API BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Arms a periodic timer of the calling thread: a WM_TIMER with the timer's identifier in wParam
// every `ms` milliseconds (0 counts as 1) until KillTimer. Without a window the id argument is
// ignored and a fresh nonzero identifier is returned. A window or a callback is not supported:
// the call then fails and returns 0.
WINOS_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC proc);

// Removes a timer of the calling thread; no WM_TIMER for it is handed out afterwards.
// FALSE for an identifier that is not (or no longer) armed on this thread.
WINOS_API BOOL KillTimer(HWND window, UINT_PTR id);

WINOS_API void Sleep(DWORD ms);
