/*
 * Implements CString over a std::string and a printf-style formatter that works on typed
 * arguments. MakeFormatArg tags each value with its kind; FormatList then walks the format, has
 * ReadSpec parse each conversion, converts the argument to the type that conversion needs and lets
 * snprintf lay it out. A mismatch between format and argument therefore gives a converted or zero
 * value, not a misread one. The CString methods take signed 32-bit positions and counts and bring
 * them into range before they reach std::string, which would throw on a bad position.
 */
#include "platform/mfc/mfc_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "platform/win/win_codepage.h"

// ---- Format ----------------------------------------------------------------------------------

FormatArg MakeFormatArg(const CString& value) {
    return MakeFormatArg(std::string_view(value.Str()));
}
FormatArg MakeFormatArg(const std::string& value) { return MakeFormatArg(std::string_view(value)); }
FormatArg MakeFormatArg(std::string_view value) {
    FormatArg arg;
    arg.kind = FormatArg::Kind::Text;
    arg.text = value;
    return arg;
}
// A null pointer becomes the text "(null)", because a string_view cannot be built from null.
FormatArg MakeFormatArg(const char* value) {
    return MakeFormatArg(value != nullptr ? std::string_view(value) : std::string_view("(null)"));
}
// The cast picks the const overload; without it the call would choose this same function again and
// never end.
FormatArg MakeFormatArg(char* value) { return MakeFormatArg(static_cast<const char*>(value)); }
FormatArg MakeFormatArg(double value) {
    FormatArg arg;
    arg.kind = FormatArg::Kind::Float;
    arg.d = value;
    return arg;
}
// A literal nullptr converts equally well to both char pointer overloads, so it needs an overload
// of its own to avoid an ambiguous call.
FormatArg MakeFormatArg(std::nullptr_t) {
    FormatArg arg;
    arg.kind = FormatArg::Kind::Pointer;
    return arg;
}

