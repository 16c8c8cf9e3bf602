#include "platform/win/win_codepage.h"

#include <array>

namespace {

// Windows-1252 0x80-0x9F; the undefined bytes keep their own code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool SupportedCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_1252; }

// Length of a Win32-style input: -1 means NUL-terminated, the terminator included.
template <class C>
std::size_t InputLength(const C* in, std::int32_t length) {
    if (length >= 0) return static_cast<std::size_t>(length);
    std::size_t n = 0;
    while (in[n] != 0) ++n;
    return n + 1;
}

}  // namespace

char16_t AnsiCharToWide(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

std::int32_t WideCharToAnsi(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return character;
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == character) return static_cast<std::int32_t>(0x80 + i);
    }
    return -1;
}

std::u16string AnsiToWide(std::string_view ansi) {
    // One character per byte, so the text is made at its final size: the ASCII run, the usual
    // text, is copied as it is; the rest is looked up character by character.
    std::u16string wide(ansi.size(), u'\0');
    AnsiToWide(ansi, wide.data());
    return wide;
}

void AnsiToWide(std::string_view ansi, char16_t* out) {
    const std::size_t ascii = CopyAscii(ansi, out);
    for (std::size_t i = ascii; i < ansi.size(); ++i)
        out[i] = AnsiCharToWide(static_cast<unsigned char>(ansi[i]));
}

std::string WideToAnsi(std::u16string_view wide) {
    // At most one byte per character (a surrogate pair gives one): the ASCII run, the usual
    // text, is copied as it is, and the rest looked up from the first character that is not.
    std::string ansi(wide.size(), '\0');
    const std::size_t ascii = CopyAscii(wide, ansi.data());
    if (ascii == wide.size()) return ansi;
    ansi.resize(ascii);
    for (std::size_t i = ascii; i < wide.size(); ++i) {
        char16_t c = wide[i];
        if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
            ++i;  // one character outside the code page
            ansi.push_back('?');
            continue;
        }
        std::int32_t byte = WideCharToAnsi(c);
        ansi.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return ansi;
}

std::int32_t MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* in,
                                 std::int32_t inLength, WCHAR* out, std::int32_t outSize) {
    if (!SupportedCodePage(codePage) || in == nullptr || inLength < -1 || inLength == 0 ||
        outSize < 0 || (outSize > 0 && out == nullptr)) {
        return 0;
    }
    std::size_t n = InputLength(in, inLength);
    if (n > 0x7FFFFFFF) return 0;
    if (outSize == 0) return static_cast<std::int32_t>(n);
    if (n > static_cast<std::size_t>(outSize)) return 0;
    for (std::size_t i = 0; i < n; ++i) out[i] = AnsiCharToWide(static_cast<unsigned char>(in[i]));
    return static_cast<std::int32_t>(n);
}

std::int32_t WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const WCHAR* in,
                                 std::int32_t inLength, char* out, std::int32_t outSize,
                                 const char* defaultChar, BOOL* usedDefault) {
    if (usedDefault != nullptr) *usedDefault = FALSE;
    if (!SupportedCodePage(codePage) || in == nullptr || inLength < -1 || inLength == 0 ||
        outSize < 0 || (outSize > 0 && out == nullptr)) {
        return 0;
    }
    std::size_t n = InputLength(in, inLength);
    std::string ansi = WideToAnsi(std::u16string_view(in, n));
    if (usedDefault != nullptr) {
        for (std::size_t i = 0; i < n; ++i) {
            if (WideCharToAnsi(in[i]) < 0) *usedDefault = TRUE;
        }
    }
    if (defaultChar != nullptr && *defaultChar != '?') {
        // Put the caller's default character where a character could not be held.
        std::size_t a = 0;
        for (std::size_t i = 0; i < n; ++i, ++a) {
            if (IsHighSurrogate(in[i]) && i + 1 < n && IsLowSurrogate(in[i + 1])) {
                ansi[a] = *defaultChar;
                ++i;
            } else if (WideCharToAnsi(in[i]) < 0) {
                ansi[a] = *defaultChar;
            }
        }
    }
    if (ansi.size() > 0x7FFFFFFF) return 0;
    if (outSize == 0) return static_cast<std::int32_t>(ansi.size());
    if (ansi.size() > static_cast<std::size_t>(outSize)) return 0;
    for (std::size_t i = 0; i < ansi.size(); ++i) out[i] = ansi[i];
    return static_cast<std::int32_t>(ansi.size());
}
