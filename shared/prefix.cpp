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
    // the byte comparison is the code page's own. A name is plain ASCII as a rule, and while it
    // is, each character is its own byte: it is compared as it arrives, and only a name with a
    // character beyond ASCII among its first n is converted.
    const std::u16string_view wide = text.Text();
    const std::string& bytes = expected.Str();
    if (wide.size() < bytes.size()) return false;  // converted, it is no longer
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t c = wide[i];
        if (c != static_cast<unsigned char>(bytes[i]) || c >= 0x80)
            return c >= 0x80 && StartsWith(CString::FromWide(wide), expected);
    }
    return true;
}