namespace {

// None means the format gave no length, and then the argument's own size decides how far an
// integer is narrowed.
enum class Length { None, Char, Short, Long32, Long64 };

// One parsed conversion. A width or precision of -1 means not given, which differs from 0: "%.0f"
// rounds to a whole number while "%f" shows six decimals.
struct Spec {
    std::string flags;
    std::int32_t width = -1;
    std::int32_t precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

// snprintf of one value with a prefix spec such as "%-08" and the conversion appended.
template <class T>
void Append(std::string& out, const std::string& spec, T value) {
    // The first call only measures. The spec must match T exactly, since snprintf cannot check it;
    // callers pass "lld" with long long, for example. An error or an empty result adds nothing.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0) return;
    std::size_t at = out.size();
    // snprintf also writes a terminating null, so there is room for one more character, which the
    // last resize cuts off again.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(&out[at], static_cast<std::size_t>(n) + 1, spec.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
}

// Rebuilds the part of the spec before the length. The length itself is left out, because the
// value has already been narrowed and integers are always passed on as 64-bit.
std::string Prefix(const Spec& spec) {
    std::string p = "%" + spec.flags;
    if (spec.width >= 0) p += std::to_string(spec.width);
    if (spec.precision >= 0) p += "." + std::to_string(spec.precision);
    return p;
}

// Does the narrowing that a C length modifier implies: 300 under "%hhd" keeps its low 8 bits and
// gives 44, and 70000 under "%hd" gives 4464.
std::int64_t SignedValue(const FormatArg& arg, Length length) {
    std::int64_t v = 0;
    switch (arg.kind) {
        case FormatArg::Kind::Signed:
        case FormatArg::Kind::Unsigned:
            v = static_cast<std::int64_t>(arg.u);
            break;
        case FormatArg::Kind::Float:
            // Casting a double beyond the 64-bit range is undefined, so large values are clamped
            // first. The result returns at once and is not narrowed by the length.
            v = arg.d >= 9.2e18    ? INT64_MAX
                : arg.d <= -9.2e18 ? INT64_MIN
                                   : static_cast<std::int64_t>(arg.d);
            return v;
        default:
            return 0;
    }
    if (length == Length::Char) return static_cast<std::int8_t>(v);
    if (length == Length::Short) return static_cast<std::int16_t>(v);
    // An argument of at most 4 bytes without a length modifier is cut to 32 bits, as an int would
    // be.
    if (length == Length::Long32 || (length == Length::None && arg.size <= 4)) {
        return static_cast<std::int32_t>(v);
    }
    return v;
}

// The unsigned twin of SignedValue. Cutting to 32 bits matters for negative ints: -1 under "%u"
// shows 4294967295 and under "%x" ffffffff, not the 64-bit forms.
std::uint64_t UnsignedValue(const FormatArg& arg, Length length) {
    std::uint64_t v = 0;
    switch (arg.kind) {
        case FormatArg::Kind::Signed:
        case FormatArg::Kind::Unsigned:
            v = arg.u;
            break;
        case FormatArg::Kind::Float:
            // Negative values become 0 and huge ones the maximum, since neither can be cast to an
            // unsigned integer with a defined result.
            v = arg.d <= 0 ? 0 : arg.d >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(arg.d);
            return v;
        default:
            return 0;
    }
    if (length == Length::Char) return static_cast<std::uint8_t>(v);
    if (length == Length::Short) return static_cast<std::uint16_t>(v);
    if (length == Length::Long32 || (length == Length::None && arg.size <= 4)) {
        return static_cast<std::uint32_t>(v);
    }
    return v;
}

// Lets a whole number be shown by a floating conversion: 3 under "%f" gives 3.000000. Texts and
// pointers count as 0.
double FloatValue(const FormatArg& arg) {
    switch (arg.kind) {
        case FormatArg::Kind::Float:
            return arg.d;
        case FormatArg::Kind::Signed:
            return static_cast<double>(arg.i);
        case FormatArg::Kind::Unsigned:
            return static_cast<double>(arg.u);
        default:
            return 0.0;
    }
}

// The text a %s shows for an argument: a text as it is, anything else in its plain form.
std::string TextValue(const FormatArg& arg) {
    std::string out;
    switch (arg.kind) {
        case FormatArg::Kind::Text:
            return std::string(arg.text);
        case FormatArg::Kind::Signed:
            Append(out, "%lld", static_cast<long long>(arg.i));
            break;
        case FormatArg::Kind::Unsigned:
            Append(out, "%llu", static_cast<unsigned long long>(arg.u));
            break;
        case FormatArg::Kind::Float:
            Append(out, "%g", arg.d);
            break;
        case FormatArg::Kind::Pointer:
            Append(out, "%p", arg.pointer);
            break;
    }
    return out;
}

// Once the number has reached 100000 further digits are skipped but still consumed, so parsing
// goes on at the right character: "1234567" gives 123456. The result stays below a million and
// fits 32 bits. No digits at all gives 0.
std::int32_t ReadNumber(const char*& p) {
    std::int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000) n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<std::int32_t>(n);
}

// Reads flags, width, precision and length after '%'; stops on the conversion character.
Spec ReadSpec(const char*& p, const FormatArg* args, std::size_t count, std::size_t& next) {
    // The index next is shared with FormatList, so a '*' uses up its argument before the value is
    // fetched: "%*d" with 5 and 42 takes 5 as the width and then prints 42.
    Spec spec;
    auto nextInt = [&]() -> std::int64_t {
        if (next >= count) return 0;
        return SignedValue(args[next++], Length::Long64);
    };
    while (*p != 0 && std::strchr("-+ #0", *p) != nullptr) spec.flags += *p++;
    // The flag loop above tests for the terminator itself, because strchr also finds the null at
    // the end of its set and the loop would run past the format.
    if (*p == '*') {
        ++p;
        std::int64_t w = nextInt();
        // As in C, a negative width from an argument means left-aligned: -5 acts as the flag '-'
        // with width 5.
        if (w < 0) {
            spec.flags += '-';
            w = -w;
        }
        spec.width = static_cast<std::int32_t>(std::min<std::int64_t>(w, 100000));
    } else if (*p >= '0' && *p <= '9') {
        spec.width = ReadNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            std::int64_t v = nextInt();
            // A negative precision from an argument counts as none given.
            spec.precision =
                v < 0 ? -1 : static_cast<std::int32_t>(std::min<std::int64_t>(v, 100000));
        } else {
            spec.precision = ReadNumber(p);
        }
    }
    // The two-letter forms are tested before the one-letter ones; otherwise the second 'h' or 'l'
    // would be taken for the conversion. Each test stops at the first mismatch, so a short format
    // is not read past its terminator.
    if (p[0] == 'h' && p[1] == 'h') {
        spec.length = Length::Char;
        p += 2;
    } else if (p[0] == 'h') {
        spec.length = Length::Short;
        ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
        spec.length = Length::Long64;
        p += 2;
    } else if (p[0] == 'l') {
        spec.length = Length::Long32;  // a Windows long is 32 bits
        ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        // I64 and I32 are the Windows spellings of 64 and 32 bits. An 'I' without those digits is
        // not consumed and ends up as the conversion character.
        spec.length = Length::Long64;
        p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        spec.length = Length::Long32;
        p += 3;
    } else if (*p == 'j' || *p == 'z' || *p == 't' || *p == 'L' || *p == 'q') {
        spec.length = Length::Long64;
        ++p;
    }
    spec.conversion = *p;
    return spec;
}

}  // namespace

