// Module instance handles: which loaded library (or the program) holds a piece of code.
#pragma once

#include "platform/win/win_types.h"

// The handle (load base) of the library or program that holds `address`; null when the address
// belongs to none.
WINOS_API HINSTANCE winos_module_of(const void* address);
