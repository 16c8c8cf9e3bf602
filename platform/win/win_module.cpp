/*
 * Turns code addresses into module handles through the dynamic loader, and handles back into file
 * paths. A handle is the load base that dladdr reports, so both directions rest on the same value.
 */
#include "platform/win/win_module.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr) return std::string();
    return resolved;
}

HINSTANCE ProgramModule() {
    // The program headers lie inside the program's own image, so their address leads to its load
    // base.
    return winos_module_of(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
}

std::string ModulePath(HINSTANCE module) {
    if (module == nullptr || module == ProgramModule()) {
        // For the program the loader reports argv[0], which may be a bare or relative name.
        return RealPath("/proc/self/exe");
    }
    Dl_info info;
    // dladdr also resolves addresses inside a module, so the base must equal the handle.
    if (dladdr(module, &info) == 0 || info.dli_fname == nullptr || info.dli_fbase != module)
        return std::string();
    return RealPath(info.dli_fname);
}

}  // namespace

HINSTANCE winos_module_of(const void* address) {
    if (address == nullptr) return nullptr;
    Dl_info info;
    if (dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    std::string path = ModulePath(module);
    if (path.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    // With size 4, a 3-byte path fits and returns 3; a 4-byte path is cut to 3 and returns 4.
    std::size_t n = path.size() < size ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return path.size() < size ? static_cast<DWORD>(n) : size;
}
