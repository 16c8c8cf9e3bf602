// VVariant: value kinds, with a counted reference for the object kind.
#include "platform/visio/vvariant.h"

#include <utility>

// Copies, moves, builds and reads variants. Each variant holding an object owns one reference to
// it: a copy adds one, while a move carries it over and nulls the source's pointer before clearing
// it, so that Clear has nothing to release.
VVariant::VVariant(const VVariant& other)
    : type_(other.type_), int_(other.int_), text_(other.text_), unknown_(other.unknown_) {
    if (unknown_) unknown_->AddRef();
}

VVariant::VVariant(VVariant&& other) noexcept
    : type_(other.type_),
      int_(other.int_),
      text_(std::move(other.text_)),
      unknown_(other.unknown_) {
    other.unknown_ = nullptr;
    other.Clear();
}

VVariant& VVariant::operator=(const VVariant& other) {
    if (this != &other) {
        // The copy takes its reference before the old value is dropped, so an object that only the
        // old value keeps alive survives the assignment.
        VVariant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VVariant& VVariant::operator=(VVariant&& other) noexcept {
    if (this != &other) {
        Clear();
        type_ = other.type_;
        int_ = other.int_;
        text_ = std::move(other.text_);
        unknown_ = other.unknown_;
        other.unknown_ = nullptr;
        other.Clear();
    }
    return *this;
}

VVariant VVariant::MakeI2(std::int16_t value) {
    VVariant v;
    v.type_ = VVarType::I2;
    v.int_ = value;
    return v;
}

VVariant VVariant::MakeBool(bool value) {
    VVariant v;
    v.type_ = VVarType::Bool;
    v.int_ = value ? 1 : 0;
    return v;
}

VVariant VVariant::MakeBstr(VBstr text) {
    VVariant v;
    v.type_ = VVarType::Bstr;
    v.text_ = std::move(text);
    return v;
}

VVariant VVariant::MakeUnknown(IUnknown* object) {
    VVariant v;
    if (object) {
        object->AddRef();
        v.type_ = VVarType::Unknown;
        v.unknown_ = object;
    }
    return v;
}

bool VVariant::GetInteger(std::int32_t* out) const {
    // A Bool is stored in int_ too but is refused: MakeBool(true) returns false here and leaves
    // *out untouched.
    if (type_ != VVarType::I2 && type_ != VVarType::I4) return false;
    *out = int_;
    return true;
}

const VBstr& VVariant::AsBstr() const {
    // Static, so the returned reference stays valid after the call.
    static const VBstr kNull;
    return type_ == VVarType::Bstr ? text_ : kNull;
}
