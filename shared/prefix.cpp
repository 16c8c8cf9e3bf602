#include "shared/prefix.h"

#include <cstring>

#include "platform/win/win_codepage.h"

bool StartsWith(const CString& name, const CString& expected) {
    std::int32_t n = expected.GetLength();
    // A shorter name differs at its end at the latest: never compare past it.
    if (name.GetLength() < n) return false;
    return std::memcmp(name.GetString(), expected.GetString(), static_cast<std::size_t>(n)) == 0;
}

bool BstrStartsWith(const VBstr& text, const CString& expected) {
    // The code page has one byte per character, so the leftmost n bytes are whole characters and
    // the byte comparison is the code page's own.
    CString narrow = text.IsNull() ? CString() : CString::FromWide(text.Text());
    return narrow.Left(expected.GetLength()) == expected;
}
