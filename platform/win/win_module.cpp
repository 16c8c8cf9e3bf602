#include "platform/win/win_module.h"

#include <dlfcn.h>

HINSTANCE winos_module_of(const void* address) {
    if (address == nullptr) return nullptr;
    Dl_info info;
    if (dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}
