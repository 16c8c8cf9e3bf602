/*
 * Keeps no count or per-thread state, so the calls need no pairing.
 */
#include "platform/win/win_com.h"

HRESULT CoInitialize(void* /*reserved*/) { return S_OK; }

void CoUninitialize() {}
