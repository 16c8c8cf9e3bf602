// VBstr: the host's wide text (UTF-16), as it crosses the object-model interfaces.
// A null text (never set) and an empty text are told apart, as with a BSTR.
//
// Nearly every text that crosses (a shape or cell name, a formula, a walk's mark) is short, and
// every call to the host makes one or two: a text of up to kInline characters is held in the
// object itself, so that making, moving and dropping it allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class VBstr {
  public:
    VBstr() = default;  // null
    explicit VBstr(std::u16string_view text) { Assign(text); }
    explicit VBstr(const char16_t* text) : VBstr(std::u16string_view(text)) {}
    VBstr(const VBstr& other) { *this = other; }
    VBstr(VBstr&& other) noexcept { *this = std::move(other); }
    VBstr& operator=(const VBstr& other) {
        if (this == &other) return *this;
        Assign(other.Text());
        null_ = other.null_;
        return *this;
    }
    VBstr& operator=(VBstr&& other) noexcept {
        if (this == &other) return *this;
        inline_ = other.inline_;
        heap_ = std::move(other.heap_);
        size_ = other.size_;
        null_ = other.null_;
        other.Clear();
        return *this;
    }
    ~VBstr() = default;

    // Narrow text in the ANSI code page (Windows-1252) to wide text.
    static VBstr FromAnsi(std::string_view ansi);
    // UTF-8 to wide text; malformed sequences become U+FFFD.
    static VBstr FromUtf8(std::string_view utf8) {
        VBstr out;
        out.AssignUtf8(utf8);
        return out;
    }
    // The same, into this text.
    void AssignUtf8(std::string_view utf8);

    bool IsNull() const { return null_; }
    bool IsEmpty() const { return size_ == 0; }
    std::size_t Length() const { return size_; }
    std::u16string_view Text() const { return {Data(), size_}; }

    void Clear() {
        heap_.reset();
        size_ = 0;
        null_ = true;
    }
    void Assign(std::u16string_view text) {
        // The text may be this object's own: it is copied before its storage is dropped.
        if (text.size() <= kInline) {
            std::copy(text.begin(), text.end(), inline_.begin());
            heap_.reset();
        } else {
            AssignLong(text);
        }
        size_ = text.size();
        null_ = false;
    }

    // Wide text to the ANSI code page; characters it cannot hold become '?'.
    std::string ToAnsi() const;
    // Wide text to UTF-8; a lone surrogate becomes U+FFFD.
    std::string ToUtf8() const {
        std::string out;
        ToUtf8(out);
        return out;
    }
    // The same, into `out`, in the storage it already has.
    void ToUtf8(std::string& out) const;

    bool operator==(const VBstr& other) const {
        return null_ == other.null_ && Text() == other.Text();
    }

  private:
    static constexpr std::size_t kInline = 40;  // a walk's mark (36) and every name fit

    const char16_t* Data() const { return heap_ != nullptr ? heap_.get() : inline_.data(); }
    // A text longer than kInline into storage of its own. Kept out of line: it is rare, and
    // a short constant text inlined into it would read to the compiler as a read past its end.
    [[gnu::noinline]] void AssignLong(std::u16string_view text) {
        std::unique_ptr<char16_t[]> fresh(new char16_t[text.size()]);
        std::copy(text.begin(), text.end(), fresh.get());
        heap_ = std::move(fresh);
    }
    // Room for `size` characters of a text being made (the text held before is dropped): in
    // the object when they fit.
    char16_t* Room(std::size_t size) {
        heap_.reset(size <= kInline ? nullptr : new char16_t[size]);
        return heap_ != nullptr ? heap_.get() : inline_.data();
    }

    std::array<char16_t, kInline> inline_{};
    std::unique_ptr<char16_t[]> heap_;  // a text longer than kInline, else none
    std::size_t size_ = 0;
    bool null_ = true;
};
