/*
 * Checks how an address is traced to the module that holds it and how that module's path is read
 * back. Each test takes the address of one function in the OS library and one in this program, so
 * two different modules are at hand. A handle is the module's load base, and the path lookup
 * accepts only that exact address, or null for the program itself.
 */
#include "platform/win/win_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win/win_msgbox.h"

namespace {

// Exists only for its address, which lies inside the test program.
int InThisProgram() { return 1; }

TEST(WinModule, HandleIsTheLoadBaseOfTheHoldingLibrary) {
    HINSTANCE library = winos_module_of(reinterpret_cast<const void*>(&GetActiveWindow));
    HINSTANCE program = winos_module_of(reinterpret_cast<const void*>(&InThisProgram));
    EXPECT_NE(library, nullptr);
    EXPECT_NE(program, nullptr);
    EXPECT_NE(library, program);
    // Another function of the same library must lead to the same handle.
    EXPECT_EQ(winos_module_of(reinterpret_cast<const void*>(&MessageBoxA)), library);
    EXPECT_EQ(winos_module_of(nullptr), nullptr);
}

}  // namespace

namespace {

std::string FileName(HINSTANCE module) {
    char path[4096];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A count equal to the buffer size means the path was cut, so that case and a count of 0 both
    // give an empty string.
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

TEST(WinModule, FileNameIsTheAbsolutePathOfTheModule) {
    HINSTANCE library = winos_module_of(reinterpret_cast<const void*>(&GetActiveWindow));
    HINSTANCE program = winos_module_of(reinterpret_cast<const void*>(&InThisProgram));
    std::string programPath = FileName(program);
    EXPECT_EQ(programPath, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(FileName(nullptr), programPath);  // no handle: the program
    std::string libraryPath = FileName(library);
    ASSERT_FALSE(libraryPath.empty());
    EXPECT_EQ(libraryPath[0], '/');
    EXPECT_NE(libraryPath.find("libwinos"), std::string::npos) << libraryPath;
    // A handle that is no module's load base names nothing.
    const char* inside = reinterpret_cast<const char*>(library) + 16;
    EXPECT_EQ(FileName(reinterpret_cast<HINSTANCE>(const_cast<char*>(inside))), "");
}

TEST(WinModule, FileNameIsCutToTheBufferWithItsZero) {
    std::string whole = FileName(nullptr);
    // The path must be longer than four characters, or the five-byte buffer below would not cut
    // it.
    ASSERT_GT(whole.size(), 4u);
    // Filled with x so that the closing zero must come from the call: four characters of path,
    // then the zero.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), whole.substr(0, 4));
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, 0), 0u);
}

}  // namespace
