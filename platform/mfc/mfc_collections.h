// Typed pointer lists and arrays and a value array, shaped like the class library's, thin over
// the standard library. None of them owns what its pointers point to: an owning list deletes its
// objects itself. Bad positions and indexes never crash: reads give an empty value, writes are
// ignored (ElementAt and operator[] on a writable array check and throw std::out_of_range).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

class CObject;
class CString;

// An opaque place in a list; null is "no place".
struct PositionTag;
using POSITION = PositionTag*;

// ---- lists -----------------------------------------------------------------------------------

// A doubly linked list of pointers. `Base` names the class-library list it stands for and is
// not used.
template <class Base, class TPtr>
class CTypedPtrList {
    struct Node {
        Node* next;
        Node* prev;
        TPtr data;
    };

  public:
    explicit CTypedPtrList(std::int32_t /*blockSize*/ = 10) {}
    ~CTypedPtrList() { RemoveAll(); }
    CTypedPtrList(const CTypedPtrList&) = delete;
    CTypedPtrList& operator=(const CTypedPtrList&) = delete;

    std::int32_t GetCount() const { return count_; }
    std::int32_t GetSize() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    TPtr GetHead() const { return head_ ? head_->data : TPtr{}; }
    TPtr GetTail() const { return tail_ ? tail_->data : TPtr{}; }

    POSITION AddHead(TPtr value) { return InsertBefore(GetHeadPosition(), value); }
    POSITION AddTail(TPtr value) { return InsertAfter(GetTailPosition(), value); }

    TPtr RemoveHead() {
        if (!head_) return TPtr{};
        TPtr value = head_->data;
        RemoveAt(At(head_));
        return value;
    }
    TPtr RemoveTail() {
        if (!tail_) return TPtr{};
        TPtr value = tail_->data;
        RemoveAt(At(tail_));
        return value;
    }
    void RemoveAll() {
        while (head_) RemoveAt(At(head_));
    }

    POSITION GetHeadPosition() const { return At(head_); }
    POSITION GetTailPosition() const { return At(tail_); }

    // The value at pos; pos moves to the next (previous) place, null past the end.
    TPtr GetNext(POSITION& pos) const {
        Node* node = NodeOf(pos);
        if (!node) return TPtr{};
        pos = At(node->next);
        return node->data;
    }
    TPtr GetPrev(POSITION& pos) const {
        Node* node = NodeOf(pos);
        if (!node) return TPtr{};
        pos = At(node->prev);
        return node->data;
    }
    TPtr GetAt(POSITION pos) const {
        Node* node = NodeOf(pos);
        return node ? node->data : TPtr{};
    }
    void SetAt(POSITION pos, TPtr value) {
        if (Node* node = NodeOf(pos)) node->data = value;
    }

    // With a null place, InsertBefore adds at the head and InsertAfter at the tail.
    POSITION InsertBefore(POSITION pos, TPtr value) {
        Node* at = NodeOf(pos);
        if (!at) at = head_;
        Node* node = new Node{at, at ? at->prev : tail_, value};
        Link(node);
        return At(node);
    }
    POSITION InsertAfter(POSITION pos, TPtr value) {
        Node* at = NodeOf(pos);
        if (!at) at = tail_;
        Node* node = new Node{at ? at->next : head_, at, value};
        Link(node);
        return At(node);
    }

    void RemoveAt(POSITION pos) {
        Node* node = NodeOf(pos);
        if (!node) return;
        (node->prev ? node->prev->next : head_) = node->next;
        (node->next ? node->next->prev : tail_) = node->prev;
        delete node;
        --count_;
    }

    // The first place holding value, searching from the head (or after startAfter).
    POSITION Find(TPtr value, POSITION startAfter = nullptr) const {
        Node* node = startAfter ? NodeOf(startAfter)->next : head_;
        for (; node; node = node->next) {
            if (node->data == value) return At(node);
        }
        return nullptr;
    }
    // The place of the index-th value (0-based), null when out of range.
    POSITION FindIndex(std::int32_t index) const {
        if (index < 0 || index >= count_) return nullptr;
        Node* node = head_;
        while (index-- > 0) node = node->next;
        return At(node);
    }

    // Range-for over the values, head to tail.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const TPtr*;
        using reference = const TPtr&;
        explicit const_iterator(const Node* node = nullptr) : node_(node) {}
        const TPtr& operator*() const { return node_->data; }
        const_iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            node_ = node_->next;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

