// The ANSI code page, Windows-1252, both ways.
//
// Narrow to wide: 0x00-0x7F and 0xA0-0xFF are the same code points; 0x80-0x9F map to the
// Windows-1252 characters (the euro sign, typographic quotes, ...), and the five bytes that code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) to U+0081, U+008D, U+008F, U+0090, U+009D,
// so every byte survives the round trip. Wide to narrow: the reverse; a character the code page
// cannot hold (a surrogate pair counts as one) becomes the default character '?'.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win_types.h"

WINOS_API std::u16string AnsiToWide(std::string_view ansi);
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
