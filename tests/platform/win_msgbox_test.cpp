/*
 * Checks that a message box request reaches the installed handler with its owner, texts and type,
 * and that the built-in handler writes to stderr instead. The fixture installs a recorder before
 * each test and removes it afterwards.
 */
#include "platform/win/win_msgbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds one recorded call; the texts are copied, so they stay valid after the handler returns.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

std::int32_t Record(void* user, HWND owner, const char* text, const char* caption, UINT type) {
    // The user pointer is the one given at installation, here the fixture's vector.
    static_cast<std::vector<Box>*>(user)->push_back({owner, text, caption, type});
    return IDOK;
}

class WinMsgBox : public ::testing::Test {
  protected:
    void SetUp() override { winos_set_messagebox_handler(&Record, &boxes_); }
    // The installed handler points into this fixture, so it must be removed before boxes_ is
    // destroyed.
    void TearDown() override {
        winos_set_messagebox_handler(nullptr, nullptr);
        winos_set_active_window(nullptr);
    }
    std::vector<Box> boxes_;
};

TEST_F(WinMsgBox, BoxGoesToTheInstalledHandlerWithItsOwner) {
    // An arbitrary number serves as the handle, since it is only passed along and compared.
    HWND window = reinterpret_cast<HWND>(0x1234);
    winos_set_active_window(window);
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(MessageBoxA(GetActiveWindow(), "text \x92", "Quorin", MB_OK), IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, window);
    EXPECT_EQ(boxes_[0].text, "text \x92");
    EXPECT_EQ(boxes_[0].caption, "Quorin");
    EXPECT_EQ(boxes_[0].type, MB_OK);
}

TEST_F(WinMsgBox, NullTextsArriveEmpty) {
    MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "");
    EXPECT_EQ(boxes_[0].caption, "");
    EXPECT_EQ(boxes_[0].owner, nullptr);
}

TEST_F(WinMsgBox, DefaultHandlerAnswersOk) {
    // Takes the place of the recorder from SetUp, which is why boxes_ stays empty.
    winos_set_messagebox_handler(nullptr, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "hello", "Cap", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MSGBOX [Cap] hello\n");
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
