// VVariant: the few variant kinds the object model passes (index, flag, text, object).
#pragma once

#include <cstdint>

#include "platform/visio/vbstr.h"
#include "platform/visio/vis_unknown.h"

enum class VVarType : std::uint16_t {
    Empty = 0,
    I2 = 2,
    I4 = 3,
    Bstr = 8,
    Bool = 11,
    Unknown = 13,
};

class VVariant {
  public:
    VVariant() = default;  // empty
    VVariant(const VVariant& other);
    VVariant(VVariant&& other) noexcept;
    VVariant& operator=(const VVariant& other);
    VVariant& operator=(VVariant&& other) noexcept;
    // Inline, as are the index kinds: a variant is made and dropped for every item asked of a
    // collection.
    ~VVariant() { Clear(); }

    static VVariant MakeI2(std::int16_t value);
    static VVariant MakeI4(std::int32_t value) {
        VVariant v;
        v.type_ = VVarType::I4;
        v.int_ = value;
        return v;
    }
    static VVariant MakeBool(bool value);
    static VVariant MakeBstr(VBstr text);
    // Holds its own reference to the object (null gives an empty variant).
    static VVariant MakeUnknown(IUnknown* object);

    VVarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VVarType::Empty; }
    // True for I2 and I4; the value in *out.
    bool GetInteger(std::int32_t* out) const;
    std::int16_t AsI2() const {
        return type_ == VVarType::I2 ? static_cast<std::int16_t>(int_) : 0;
    }
    std::int32_t AsI4() const { return type_ == VVarType::I4 ? int_ : 0; }
    bool AsBool() const { return type_ == VVarType::Bool && int_ != 0; }
    // The text of a Bstr variant; a null text for every other kind.
    const VBstr& AsBstr() const;
    // The object of an Unknown variant (not AddRef'ed); null for every other kind.
    IUnknown* AsUnknown() const { return type_ == VVarType::Unknown ? unknown_ : nullptr; }

    void Clear() {
        IUnknown* old = unknown_;
        type_ = VVarType::Empty;
        int_ = 0;
        text_.Clear();
        unknown_ = nullptr;
        if (old) old->Release();
    }

  private:
    VVarType type_ = VVarType::Empty;
    std::int32_t int_ = 0;
    VBstr text_;
    IUnknown* unknown_ = nullptr;
};
