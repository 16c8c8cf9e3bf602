/*
 * Gives threads ids, message queues and timers in the style of Win32. A post finds the target's
 * queue by thread id, appends the message and wakes the owner, which takes posted messages first
 * and then timers that have fallen due. A queue is made when winos_begin_thread starts a thread,
 * or on first use by any other thread, and is dropped when the thread ends. One registry mutex
 * guards the queue map, the contents of the queues and the set of running threads.
 */
#include "platform/win/win_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    UINT_PTR id = 0;
    Clock::duration period{};
    Clock::time_point due{};
};

struct Queue {
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    std::condition_variable wake;  // the owning thread waits here
};

struct Registry {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::set<DWORD> running;  // started by winos_begin_thread and not yet ended
    std::condition_variable ended;
    UINT_PTR nextTimerId = 1;
    // Atomic because ids are drawn both with and without the mutex held.
    std::atomic<DWORD> nextThreadId{1};
    Clock::time_point start = Clock::now();
};

// Never destroyed: threads may still use it while the process exits.
Registry& Reg() {
    static Registry* registry = new Registry;
    return *registry;
}

// Must not take the registry mutex: OwnQueueLocked can get here with it already held.
DWORD NewThreadId() {
    DWORD id = Reg().nextThreadId.fetch_add(1);
    if (id == 0) id = Reg().nextThreadId.fetch_add(1);  // 0 means "no thread"
    return id;
}

thread_local DWORD t_threadId = 0;

// Removes the queue of a thread that was not started by winos_begin_thread when it ends.
struct QueueReleaser {
    // Set when OwnQueueLocked creates a queue. Threads from winos_begin_thread already have one,
    // and EndThread removes it.
    bool armed = false;
    ~QueueReleaser() {
        if (!armed || t_threadId == 0) return;
        std::lock_guard<std::mutex> lock(Reg().mutex);
        Reg().queues.erase(t_threadId);
    }
};
thread_local QueueReleaser t_releaser;

DWORD MsTime() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Reg().start);
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(ms.count());
}

// The calling thread's queue, created when missing. Called with the registry lock held.
std::shared_ptr<Queue> OwnQueueLocked() {
    DWORD id = GetCurrentThreadId();
    auto& slot = Reg().queues[id];
    if (!slot) {
        slot = std::make_shared<Queue>();
        t_releaser.armed = true;
    }
    return slot;
}

// Takes the next message for the owning thread, if one is there now. With `remove` false the
// message stays (and a due timer stays due).
bool TakeLocked(Queue& queue, MSG* msg, bool remove) {
    // Posted messages go first, so a due timer waits until none is left. WM_QUIT has no priority
    // and comes after earlier posts.
    if (!queue.posted.empty()) {
        *msg = queue.posted.front();
        if (remove) queue.posted.pop_front();
        return true;
    }
    if (queue.timers.empty()) return false;
    auto earliest = std::min_element(queue.timers.begin(), queue.timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
    Clock::time_point now = Clock::now();
    if (earliest->due > now) return false;
    *msg = MSG{};
    msg->message = WM_TIMER;
    msg->wParam = earliest->id;
    msg->time = MsTime();
    // A 100 ms timer taken 30 ms late next falls due 130 ms after its last due time; missed
    // periods are not made up.
    if (remove) earliest->due = now + earliest->period;  // the next period counts from delivery
    return true;
}

void EndThread(DWORD id) {
    std::lock_guard<std::mutex> lock(Reg().mutex);
    // Queue and running entry go under one lock, so whoever sees the thread as ended can no longer
    // post to it.
    Reg().queues.erase(id);
    Reg().running.erase(id);
    Reg().ended.notify_all();
}

}  // namespace

DWORD GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = NewThreadId();
    return t_threadId;
}

DWORD winos_begin_thread(void (*proc)(void* arg), void* arg, DWORD* threadId) {
    if (threadId != nullptr) *threadId = 0;
    if (proc == nullptr) return 0;
    DWORD id = NewThreadId();
    {
        std::lock_guard<std::mutex> lock(Reg().mutex);
        // Registered before the thread exists, so a post or a wait works as soon as the id is
        // known.
        Reg().queues[id] = std::make_shared<Queue>();
        Reg().running.insert(id);
    }
    // Written before the start, so that proc can already read it; a failed start sets it back to
    // 0.
    if (threadId != nullptr) *threadId = id;
    try {
        // This function body is the thread's outermost frame and lives in this library, so once
        // proc returns no code of the caller's library runs on the thread again.
        std::thread([id, proc, arg] {
            t_threadId = id;
            proc(arg);
            EndThread(id);
        }).detach();
    } catch (...) {
        EndThread(id);
        if (threadId != nullptr) *threadId = 0;
        return 0;
    }
    return id;
}

