/*
 * Finds a program file, starts it cut off from the caller's streams and signal settings, and reaps
 * it when it ends. ShellExecuteA resolves the path, spawns and counts the child under the lock,
 * then hands the pid to a detached thread that blocks in waitpid. If no thread can be started, the
 * pid goes on a list that later calls poll. One mutex guards the count, the list, the last pid and
 * the registered directory; winos_wait_children waits for the count to reach zero.
 */
#include "platform/win/win_shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/win_module.h"

extern char** environ;

namespace {

// State shared by callers and reaper threads. The fields are used with the mutex held, and
// `changed` is signalled each time `running` falls.
struct Children {
    std::mutex mutex;
    std::condition_variable changed;
    std::string programDir;
    std::int32_t running = 0;      // started and not yet reaped
    std::vector<pid_t> unwatched;  // no reaper thread could be started for these
    pid_t last = 0;
};

// Never destroyed: reaper threads may still finish while the process exits.
Children& Kids() {
    static Children* children = new Children;
    return *children;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to an executable file passes. The regular-file test keeps out
    // directories, whose execute bit means search permission.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The directory of the library or program that holds `address`.
std::string CallerDirectory(const void* address) {
    HINSTANCE module = winos_module_of(address);
    if (module == nullptr) return std::string();
    char path[PATH_MAX];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A result equal to the buffer size means the path was cut, and its directory part could then
    // be wrong.
    if (n == 0 || n >= sizeof path) return std::string();
    return DirectoryOf(path);
}

std::string JoinPath(const std::string& dir, const char* file) {
    // The root already ends in a slash: "/" and "x" give "/x", "/a" and "x" give "/a/x".
    return dir == "/" ? dir + file : dir + "/" + file;
}

// The caller holds the mutex. waitpid gives 0 for a child that still runs, which stays listed;
// ECHILD means there is nothing left to reap, so that child is counted as ended too.
void ReapLocked(std::vector<pid_t>& pids) {
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD)) {
            it = pids.erase(it);
            --Kids().running;
            Kids().changed.notify_all();
        } else {
            ++it;
        }
    }
}

// Call without the mutex, since the failure path takes it. A pid belongs either to a reaper thread
// or to the unwatched list, not both, so the count falls once per child.
void WatchChild(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            // Only an interrupted wait is repeated; any other failure ends the loop and counts the
            // child as ended.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            std::lock_guard<std::mutex> lock(Kids().mutex);
            --Kids().running;
            Kids().changed.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard<std::mutex> lock(Kids().mutex);
        Kids().unwatched.push_back(pid);  // reaped by later calls instead
    }
}

// Returns 0 with *pid set, or an SE_ERR_ code. Each set-up step runs only while rc is 0, so the
// first error skips the rest and reaches the mapping at the end, after both spawn objects are
// destroyed.
std::int32_t Spawn(const std::string& path, const char* directory, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return SE_ERR_OOM;
    }
    const char* keepStderr = std::getenv("WINOS_CHILD_STDERR");
    bool inheritStderr = keepStderr != nullptr && std::strcmp(keepStderr, "1") == 0;
    // The child carries out file actions in the order they are added: the standard streams first,
    // then the closing of everything from 3 up.
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (rc == 0 && !inheritStderr) {
        rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // The child gets none of the caller's other descriptors (sockets, files).
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The path from winos_find_program is absolute, so changing directory does not alter which
    // file is started.
    if (rc == 0 && directory != nullptr && directory[0] != '\0') {
        rc = posix_spawn_file_actions_addchdir_np(&actions, directory);
    }
    // Signal dispositions and mask as a freshly started program expects them.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    if (rc == 0) rc = posix_spawn(pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) return 0;
    // posix_spawn returns the error number instead of setting errno. Errors other than EACCES and
    // ENOENT, failed set-up steps among them, come back as SE_ERR_OOM.
    return rc == EACCES ? SE_ERR_ACCESSDENIED : rc == ENOENT ? SE_ERR_FNF : SE_ERR_OOM;
}

