#include "shared/prefix.h"

#include <cstring>

bool StartsWith(const CString& name, const CString& expected) {
    std::int32_t n = expected.GetLength();
    // A shorter name differs at its end at the latest: never compare past it.
    if (name.GetLength() < n) return false;
    return std::memcmp(name.GetString(), expected.GetString(), static_cast<std::size_t>(n)) == 0;
}

bool ConvertedStartsWith(const VBstr& text, const CString& expected) {
    return StartsWith(CString::FromWide(text.Text()), expected);
}