bool winos_wait_thread_exit(DWORD threadId, DWORD ms) {
    if (threadId != 0 && threadId == t_threadId)
        return false;  // a thread cannot wait for its own end
    std::unique_lock<std::mutex> lock(Reg().mutex);
    // An id that winos_begin_thread never gave out, or whose thread has ended, counts as gone at
    // once. Gone means that proc has returned; the system thread may still be finishing.
    auto gone = [threadId] { return Reg().running.count(threadId) == 0; };
    // Taken as a number of milliseconds, INFINITE would be a wait with an end.
    if (ms == INFINITE) {
        Reg().ended.wait(lock, gone);
        return true;
    }
    return Reg().ended.wait_for(lock, std::chrono::milliseconds(ms), gone);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(Reg().mutex);
    auto it = Reg().queues.find(threadId);
    // A thread has no queue before its first queue call, unless winos_begin_thread made one, and
    // none after it ends.
    if (it == Reg().queues.end()) return FALSE;
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MsTime();
    it->second->posted.push_back(msg);
    it->second->wake.notify_one();
    return TRUE;
}

void PostQuitMessage(std::int32_t exitCode) {
    DWORD id = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(Reg().mutex);
        // Posting fails without a queue, so one is made first. The lock is then released because
        // PostThreadMessageA takes the same non-recursive mutex.
        OwnQueueLocked();
    }
    // Going through 32 unsigned bits avoids sign extension: -1 arrives as 0xFFFFFFFF even where
    // WPARAM is wider.
    PostThreadMessageA(id, WM_QUIT, static_cast<WPARAM>(static_cast<std::uint32_t>(exitCode)), 0);
}

BOOL GetMessageA(MSG* msg, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/) {
    if (msg == nullptr) return FALSE;
    std::unique_lock<std::mutex> lock(Reg().mutex);
    std::shared_ptr<Queue> queue = OwnQueueLocked();
    // Each wake, whether from a post, a due timer or nothing at all, leads to a fresh look at the
    // queue. Waiting releases the registry mutex, so other threads can post.
    for (;;) {
        if (TakeLocked(*queue, msg, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (queue->timers.empty()) {
            queue->wake.wait(lock);
        } else {
            auto earliest =
                std::min_element(queue->timers.begin(), queue->timers.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
            // Only the owning thread changes its timers, and it is blocked here, so this due time
            // cannot move during the wait.
            queue->wake.wait_until(lock, earliest->due);
        }
    }
}

BOOL PeekMessageA(MSG* msg, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/, UINT remove) {
    if (msg == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(Reg().mutex);
    std::shared_ptr<Queue> queue = OwnQueueLocked();
    // Never waits and, unlike GetMessageA, returns TRUE for WM_QUIT as well.
    return TakeLocked(*queue, msg, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

UINT_PTR SetTimer(HWND window, UINT_PTR /*id*/, UINT ms, TIMERPROC proc) {
    // Only timers that post to the calling thread are supported. The requested id is ignored and
    // each call adds a new timer, so KillTimer needs the id returned here.
    if (window != nullptr || proc != nullptr) return 0;
    std::lock_guard<std::mutex> lock(Reg().mutex);
    std::shared_ptr<Queue> queue = OwnQueueLocked();
    Timer timer;
    timer.id = Reg().nextTimerId++;
    // 0 is the failure result, so the counter skips it on wrapping.
    if (Reg().nextTimerId == 0) Reg().nextTimerId = 1;
    // With a period of 0 the timer would be due at every look.
    timer.period = std::chrono::milliseconds(ms == 0 ? 1 : ms);
    timer.due = Clock::now() + timer.period;
    queue->timers.push_back(timer);
    return timer.id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    if (window != nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(Reg().mutex);
    // Only the calling thread's timers are searched. Timer messages are made when taken, not
    // queued, so none from this timer follows its removal.
    auto it = Reg().queues.find(GetCurrentThreadId());
    if (it == Reg().queues.end()) return FALSE;
    auto& timers = it->second->timers;
    auto timer =
        std::find_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
    if (timer == timers.end()) return FALSE;
    timers.erase(timer);
    return TRUE;
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
