// VBstr conversions: the ANSI code page through the OS layer, UTF-8 here.
#include "platform/visio/vbstr.h"

#include <type_traits>

#include "platform/win/win_codepage.h"

VBstr VBstr::FromAnsi(std::string_view ansi) { return VBstr(AnsiToWide(ansi)); }

std::string VBstr::ToAnsi() const { return WideToAnsi(text_); }

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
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

// The length of the leading run of plain ASCII characters.
template <class C>
std::size_t AsciiPrefix(const C* text, std::size_t size) {
    std::size_t n = 0;
    while (n < size && static_cast<std::make_unsigned_t<C>>(text[n]) < 0x80) ++n;
    return n;
}

// ASCII wide text to narrow, into storage of the final size made once.
std::string NarrowAscii(std::u16string_view ascii) {
    return std::string(ascii.begin(), ascii.end());
}

}  // namespace

VBstr VBstr::FromUtf8(std::string_view utf8) {
    // Plain ASCII, the usual text, is copied character by character without decoding, into
    // storage of the final size made once (no zero-filling first); the rest is decoded from the
    // first byte that is not ASCII.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t ascii = AsciiPrefix(utf8.data(), utf8.size());
    std::u16string out(bytes, bytes + ascii);
    if (ascii < utf8.size()) {
        out.reserve(utf8.size());
        for (std::size_t i = ascii; i < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, i));
    }
    return VBstr(std::move(out));
}

std::string VBstr::ToUtf8() const {
    const std::size_t ascii = AsciiPrefix(text_.data(), text_.size());
    std::string out = NarrowAscii(std::u16string_view(text_).substr(0, ascii));
    if (ascii == text_.size()) return out;
    out.reserve(text_.size() + (text_.size() - ascii) * 2);
    for (std::size_t i = ascii; i < text_.size(); ++i) {
        char32_t c = text_[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 &&
            text_[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text_[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}
