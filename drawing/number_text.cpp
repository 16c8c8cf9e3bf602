// Number readers over user-edited texts; see number_text.h.
#include "drawing/number_text.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <limits>

namespace {

// The bounds are held in 64 bits so that the readers compare before they narrow, and so that
// kInt32Max + 1 in ParseWholeInteger does not overflow.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Digits beyond this value cannot change a saturated 32-bit result, even times 1000.
constexpr std::int64_t kDigitsCap = std::int64_t{1} << 40;

// The character tests take narrow and wide characters alike: every character they accept is
// plain ASCII, and a wide character beyond ASCII is as little a digit, space or sign as its
// byte (or '?') in the code page is, so either form of a text reads as the same number.
template <class C>
bool IsSpace(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
template <class C>
bool IsDigit(C c) {
    return c >= '0' && c <= '9';
}

// Reads digits from text[*at], capped at kDigitsCap; returns the count of digits read.
template <class C>
std::size_t ReadDigits(std::basic_string_view<C> text, std::size_t* at, std::int64_t* value) {
    std::size_t start = *at;
    *value = 0;
    while (*at < text.size() && IsDigit(text[*at])) {
        // The cap is tested before the step, so the value stays below 10 * 2^40, about 1.1e13, and
        // even times 1000 fits 64 bits. Digits past the cap are still consumed, so *at ends after
        // the whole run, where ParseTimeTextChecked looks for its separator.
        if (*value < kDigitsCap) *value = *value * 10 + (text[*at] - '0');
        ++*at;
    }
    return *at - start;
}

// Leading white space and one sign; returns -1 or +1.
template <class C>
int ReadSign(std::basic_string_view<C> text, std::size_t* at) {
    while (*at < text.size() && IsSpace(text[*at])) ++*at;
    // A second sign stays in the text: in "+-5" the digits are looked for at "-", so the text
    // holds no number. The sign is consumed even when no digit follows it.
    if (*at < text.size() && (text[*at] == '+' || text[*at] == '-'))
        return text[(*at)++] == '-' ? -1 : 1;
    return 1;
}

std::int32_t Saturate(std::int64_t value) {
    if (value < kInt32Min) return static_cast<std::int32_t>(kInt32Min);
    if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(value);
}

template <class C>
std::int32_t ReadLeadingHex(std::basic_string_view<C> text, bool* found) {
    std::size_t at = 0;
    const int sign = ReadSign(text, &at);
    // Taken after the sign, so a lone "-" leaves `found` false, while "0" sets it true with the
    // same result of 0.
    const std::size_t start = at;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const C c = text[at];
        int digit = -1;
        if (IsDigit(c)) digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // There is no "0x" form: "0x1F" stops at the "x" and gives 0, with `found` true.
        if (digit < 0) break;
        if (value < kDigitsCap) value = value * 16 + digit;
    }
    if (found != nullptr) *found = at > start;
    return Saturate(sign * value);
}

template <class C>
std::int32_t ReadDigitsAfter(std::basic_string_view<C> text, std::size_t prefixLength) {
    // Only the length of the prefix is checked here, not its characters; the caller makes sure
    // that the text begins with it. No sign is read after it, so a negative result can only be the
    // -1 for no digits.
    if (prefixLength > text.size()) return -1;
    std::size_t at = prefixLength;
    std::int64_t value = 0;
    if (ReadDigits(text, &at, &value) == 0) return -1;
    return Saturate(value);
}

}  // namespace

std::int32_t LeadingInteger(std::string_view text) {
    std::size_t at = 0;
    int sign = ReadSign(text, &at);
    std::int64_t value = 0;
    if (ReadDigits(text, &at, &value) == 0) return 0;
    return Saturate(sign * value);
}

std::int32_t LeadingHex(std::string_view text, bool* found) { return ReadLeadingHex(text, found); }

std::int32_t LeadingHex(std::u16string_view text, bool* found) {
    return ReadLeadingHex(text, found);
}

std::int32_t DigitsAfter(std::string_view text, std::size_t prefixLength) {
    return ReadDigitsAfter(text, prefixLength);
}

