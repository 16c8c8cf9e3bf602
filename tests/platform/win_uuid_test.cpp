/*
 * Checks that new UUIDs are random version 4 values and that their text form is lower-case hex in
 * the usual grouping. One helper makes a UUID and returns its text, releasing the library's string
 * on the way; another judges the form, and is itself tried on wrong samples.
 */
#include "platform/win/win_uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string NewUuidText() {
    UUID uuid;
    EXPECT_EQ(UuidCreate(&uuid), RPC_S_OK);
    char* text = nullptr;
    EXPECT_EQ(UuidToStringA(&uuid, &text), RPC_S_OK);
    // The text is copied before RpcStringFreeA releases it and sets the pointer to null.
    std::string out = text != nullptr ? text : "";
    EXPECT_EQ(RpcStringFreeA(&text), RPC_S_OK);
    EXPECT_EQ(text, nullptr);
    return out;
}

// True when text has the form xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx in lower-case hex.
bool IsLowerCaseVersion4(const std::string& text) {
    // Here h stands for a hex digit and v for the variant digit; the dashes and the 4 must match
    // as they are.
    const std::string shape = "hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        switch (shape[i]) {
            case 'h':
                if (!hex) return false;
                break;
            case 'v':
                // The variant's top two bits are 1 and 0, which leaves 8, 9, a and b as the digit.
                if (c != '8' && c != '9' && c != 'a' && c != 'b') return false;
                break;
            default:
                if (c != shape[i]) return false;
                break;
        }
    }
    return true;
}

TEST(WinUuid, TextIsLowerCaseVersion4) {
    std::string text = NewUuidText();
    EXPECT_EQ(text.size(), 36u);
    EXPECT_TRUE(IsLowerCaseVersion4(text)) << text;
    // Each sample breaks one rule: upper-case letters, then version 3, then c as the variant
    // digit.
    EXPECT_FALSE(IsLowerCaseVersion4("0123ABCD-00ef-4a0b-8c01-0203040506ff"));
    EXPECT_FALSE(IsLowerCaseVersion4("0123abcd-00ef-3a0b-8c01-0203040506ff"));
    EXPECT_FALSE(IsLowerCaseVersion4("0123abcd-00ef-4a0b-cc01-0203040506ff"));
}

TEST(WinUuid, FieldsAppearInOrder) {
    UUID uuid;
    uuid.Data1 = 0x0123ABCDu;
    // Its text must be 00ef, which shows that leading zeros are kept.
    uuid.Data2 = 0x00EF;
    uuid.Data3 = 0x4A0B;
    const std::uint8_t tail[8] = {0x8C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};
    // These eight bytes are printed in order, with a dash after the second: 8c01-0203040506ff.
    for (int i = 0; i < 8; ++i) uuid.Data4[i] = tail[i];
    char* text = nullptr;
    ASSERT_EQ(UuidToStringA(&uuid, &text), RPC_S_OK);
    EXPECT_STREQ(text, "0123abcd-00ef-4a0b-8c01-0203040506ff");
    RpcStringFreeA(&text);
}

TEST(WinUuid, FreshEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(NewUuidText());
    // A repeated text would be dropped by the set and leave fewer than 1000.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(WinUuid, NullArgumentsAreRefused) {
    EXPECT_NE(UuidCreate(nullptr), RPC_S_OK);
    UUID uuid;
    EXPECT_NE(UuidToStringA(&uuid, nullptr), RPC_S_OK);
    EXPECT_NE(UuidToStringA(nullptr, nullptr), RPC_S_OK);
}

}  // namespace