// Each pass of the loop starts on a plain character or a '%' and ends on the last character it
// used, so the loop's own step moves to the next one. Arguments beyond those the format asks for
// are ignored.
std::string FormatList(const char* format, const FormatArg* args, std::size_t count) {
    std::string out;
    if (format == nullptr) return out;
    std::size_t next = 0;
    // A missing argument: empty for %s, 0 for every number.
    FormatArg none;
    none.kind = FormatArg::Kind::Text;
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p;
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        Spec spec = ReadSpec(p, args, count, next);
        if (spec.conversion == 0) {  // a lone '%' at the end
            out.append(start, p);
            // Leaves the loop here because p already stands on the terminator and another step
            // would go beyond it.
            break;
        }
        // Fetched only after ReadSpec, which may have moved next past width and precision
        // arguments. The cases advance next themselves, so an unknown conversion uses up no value.
        const FormatArg& arg = next < count ? args[next] : none;
        std::string prefix = Prefix(spec);
        switch (spec.conversion) {
            case 'd':
            case 'i':
                // The value is widened to long long to match the fixed "lld", whatever length the
                // format named.
                Append(out, prefix + "lld", static_cast<long long>(SignedValue(arg, spec.length)));
                ++next;
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                Append(out, prefix + "ll" + spec.conversion,
                       static_cast<unsigned long long>(UnsignedValue(arg, spec.length)));
                ++next;
                break;
            case 'c':
                Append(
                    out, prefix + "c",
                    static_cast<int>(static_cast<unsigned char>(UnsignedValue(arg, Length::Char))));
                ++next;
                break;
            case 's':
                // The temporary string lives until the call ends, so its pointer is good for both
                // snprintf passes. Width and precision apply here too: "%.2s" of "abc" gives "ab".
                Append(out, prefix + "s", TextValue(arg).c_str());
                ++next;
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                Append(out, prefix + spec.conversion, FloatValue(arg));
                ++next;
                break;
            case 'p':
                Append(out, prefix + "p",
                       arg.kind == FormatArg::Kind::Pointer ? arg.pointer : nullptr);
                ++next;
                break;
            case 'n':
                ++next;  // never writes through an argument
                break;
            default:  // not a conversion: shown as written
                // Copies from the '%' up to and including the unknown character, so "%5y" comes
                // out unchanged.
                out.append(start, p + 1);
                break;
        }
    }
    return out;
}

// ---- CString ---------------------------------------------------------------------------------

namespace {
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// Only ASCII letters change, independent of the locale; bytes above 127 pass through both case
// functions as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

// Copies exactly length bytes, nulls included, so the caller must have that many readable. A null
// text or a length of 0 or less gives an empty string.
CString::CString(const char* text, std::int32_t length) {
    if (text != nullptr && length > 0) s_.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char c, std::int32_t repeat) {
    if (repeat > 0) s_.assign(static_cast<std::size_t>(repeat), c);
}

CString& CString::operator=(const char* text) {
    s_ = text != nullptr ? text : "";
    return *this;
}

CString& CString::operator=(char c) {
    s_.assign(1, c);
    return *this;
}

// Out of range, which includes the position just past the last character, reads as a null
// character; SetAt ignores such an index.
char CString::GetAt(std::int32_t index) const {
    return index >= 0 && index < GetLength() ? s_[static_cast<std::size_t>(index)] : '\0';
}

void CString::SetAt(std::int32_t index, char c) {
    if (index >= 0 && index < GetLength()) s_[static_cast<std::size_t>(index)] = c;
}

CString& CString::operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text != nullptr) s_ += text;
    return *this;
}

CString& CString::operator+=(char c) {
    s_ += c;
    return *this;
}

