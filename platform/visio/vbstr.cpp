// VBstr conversions: the ANSI code page through the OS layer, UTF-8 here.
#include "platform/visio/vbstr.h"

#include <algorithm>

#include "platform/win/win_codepage.h"

VBstr VBstr::FromAnsi(std::string_view ansi) {
    // One character per byte: the text is made in storage of its final size, the ASCII run
    // copied as it is and the rest looked up in the code page.
    VBstr out;
    AnsiToWide(ansi, out.Room(ansi.size()));
    out.size_ = ansi.size();
    out.null_ = false;
    return out;
}

std::string VBstr::ToAnsi() const { return WideToAnsi(Text()); }

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes the character at out[n] as one or two UTF-16 units; gives the next position.
std::size_t PutUtf16(char16_t* out, std::size_t n, char32_t c) {
    if (c < 0x10000) {
        out[n] = static_cast<char16_t>(c);
        return n + 1;
    }
    c -= 0x10000;
    out[n] = static_cast<char16_t>(0xD800 + (c >> 10));
    out[n + 1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return n + 2;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Overlong forms, surrogates,
// values above U+10FFFF and cut sequences give U+FFFD (one per bad byte).
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    if (len == 1) {
        ++i;
        return b;
    }
    char32_t c = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return c;
}

}  // namespace

void VBstr::AssignUtf8(std::string_view utf8) {
    // A UTF-8 text never takes more UTF-16 units than it has bytes, so the text is made in
    // storage of that size (its final size for plain ASCII, the usual text): the ASCII run is
    // copied without decoding, and the rest decoded from the first byte that is not ASCII.
    char16_t* wide = Room(utf8.size());
    std::size_t n = CopyAscii(utf8, wide);
    for (std::size_t i = n; i < utf8.size();) n = PutUtf16(wide, n, DecodeUtf8(utf8, i));
    size_ = n;
    null_ = false;
}

void VBstr::ToUtf8(std::string& out) const {
    // Made at the size of plain ASCII, the usual text, which is copied as it is; from the
    // first character that is not, the rest is encoded.
    const std::u16string_view text = Text();
    out.resize(text.size());
    const std::size_t ascii = CopyAscii(text, out.data());
    if (ascii == text.size()) return;
    out.resize(ascii);
    out.reserve(text.size() + (text.size() - ascii) * 2);
    for (std::size_t i = ascii; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
}
