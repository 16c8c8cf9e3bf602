// Numbers read from texts the user edits in the drawing: settings values, the step counter,
// the TIME boxes and the times of the Change List. Every reader here is total: it never fails,
// never overflows and never reads past the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The base-10 integer at the start of `text`: leading white space and one sign allowed, reading
// stops at the first character that is not a digit; 0 when there is no number. A number beyond
// the 32-bit range gives the nearest 32-bit bound.
std::int32_t LeadingInteger(std::string_view text);

// The hexadecimal number at the start of `text` (the drawing's numbers in data fields: LAN,
// bridge and port numbers, port priorities): leading white space and one sign allowed,
// reading stops at the first character that is not a hexadecimal digit; 0 when there is
// none, and `found` (when given) tells whether there was. Saturated to 32 bits.
std::int32_t LeadingHex(std::string_view text, bool* found = nullptr);
// The same over a wide text, as a data field arrives from the host: it gives what the text
// converted to the ANSI code page would give, as a character beyond ASCII is no digit, space
// or sign in either form.
std::int32_t LeadingHex(std::u16string_view text, bool* found = nullptr);

// The decimal digits right after the first `prefixLength` characters of `text`, up to the
// first other character ("Connections.X10" after "Connections.X" gives 10); -1 when no digit
// follows. Saturated to 32 bits.
std::int32_t DigitsAfter(std::string_view text, std::size_t prefixLength);
// The same over a wide name whose first `prefixLength` characters are ASCII (a name that
// begins with a name constant), as it arrives from the host.
std::int32_t DigitsAfter(std::u16string_view text, std::size_t prefixLength);

// "%x" of value: lower-case hexadecimal without leading zeros, as the drawing holds numbers.
std::string HexText(std::uint32_t value);

// The decimal number at the start of `text` (white space, sign, digits, an optional point and
// fraction); 0.0 when the text does not begin with one. A unit after the number is not looked at,
// and words such as "inf" or "nan" are not numbers here.
double LeadingDecimal(std::string_view text);

// A time text in seconds with up to three decimals ("12.5", "3,25", ".5") as milliseconds.
// The whole seconds are the leading integer (white space and sign allowed); exactly one character
// after them is skipped, whatever it is; the fraction is the run of digits right after it, of
// which the first three count (one digit is tenths, two are hundredths). The sign applies to the
// whole value. Returns false when the value does not fit a signed 32-bit count of milliseconds;
// `ms` then holds the nearest bound.
bool ParseTimeTextChecked(std::string_view text, std::int32_t* ms);

// The same, saturated: "12.5" 12500, "12.005" 12005, "7" 7000, "1.2345" 1234, "" 0.
std::int32_t ParseTimeText(std::string_view text);

// The text that shows a segment's number: its name after the last ".", the whole name when
// it has none ("Seg.7" gives "7").
std::string_view SegmentNumberText(std::string_view name);

// Milliseconds as the TIME boxes and the Change List show them: the whole seconds, ".", three
// digits of milliseconds ("12.500", "0.007"); a negative time carries its sign once, before
// the seconds ("-1.500", "-0.250"), so that ParseTimeText reads every text back as its time.
// The seconds with their sign are right-aligned in `width` characters.
std::string TimeText(std::int32_t ms, int width = 0);

// A whole token that is a base-10 integer (one optional sign, then digits only) fitting 32 bits.
bool ParseWholeInteger(std::string_view token, std::int32_t* value);
