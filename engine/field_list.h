// Helpers around the Fields lists of the engine's classes: the member-by-member copy of a
// small class, the comparison of two objects, and the two counts that tie a plain struct to
// its Fields list.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

// The most members RstCopyFields copies for one class.
inline constexpr size_t kMaxCopiedFields = 16;

// Copies every member that T::Fields lists from src into dst: the source's members are
// collected in list order, then each member of dst is assigned from the one at its place.
// For the small classes whose Fields list is short; plain structs are assigned whole.
template <class T>
void RstCopyFields(T& dst, const T& src) {
    std::array<const void*, kMaxCopiedFields> from{};
    size_t n = 0;
    const_cast<T&>(src).Fields([&](const char*, auto& member) {
        assert(n < from.size());
        from[n++] = &member;
    });
    size_t i = 0;
    dst.Fields([&](const char*, auto& member) {
        using M = std::remove_reference_t<decltype(member)>;
        member = *static_cast<const M*>(from[i++]);
    });
}

namespace field_list {

// The member types that FieldsEqual compares byte for byte: one representation per value,
// no padding bytes.
template <class M>
inline constexpr bool kBytewise = std::has_unique_object_representations_v<M>;

}  // namespace field_list

// The bytes of the members that T::Fields lists and that compare byte for byte.
template <class T>
constexpr size_t BytewiseFieldBytes() {
    T object{};
    size_t n = 0;
    object.Fields([&n](const char*, auto& member) {
        using M = std::remove_cvref_t<decltype(member)>;
        if constexpr (field_list::kBytewise<M>) n += sizeof(M);
    });
    return n;
}

// Where a class keeps every member that its Fields list names and that compares byte for
// byte: one after the other without padding, in the bytes [begin, end) from its start. A
// class that declares this (a specialisation next to the class) is compared in one memcmp
// there; FieldsEqual checks at compile time that the block holds exactly those members.
template <class T>
struct BytewiseBlock {
    static constexpr size_t begin = 0;
    static constexpr size_t end = 0;
};

// True when every member that T::Fields lists holds the same value in a and b; members with
// Fields lists of their own are compared member by member in turn, members without padding
// bytes byte for byte (all of them in one memcmp when T declares its BytewiseBlock). One walk
// of a's list: b's member is the one at the same place in b, the two being objects of one
// type.
template <class T>
bool FieldsEqual(const T& a, const T& b) {
    constexpr size_t begin = BytewiseBlock<T>::begin;
    constexpr size_t end = BytewiseBlock<T>::end;
    constexpr bool block = end != 0;
    const char* const mine = reinterpret_cast<const char*>(&a);
    const char* const theirs = reinterpret_cast<const char*>(&b);
    if constexpr (block) {
        static_assert(end - begin == BytewiseFieldBytes<T>(),
                      "the block must hold every member that compares byte for byte, and no "
                      "padding");
        if (std::memcmp(mine + begin, theirs + begin, end - begin) != 0) return false;
    }
    bool equal = true;
    const_cast<T&>(a).Fields([&](const char*, auto& member) {
        using M = std::remove_cvref_t<decltype(member)>;
        if constexpr (block && field_list::kBytewise<M>) {
            // Compared in the block: it must lie there.
            [[maybe_unused]] const size_t at =
                static_cast<size_t>(reinterpret_cast<const char*>(&member) - mine);
            assert(at >= begin && at + sizeof(M) <= end);
        } else {
            if (!equal) return;
            const M& other = *reinterpret_cast<const M*>(
                theirs + (reinterpret_cast<const char*>(&member) - mine));
            if constexpr (field_list::kBytewise<M>)
                equal = std::memcmp(&member, &other, sizeof(M)) == 0;
            else if constexpr (requires { member.Fields([](const char*, auto&) {}); })
                equal = FieldsEqual(member, other);
            else
                equal = member == other;
        }
    });
    return equal;
}

namespace field_list {

// Converts to any member type, so that T{AnyMember{}, ...} compiles for as many initializers
// as the aggregate T has members.
struct AnyMember {
    template <class M>
    operator M() const;
};

template <class T, class... Given>
constexpr size_t MemberCount() {
    if constexpr (requires { T{Given{}..., AnyMember{}}; })
        return MemberCount<T, Given..., AnyMember>();
    else
        return sizeof...(Given);
}

template <class T>
constexpr size_t FieldCount() {
    T object{};
    size_t n = 0;
    object.Fields([&n](const char*, auto&) { ++n; });
    return n;
}

}  // namespace field_list

// True when the Fields list of the aggregate T names as many members as T has: a member
// added without its entry (or an entry without its member) makes it false.
template <class T>
constexpr bool FieldsListEveryMember() {
    static_assert(std::is_aggregate_v<T>);
    return field_list::MemberCount<T>() == field_list::FieldCount<T>();
}
