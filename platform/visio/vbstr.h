// VBstr: the host's wide text (UTF-16), as it crosses the object-model interfaces.
// A null text (never set) and an empty text are told apart, as with a BSTR.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class VBstr {
  public:
    VBstr() = default;  // null
    explicit VBstr(std::u16string text) : text_(std::move(text)), null_(false) {}
    explicit VBstr(std::u16string_view text) : text_(text), null_(false) {}
    explicit VBstr(const char16_t* text) : text_(text), null_(false) {}

    // Narrow text in the ANSI code page (Windows-1252) to wide text.
    static VBstr FromAnsi(std::string_view ansi);
    // UTF-8 to wide text; malformed sequences become U+FFFD.
    static VBstr FromUtf8(std::string_view utf8);

    bool IsNull() const { return null_; }
    bool IsEmpty() const { return text_.empty(); }
    std::size_t Length() const { return text_.size(); }
    const std::u16string& Text() const { return text_; }

    void Clear() {
        text_.clear();
        null_ = true;
    }
    void Assign(std::u16string text) {
        text_ = std::move(text);
        null_ = false;
    }

    // Wide text to the ANSI code page; characters it cannot hold become '?'.
    std::string ToAnsi() const;
    // Wide text to UTF-8; a lone surrogate becomes U+FFFD.
    std::string ToUtf8() const;

    bool operator==(const VBstr& other) const = default;

  private:
    std::u16string text_;
    bool null_ = true;
};
