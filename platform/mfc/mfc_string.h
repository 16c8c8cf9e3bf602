// CString: a narrow byte string in the ANSI code page (Windows-1252), thin over std::string.
//
// Lengths and positions are in bytes (32-bit). Comparisons are byte-wise and case-sensitive.
// Positions out of range are clamped the way the class library clamps them (Left(-1) is empty,
// Mid past the end is empty, ...). Format is type-safe: every argument is taken with its own
// type, so passing a CString to "%s" is well defined and a wrong argument for a conversion gives
// a defined text instead of undefined behaviour (see FormatArg).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

// One argument of CString::Format, with its kind and width.
struct FormatArg {
    enum class Kind { Signed, Unsigned, Float, Text, Pointer };
    Kind kind = Kind::Signed;
    std::uint8_t size = 4;  // bytes of an integer argument
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0.0;
    std::string_view text;
    const void* pointer = nullptr;
};

FormatArg MakeFormatArg(const CString& value);
FormatArg MakeFormatArg(const std::string& value);
FormatArg MakeFormatArg(std::string_view value);
FormatArg MakeFormatArg(const char* value);
FormatArg MakeFormatArg(char* value);
FormatArg MakeFormatArg(double value);
FormatArg MakeFormatArg(std::nullptr_t);
template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T> FormatArg MakeFormatArg(T value) {
    FormatArg arg;
    if constexpr (std::is_enum_v<T>) {
        return MakeFormatArg(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        arg.i = value ? 1 : 0;
        arg.u = static_cast<std::uint64_t>(arg.i);
    } else if constexpr (std::is_signed_v<T>) {
        arg.i = value;
        arg.u = static_cast<std::uint64_t>(arg.i);
        arg.size = sizeof(T);
    } else {
        arg.kind = FormatArg::Kind::Unsigned;
        arg.u = value;
        arg.i = static_cast<std::int64_t>(arg.u);
        arg.size = sizeof(T);
    }
    return arg;
}
template <class T>
requires std::is_floating_point_v<T> FormatArg MakeFormatArg(T value) {
    return MakeFormatArg(static_cast<double>(value));
}
template <class T>
requires(!std::is_same_v<std::remove_cv_t<T>, char>) FormatArg MakeFormatArg(T* value) {
    FormatArg arg;
    arg.kind = FormatArg::Kind::Pointer;
    arg.pointer = value;
    return arg;
}

// printf-style formatting over typed arguments: flags "-+ #0", width and precision (digits or
// '*'), the length modifiers hh h l ll L j z t I32 I64, and the conversions d i u o x X c s f F e
// E g G a A p %. Without a length modifier an integer keeps its own width (an int32_t of -1 shown
// with %08x is "ffffffff"). A missing argument counts as 0 or empty; %n writes nothing.
std::string FormatList(const char* format, const FormatArg* args, std::size_t count);

class CString {
  public:
    CString() = default;
    CString(const char* text) : s_(text != nullptr ? text : "") {}  // NOLINT: implicit, as MFC
    CString(const char* text, std::int32_t length);
    CString(char c, std::int32_t repeat = 1);
    CString(const std::string& text) : s_(text) {}        // NOLINT
    CString(std::string&& text) : s_(std::move(text)) {}  // NOLINT
    explicit CString(std::string_view text) : s_(text) {}

    CString& operator=(const char* text);
    CString& operator=(char c);

    std::int32_t GetLength() const { return static_cast<std::int32_t>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }

    // A position out of range reads as 0 and is not written.
    char GetAt(std::int32_t index) const;
    void SetAt(std::int32_t index, char c);
    char operator[](std::int32_t index) const { return GetAt(index); }

    operator const char*() const { return s_.c_str(); }  // NOLINT: as the class library
    const char* GetString() const { return s_.c_str(); }
    const std::string& Str() const { return s_; }

    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char c);

    // <0, 0, >0 as strcmp; CompareNoCase folds ASCII letters only.
    std::int32_t Compare(const char* other) const;
    std::int32_t CompareNoCase(const char* other) const;

    CString Left(std::int32_t count) const;
    CString Mid(std::int32_t first) const;
    CString Mid(std::int32_t first, std::int32_t count) const;
    CString Right(std::int32_t count) const;

    // Position of the first match at or after `start`, -1 when none.
    std::int32_t Find(char c, std::int32_t start = 0) const;
    std::int32_t Find(const char* sub, std::int32_t start = 0) const;
    // Position of the last c, -1 when none.
    std::int32_t ReverseFind(char c) const;

    // Remove leading / trailing white space (blank, tab, CR, LF, VT, FF), or the given characters.
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    CString& TrimLeft(const char* targets);
    CString& TrimRight(const char* targets);

    // Return the number of replacements / removals.
    std::int32_t Replace(char from, char to);
    std::int32_t Replace(const char* from, const char* to);
    std::int32_t Remove(char c);
    // Return the new length. A position past the end inserts at the end.
    std::int32_t Insert(std::int32_t index, char c);
    std::int32_t Insert(std::int32_t index, const char* text);
    std::int32_t Delete(std::int32_t index, std::int32_t count = 1);

    // ASCII letters only: the result never depends on a locale.
    CString& MakeLower();
    CString& MakeUpper();

    template <class... Args>
    void Format(const char* format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{MakeFormatArg(args)...};
        s_ = FormatList(format, list.data(), list.size());
    }
    template <class... Args>
    void AppendFormat(const char* format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{MakeFormatArg(args)...};
        s_ += FormatList(format, list.data(), list.size());
    }

    // Conversions from and to the wide (UTF-16) texts of the object model, through the ANSI code
    // page; wide characters the code page cannot hold become '?'.
    static CString FromWide(std::u16string_view wide);
    std::u16string ToWide() const;

    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

  private:
    std::string s_;
};

// Writes the bytes as they are (for logs, dumps and test messages).
std::ostream& operator<<(std::ostream& out, const CString& text);
