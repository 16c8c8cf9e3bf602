// The C run-time pieces the system relies on: its pseudo-random generator and time stamps.
#pragma once

#include "platform/win/win_types.h"

// The Windows C run-time generator exactly: srand sets the state; rand steps it as
// state = state * 214013 + 2531011 (mod 2^32) and returns bits 16 to 30 (0 to 32767).
// The state is 1 before any srand. One state per process, like the single-threaded run time;
// the system draws from it on the host's thread only.
WINOS_API void crt_srand(std::uint32_t seed);
WINOS_API std::int32_t crt_rand();
constexpr std::int32_t CRT_RAND_MAX = 0x7FFF;

// A time stamp of whole seconds and milliseconds, from a monotonic clock (never steps back).
struct CrtTimeb {
    std::int32_t time = 0;
    std::uint16_t millitm = 0;
};
WINOS_API void crt_ftime(CrtTimeb* stamp);

// Milliseconds from the same monotonic clock.
WINOS_API std::uint64_t GetTickCount64();