// Null compares like an empty text. strcmp stops at the first null byte, and its result is reduced
// to -1, 0 or 1.
std::int32_t CString::Compare(const char* other) const {
    int r = std::strcmp(s_.c_str(), other != nullptr ? other : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Lowers two copies, so neither operand changes. Letters outside ASCII still differ by case.
std::int32_t CString::CompareNoCase(const char* other) const {
    CString a(*this), b(other);
    return a.MakeLower().Compare(b.MakeLower());
}

// A count beyond the end gives the whole text, because substr cuts it.
CString CString::Left(std::int32_t count) const {
    if (count <= 0) return CString();
    return CString(s_.substr(0, static_cast<std::size_t>(count)));
}

// The full length is always enough as a count, since substr cuts it at the end.
CString CString::Mid(std::int32_t first) const { return Mid(first, GetLength()); }

CString CString::Mid(std::int32_t first, std::int32_t count) const {
    // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "abcdef" gives
    // "abc".
    if (first < 0) first = 0;
    if (count <= 0 || first >= GetLength()) return CString();
    return CString(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(std::int32_t count) const {
    if (count <= 0) return CString();
    // Besides saving a copy step, this keeps the unsigned subtraction below from wrapping when
    // count exceeds the length.
    if (count >= GetLength()) return *this;
    return CString(s_.substr(s_.size() - static_cast<std::size_t>(count)));
}

std::int32_t CString::Find(char c, std::int32_t start) const {
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    std::size_t at = s_.find(c, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<std::int32_t>(at);
}

std::int32_t CString::Find(const char* sub, std::int32_t start) const {
    if (sub == nullptr) return -1;
    if (start < 0) start = 0;
    // Unlike the search for a character, a start equal to the length is allowed, so an empty sub
    // is found there: Find("", 3) in "abc" gives 3.
    if (start > GetLength()) return -1;
    std::size_t at = s_.find(sub, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<std::int32_t>(at);
}

std::int32_t CString::ReverseFind(char c) const {
    std::size_t at = s_.rfind(c);
    return at == std::string::npos ? -1 : static_cast<std::int32_t>(at);
}

CString& CString::TrimLeft() {
    std::size_t n = 0;
    while (n < s_.size() && IsWhite(s_[n])) ++n;
    s_.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    std::size_t n = s_.size();
    while (n > 0 && IsWhite(s_[n - 1])) --n;
    s_.erase(n);
    return *this;
}

// Trims the right end first, so the erase at the front has fewer characters to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(const char* targets) {
    if (targets == nullptr) return *this;
    std::size_t n = s_.find_first_not_of(targets);
    // npos means every character is a target, so the whole text goes. An empty target set removes
    // nothing.
    s_.erase(0, n == std::string::npos ? s_.size() : n);
    return *this;
}

CString& CString::TrimRight(const char* targets) {
    if (targets == nullptr) return *this;
    std::size_t n = s_.find_last_not_of(targets);
    // n is the last character to keep, so cutting starts one after it.
    s_.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

std::int32_t CString::Replace(char from, char to) {
    std::int32_t n = 0;
    for (char& c : s_) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}

std::int32_t CString::Replace(const char* from, const char* to) {
    // An empty search text would match at every position without moving on, so it is refused.
    if (from == nullptr || from[0] == '\0') return 0;
    std::string_view f(from), t(to != nullptr ? to : "");
    std::string out;
    std::int32_t n = 0;
    std::size_t at = 0;
    // Builds the result apart from s_ and continues after each hit in the old text, so inserted
    // text is not searched again: replacing "a" by "aa" in "aa" gives "aaaa" and ends. Hits do not
    // overlap: "aa" to "b" turns "aaa" into "ba".
    for (;;) {
        std::size_t hit = s_.find(f, at);
        if (hit == std::string::npos) break;
        out.append(s_, at, hit - at);
        out.append(t);
        at = hit + f.size();
        ++n;
    }
    out.append(s_, at, std::string::npos);
    s_ = std::move(out);
    return n;
}

std::int32_t CString::Remove(char c) {
    std::size_t before = s_.size();
    // std::remove only moves the kept characters forward; erase then cuts the leftover tail.
    s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
    return static_cast<std::int32_t>(before - s_.size());
}

std::int32_t CString::Insert(std::int32_t index, char c) {
    // The index is clamped, so a negative one inserts at the front and one past the end appends.
    // The new length is returned.
    s_.insert(static_cast<std::size_t>(std::clamp(index, 0, GetLength())), 1, c);
    return GetLength();
}

std::int32_t CString::Insert(std::int32_t index, const char* text) {
    if (text != nullptr)
        s_.insert(static_cast<std::size_t>(std::clamp(index, 0, GetLength())), text);
    return GetLength();
}

std::int32_t CString::Delete(std::int32_t index, std::int32_t count) {
    // As in Mid, a negative index becomes 0 and the count stays as given; erase cuts a count that
    // runs past the end.
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        s_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    }
    return GetLength();
}

CString& CString::MakeLower() {
    for (char& c : s_) c = LowerAscii(c);
    return *this;
}

CString& CString::MakeUpper() {
    for (char& c : s_) c = UpperAscii(c);
    return *this;
}

CString CString::FromWide(std::u16string_view wide) {
    // Names and texts come back from the host on every read: plain ASCII, the usual text, is
    // copied straight into the string's own storage at its final size.
    CString out;
    out.s_.resize(wide.size());
    // A count short of the full length means the copy did not cover the text, so the partial
    // result is replaced by a conversion of the whole.
    if (CopyAscii(wide, out.s_.data()) < wide.size()) out.s_ = WideToAnsi(wide);
    return out;
}

std::u16string CString::ToWide() const { return AnsiToWide(s_); }

CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
// A null pointer adds nothing, here and in the mirrored overload.
CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
CString operator+(char a, const CString& b) { return CString(a + b.s_); }

std::ostream& operator<<(std::ostream& out, const CString& text) { return out << text.Str(); }
