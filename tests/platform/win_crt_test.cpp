#include "platform/win/win_crt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win/win_thread.h"

namespace {

std::vector<std::int32_t> Draw(int n) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(crt_rand());
    return out;
}

// Must run before any other test of this program draws from the generator: nothing else in
// the program calls it, and this is the first test of this file.
TEST(WinCrt, GeneratorStartsInStateOne) {
    EXPECT_EQ(Draw(5), (std::vector<std::int32_t>{41, 18467, 6334, 26500, 19169}));
}

TEST(WinCrt, SeedSetsTheStateExactly) {
    crt_srand(1);
    EXPECT_EQ(Draw(5), (std::vector<std::int32_t>{41, 18467, 6334, 26500, 19169}));
    crt_srand(0);
    EXPECT_EQ(Draw(4), (std::vector<std::int32_t>{38, 7719, 21238, 2437}));
    crt_srand(7);
    EXPECT_EQ(Draw(4), (std::vector<std::int32_t>{61, 17422, 15215, 7040}));
    // Reseeding repeats the sequence.
    crt_srand(7);
    EXPECT_EQ(Draw(4), (std::vector<std::int32_t>{61, 17422, 15215, 7040}));
}

TEST(WinCrt, StartupDelaysAfterTwoDiscards) {
    crt_srand(7);
    Draw(2);
    std::vector<std::int32_t> delays;
    for (int i = 0; i < 3; ++i) delays.push_back(crt_rand() * 2000 / 32768);
    EXPECT_EQ(delays, (std::vector<std::int32_t>{928, 429, 947}));
}

TEST(WinCrt, ResultsStayInFifteenBits) {
    crt_srand(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i) {
        std::int32_t r = crt_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CRT_RAND_MAX);
    }
}

TEST(WinCrt, TimeStampsNeverGoBack) {
    CrtTimeb a, b;
    crt_ftime(&a);
    Sleep(5);
    crt_ftime(&b);
    EXPECT_LT(a.millitm, 1000);
    EXPECT_LT(b.millitm, 1000);
    std::int64_t elapsed = (std::int64_t{b.time} - a.time) * 1000 + (b.millitm - a.millitm);
    EXPECT_GE(elapsed, 5);
    crt_ftime(nullptr);  // harmless
}

}  // namespace