      private:
        const Node* node_;
    };
    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return const_iterator(nullptr); }

  private:
    static POSITION At(Node* node) { return reinterpret_cast<POSITION>(node); }
    static Node* NodeOf(POSITION pos) { return reinterpret_cast<Node*>(pos); }
    void Link(Node* node) {
        (node->prev ? node->prev->next : head_) = node;
        (node->next ? node->next->prev : tail_) = node;
        ++count_;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::int32_t count_ = 0;
};

struct CPtrListTag {};
class CPtrList : public CTypedPtrList<CPtrListTag, void*> {
  public:
    using CTypedPtrList::CTypedPtrList;
};
class CObList : public CTypedPtrList<CPtrListTag, CObject*> {
  public:
    using CTypedPtrList::CTypedPtrList;
};

// ---- arrays ----------------------------------------------------------------------------------

// A growable array of values; ARG_TYPE names the class library's argument type and is not used.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
  public:
    CArray() = default;

    std::int32_t GetSize() const { return static_cast<std::int32_t>(v_.size()); }
    std::int32_t GetCount() const { return GetSize(); }
    std::int32_t GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return v_.empty(); }

    // growBy only reserves room ahead; it never changes what the array holds.
    void SetSize(std::int32_t size, std::int32_t growBy = -1) {
        if (size < 0) size = 0;
        if (growBy > 0 && static_cast<std::size_t>(size) > v_.capacity()) {
            v_.reserve(static_cast<std::size_t>(size) + static_cast<std::size_t>(growBy));
        }
        v_.resize(static_cast<std::size_t>(size));
    }
    void FreeExtra() { v_.shrink_to_fit(); }
    void RemoveAll() { v_.clear(); }

    // Out of range: a default value.
    TYPE GetAt(std::int32_t index) const { return InRange(index) ? v_[Idx(index)] : TYPE{}; }
    // Out of range: ignored.
    void SetAt(std::int32_t index, const TYPE& value) {
        if (InRange(index)) v_[Idx(index)] = value;
    }
    TYPE& ElementAt(std::int32_t index) { return v_.at(Checked(index)); }
    const TYPE& ElementAt(std::int32_t index) const { return v_.at(Checked(index)); }
    TYPE& operator[](std::int32_t index) { return ElementAt(index); }
    const TYPE& operator[](std::int32_t index) const { return ElementAt(index); }

    // Grows the array (with default values) so that index exists; a negative index is ignored.
    void SetAtGrow(std::int32_t index, const TYPE& value) {
        if (index < 0) return;
        if (index >= GetSize()) v_.resize(Idx(index) + 1);
        v_[Idx(index)] = value;
    }
    std::int32_t Add(const TYPE& value) {
        v_.push_back(value);
        return GetUpperBound();
    }
    std::int32_t Append(const CArray& other) {
        std::int32_t first = GetSize();
        v_.insert(v_.end(), other.v_.begin(), other.v_.end());
        return first;
    }
    void Copy(const CArray& other) { v_ = other.v_; }
    // Past the end: grows the array to index first.
    void InsertAt(std::int32_t index, const TYPE& value, std::int32_t count = 1) {
        if (index < 0 || count <= 0) return;
        if (index > GetSize()) v_.resize(Idx(index));
        v_.insert(v_.begin() + index, static_cast<std::size_t>(count), value);
    }
    // Clamped to the array's end.
    void RemoveAt(std::int32_t index, std::int32_t count = 1) {
        if (!InRange(index) || count <= 0) return;
        std::int32_t last = std::min(GetSize(), index + count);
        v_.erase(v_.begin() + index, v_.begin() + last);
    }

    TYPE* GetData() { return v_.data(); }
    const TYPE* GetData() const { return v_.data(); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

  private:
    bool InRange(std::int32_t index) const { return index >= 0 && index < GetSize(); }
    static std::size_t Idx(std::int32_t index) { return static_cast<std::size_t>(index); }
    std::size_t Checked(std::int32_t index) const {
        if (!InRange(index)) throw std::out_of_range("array index out of range");
        return Idx(index);
    }

    std::vector<TYPE> v_;
};

// A growable array of pointers; reads out of range give null. `Base` is not used.
template <class Base, class TPtr>
class CTypedPtrArray : public CArray<TPtr, TPtr> {};

struct CPtrArrayTag {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
