// The ANSI code page, Windows-1252, both ways.
//
// Narrow to wide: 0x00-0x7F and 0xA0-0xFF are the same code points; 0x80-0x9F map to the
// Windows-1252 characters (the euro sign, typographic quotes, ...), and the five bytes that code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) to U+0081, U+008D, U+008F, U+0090, U+009D,
// so every byte survives the round trip. Wide to narrow: the reverse; a character the code page
// cannot hold (a surrogate pair counts as one) becomes the default character '?'.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win/win_types.h"

// Copies the leading run of plain ASCII characters (below 0x80) of a text into `out`, one
// character for one (widened or narrowed), and gives its length; `out` has room for the whole
// text. Every conversion takes that run as it is, without a look-up or decoding, and nearly
// every text is all of it. Four characters go at a time while they last (on a little-endian
// machine); inline, so that the libraries that convert texts on every call to the host do not
// call across for it.
inline std::size_t CopyAscii(std::string_view text, char16_t* out) {
    std::size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 4 <= text.size(); n += 4) {
            std::uint32_t four;
            std::memcpy(&four, text.data() + n, 4);
            if ((four & 0x80808080U) != 0) break;
            // Bytes dcba become the characters 0d 0c 0b 0a.
            std::uint64_t wide = four;
            wide = (wide | (wide << 16)) & 0x0000FFFF0000FFFFULL;
            wide = (wide | (wide << 8)) & 0x00FF00FF00FF00FFULL;
            std::memcpy(out + n, &wide, 8);
        }
    }
    for (; n < text.size(); ++n) {
        const auto byte = static_cast<unsigned char>(text[n]);
        if (byte >= 0x80) break;
        out[n] = byte;
    }
    return n;
}

inline std::size_t CopyAscii(std::u16string_view text, char* out) {
    std::size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 4 <= text.size(); n += 4) {
            std::uint64_t wide;
            std::memcpy(&wide, text.data() + n, 8);
            if ((wide & 0xFF80FF80FF80FF80ULL) != 0) break;
            // The characters 0d 0c 0b 0a become the bytes dcba.
            wide = (wide | (wide >> 8)) & 0x0000FFFF0000FFFFULL;
            const auto four = static_cast<std::uint32_t>(wide | (wide >> 16));
            std::memcpy(out + n, &four, 4);
        }
    }
    for (; n < text.size(); ++n) {
        if (text[n] >= 0x80) break;
        out[n] = static_cast<char>(text[n]);
    }
    return n;
}

WINOS_API std::u16string AnsiToWide(std::string_view ansi);
// The same into `out`, which has room for one character per byte of `ansi`.
WINOS_API void AnsiToWide(std::string_view ansi, char16_t* out);
WINOS_API std::string WideToAnsi(std::u16string_view wide);

// One byte, one character.
WINOS_API char16_t AnsiCharToWide(unsigned char byte);
// The byte for a character, or -1 when the code page does not hold it.
WINOS_API std::int32_t WideCharToAnsi(char16_t character);

// Win32-shaped forms. Only CP_ACP and 1252 are supported (others fail with 0). A length of -1
// means "up to and including the terminating zero". With an output size of 0 the needed size is
// returned; an output too small fails with 0. The flags are ignored.
WINOS_API std::int32_t MultiByteToWideChar(UINT codePage, DWORD flags, const char* in,
                                           std::int32_t inLength, WCHAR* out, std::int32_t outSize);
WINOS_API std::int32_t WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* in,
                                           std::int32_t inLength, char* out, std::int32_t outSize,
                                           const char* defaultChar, BOOL* usedDefault);
