// What the add-on's fuzz targets share: reading an input as NUL-separated texts, and stopping
// on a broken invariant so that libFuzzer keeps the input.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz_input {

// The texts between the NUL bytes of `input` (one text when it holds none).
inline std::vector<std::string> SplitAtNul(const std::string& input) {
    std::vector<std::string> pieces(1);
    for (char c : input) {
        if (c == '\0') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

inline void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz_input
