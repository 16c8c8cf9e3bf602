// The entries of the add-on library with test hooks (quorin_test_hooks.cpp), looked up in the
// copy the in-process host has loaded.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace quorin_test {

// A hook of the loaded library with test hooks; null (and the test failed) when the library
// is not loaded or lacks the entry.
template <class Fn>
Fn Hook(const char* name) {
    void* library = dlopen(QUORIN_TEST_HOOKS_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr) << "the library with test hooks is not loaded";
    if (library == nullptr) return nullptr;
    auto hook = reinterpret_cast<Fn>(dlsym(library, name));
    dlclose(library);
    EXPECT_NE(hook, nullptr) << name;
    return hook;
}

}  // namespace quorin_test
