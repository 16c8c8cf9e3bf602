#include "platform/win/win_module.h"

#include <gtest/gtest.h>

#include "platform/win/win_msgbox.h"

namespace {

int InThisProgram() { return 1; }

TEST(WinModule, HandleIsTheLoadBaseOfTheHoldingLibrary) {
    HINSTANCE library = winos_module_of(reinterpret_cast<const void*>(&GetActiveWindow));
    HINSTANCE program = winos_module_of(reinterpret_cast<const void*>(&InThisProgram));
    EXPECT_NE(library, nullptr);
    EXPECT_NE(program, nullptr);
    EXPECT_NE(library, program);
    EXPECT_EQ(winos_module_of(reinterpret_cast<const void*>(&MessageBoxA)), library);
    EXPECT_EQ(winos_module_of(nullptr), nullptr);
}

}  // namespace
