// The prefix tests by which every shape name is compared with a name constant. Both are
// case-sensitive and trim nothing; a name that the host extended with a suffix (".12") still
// matches, and every name matches the empty expected text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/vbstr.h"

// True when `name` begins with `expected` (the first GetLength() bytes of `expected`).
bool StartsWith(const CString& name, const CString& expected);

// BstrStartsWith for a text with a character beyond ASCII among its first expected.GetLength():
// the text is converted to the code page and compared.
bool ConvertedStartsWith(const VBstr& text, const CString& expected);

// True when the wide text, converted to the ANSI code page, begins with `expected`. An absent
// (null) text counts as the empty text.
//
// The code page has one byte per character, so the leftmost n bytes are whole characters and
// the byte comparison is the code page's own. A name is plain ASCII as a rule, and while it
// is, each character is its own byte: it is compared as it arrives, and only a name with a
// character beyond ASCII among its first n is converted. Inline: the walk tests every shape
// name it reads against several prefixes, most of which differ at the first character.
inline bool BstrStartsWith(const VBstr& text, const CString& expected) {
    const std::u16string_view wide = text.Text();
    const std::string& bytes = expected.Str();
    if (wide.size() < bytes.size()) return false;  // converted, it is no longer
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t c = wide[i];
        if (c != static_cast<unsigned char>(bytes[i]) || c >= 0x80)
            return c >= 0x80 && ConvertedStartsWith(text, expected);
    }
    return true;
}