std::int32_t DigitsAfter(std::u16string_view text, std::size_t prefixLength) {
    return ReadDigitsAfter(text, prefixLength);
}

std::string HexText(std::uint32_t value) {
    // Eight characters hold the longest value, ffffffff, so the conversion cannot run out of room.
    // to_chars writes no terminator, hence the string is made from the two ends.
    char text[8];
    const auto end = std::to_chars(std::begin(text), std::end(text), value, 16);
    return std::string(std::begin(text), end.ptr);
}

double LeadingDecimal(std::string_view text) {
    std::size_t at = 0;
    int sign = ReadSign(text, &at);
    double value = 0.0;
    std::size_t digits = 0;
    // `digits` counts on both sides of the point, so ".5" gives 0.5 and "5." gives 5, but a lone
    // "." is no number.
    for (; at < text.size() && IsDigit(text[at]); ++at, ++digits)
        value = value * 10 + (text[at] - '0');
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && IsDigit(text[at]); ++at, ++digits, scale /= 10) {
            value += (text[at] - '0') * scale;
        }
    }
    return digits == 0 ? 0.0 : sign * value;
}

bool ParseTimeTextChecked(std::string_view text, std::int32_t* ms) {
    std::size_t at = 0;
    int sign = ReadSign(text, &at);
    std::int64_t whole = 0;
    if (ReadDigits(text, &at, &whole) == 0) {
        // No number at the start: the whole seconds are 0 and the skipped character is the
        // text's first one.
        sign = 1;
        at = 0;
    }
    std::int64_t fraction = 0;
    if (at < text.size()) {
        ++at;  // the separator, whatever it is
        std::size_t first = at;
        std::int64_t ignored = 0;
        // Only the count is used: the fraction is built again from the first three digits, so
        // "1.2345" keeps 234 and drops the rest without rounding.
        std::size_t n = ReadDigits(text, &at, &ignored);
        static constexpr std::int64_t kScale[] = {0, 100, 10, 1};
        for (std::size_t i = 0; i < n && i < 3; ++i)
            fraction = fraction * 10 + (text[first + i] - '0');
        // One digit is tenths and two are hundredths: "12.5" gives 5 * 100 = 500, "3,25" gives 25
        // * 10 = 250. Three digits are milliseconds already.
        if (n > 0 && n < 3) fraction *= kScale[n];
    }
    std::int64_t value = sign * (whole * 1000 + fraction);
    *ms = Saturate(value);
    // Tested on the 64-bit value, as the saturated one in *ms always fits.
    return value >= kInt32Min && value <= kInt32Max;
}

std::int32_t ParseTimeText(std::string_view text) {
    std::int32_t ms = 0;
    ParseTimeTextChecked(text, &ms);
    return ms;
}

// Stricter than LeadingInteger: white space or a trailing character rejects the token, and *value
// is left untouched whenever the result is false.
bool ParseWholeInteger(std::string_view token, std::int32_t* value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
    if (at == token.size()) return false;
    std::int64_t v = 0;
    for (; at < token.size(); ++at) {
        if (!IsDigit(token[at])) return false;
        v = v * 10 + (token[at] - '0');
        // Stopping here keeps v from overflowing on a long token. The bound is one above the
        // maximum so that "-2147483648" gets through; the same digits without the minus are
        // rejected after the sign is applied.
        if (v > kInt32Max + 1) return false;
    }
    v = negative ? -v : v;
    if (v < kInt32Min || v > kInt32Max) return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

// The result is a view into `name`, so it must not outlive that text. A name ending in "." gives
// an empty view.
std::string_view SegmentNumberText(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

std::string TimeText(std::int32_t ms, int width) {
    // Widened before the sign is dropped, because the magnitude of the lowest 32-bit value does
    // not fit 32 bits.
    const std::int64_t value = ms;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
    // The sign is added as text, since -250 ms has 0 whole seconds and a number 0 would lose it:
    // "-" and "0" give "-0.250".
    const std::string seconds = (value < 0 ? "-" : "") + std::to_string(magnitude / 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%*s.%03u", width, seconds.c_str(),
                  static_cast<unsigned>(magnitude % 1000));
    return text;
}
