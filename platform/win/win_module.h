// Module instance handles: which loaded library (or the program) holds a piece of code, and
// where its file is.
#pragma once

#include "platform/win/win_types.h"

// The handle (load base) of the library or program that holds `address`; null when the address
// belongs to none.
WINOS_API HINSTANCE winos_module_of(const void* address);

// The absolute path of the file of the library or program with handle `module` (null: the
// program), with symbolic links resolved. At most size - 1 bytes and a terminating zero are
// written to `buffer`. Returns the length of the path, or `size` when it was cut to fit; 0 when
// the handle names no loaded module (or `size` is 0).
WINOS_API DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size);