HINSTANCE ShellResult(std::int32_t code) {
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
}

}  // namespace

void winos_set_program_dir(const char* directory) {
    std::lock_guard<std::mutex> lock(Kids().mutex);
    Kids().programDir = directory != nullptr ? directory : "";
}

std::string winos_find_program(const char* file, const void* caller) {
    if (file == nullptr || file[0] == '\0') return std::string();
    std::string name(file);
    if (name.find('/') != std::string::npos) {
        // A path relative to the current directory is never taken.
        return IsAbsolute(name) && IsExecutableFile(name) ? name : std::string();
    }
    // Directories are gathered in order of priority, and the first one holding an executable file
    // of that name wins.
    std::vector<std::string> dirs;
    {
        std::lock_guard<std::mutex> lock(Kids().mutex);
        if (IsAbsolute(Kids().programDir)) dirs.push_back(Kids().programDir);
    }
    std::string own = CallerDirectory(caller);
    if (IsAbsolute(own)) dirs.push_back(own);
    if (const char* path = std::getenv("PATH")) {
        std::string list(path);
        std::size_t begin = 0;
        // `begin` may equal the length, for an empty last entry; after the last entry it is one
        // past the length and the loop ends. "/bin::x" splits into "/bin", "" and "x", and only
        // "/bin" is kept.
        while (begin <= list.size()) {
            std::size_t end = list.find(':', begin);
            if (end == std::string::npos) end = list.size();
            std::string dir = list.substr(begin, end - begin);
            if (IsAbsolute(dir))
                dirs.push_back(dir);  // "" and "." would name the current directory
            begin = end + 1;
        }
    }
    for (const std::string& dir : dirs) {
        std::string candidate = JoinPath(dir, file);
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::string();
}

__attribute__((noinline)) HINSTANCE ShellExecuteA(HWND /*owner*/, const char* verb,
                                                  const char* file, const char* parameters,
                                                  const char* directory,
                                                  std::int32_t /*showCommand*/) {
    // The return address lies in the calling library, whose directory is searched. This holds only
    // while the function is not inlined, hence the noinline attribute.
    const void* caller = __builtin_return_address(0);
    {
        std::lock_guard<std::mutex> lock(Kids().mutex);
        // Children without a reaper thread are collected here, even when this call goes on to
        // fail.
        ReapLocked(Kids().unwatched);
    }
    if (verb != nullptr && strcasecmp(verb, "open") != 0) return ShellResult(SE_ERR_NOASSOC);
    if (parameters != nullptr && parameters[0] != '\0') return ShellResult(SE_ERR_NOASSOC);
    std::string path = winos_find_program(file, caller);
    if (path.empty()) return ShellResult(SE_ERR_FNF);
    pid_t pid = 0;
    {
        // Counted before the reaper can run, so winos_wait_children never misses a child.
        std::lock_guard<std::mutex> lock(Kids().mutex);
        std::int32_t rc = Spawn(path, directory, &pid);
        if (rc != 0) return ShellResult(rc);
        ++Kids().running;
        Kids().last = pid;
    }
    WatchChild(pid);
    return ShellResult(42);
}

pid_t winos_last_spawned_pid() {
    std::lock_guard<std::mutex> lock(Kids().mutex);
    return Kids().last;
}

bool winos_wait_children(DWORD ms) {
    std::unique_lock<std::mutex> lock(Kids().mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Reaping and the count come before the deadline, so a wait of 0 ms still makes one full
        // check. The timed wait below releases the mutex, which lets reaper threads lower the
        // count.
        ReapLocked(Kids().unwatched);
        if (Kids().running == 0) return true;
        if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline) return false;
        // Children without a reaper thread are polled.
        Kids().changed.wait_for(lock, std::chrono::milliseconds(10));
    }
}
