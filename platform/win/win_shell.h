// Shell open of a program by file name.
//
// A bare file name is searched for, in this order, in the directory registered with
// winos_set_program_dir, in the directory of the library (or program) that called ShellExecuteA,
// and in the absolute directories of PATH. The current directory is never searched, and neither
// are relative PATH entries, which would name it. An absolute path is taken as it is; a relative
// path with a directory part is refused. The program is started with posix_spawn (never through a
// command shell) with no arguments and standard streams on /dev/null (set WINOS_CHILD_STDERR=1
// to let it inherit standard error); the caller does not wait, and the child is reaped when it
// ends, so no defunct processes pile up.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win/win_types.h"

// Registers a directory to search first (null or empty: none). Thread-safe.
WINOS_API void winos_set_program_dir(const char* directory);

// Only the verb "Open" (any case) or a null verb is supported; parameters must be null or empty.
// Returns a value above 32 when the program was started, else SE_ERR_FNF (not found),
// SE_ERR_ACCESSDENIED, SE_ERR_NOASSOC (other verbs, parameters) or SE_ERR_OOM (spawn failed).
WINOS_API HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file,
                                  const char* parameters, const char* directory,
                                  std::int32_t showCommand);

// The path that ShellExecuteA would start for `file` when called from the code at `caller`
// (an address inside the calling library); empty when none is found.
WINOS_API std::string winos_find_program(const char* file, const void* caller);

// The process id of the last program started by ShellExecuteA in this process, 0 before any.
WINOS_API pid_t winos_last_spawned_pid();

// Waits, at most `ms` milliseconds, until every program started by ShellExecuteA has ended and
// been reaped. True when none is left.
WINOS_API bool winos_wait_children(DWORD ms);
