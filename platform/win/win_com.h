// COM start-up. There is no COM library to start: the calls succeed and do nothing.
#pragma once

#include "platform/win/win_types.h"

WINOS_API HRESULT CoInitialize(void* reserved);
WINOS_API void CoUninitialize();
