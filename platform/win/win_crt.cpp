#include "platform/win/win_crt.h"

#include <atomic>
#include <chrono>

namespace {
// Atomic only so that a stray call from another thread is not a data race; the sequence is
// defined for one thread, as in the single-threaded run time.
std::atomic<std::uint32_t> g_randState{1};
}  // namespace

void crt_srand(std::uint32_t seed) { g_randState.store(seed, std::memory_order_relaxed); }

std::int32_t crt_rand() {
    std::uint32_t state = g_randState.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_randState.store(state, std::memory_order_relaxed);
    return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}

std::uint64_t GetTickCount64() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void crt_ftime(CrtTimeb* stamp) {
    if (stamp == nullptr) return;
    std::uint64_t ms = GetTickCount64();
    stamp->time = static_cast<std::int32_t>(ms / 1000u);
    stamp->millitm = static_cast<std::uint16_t>(ms % 1000u);
}
