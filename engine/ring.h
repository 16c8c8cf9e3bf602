// Rings headed by a sentinel, as the engine keeps its worlds' bridges and LANs, a bridge's
// ports, a LAN's nodes, the timers and the segment records: every element has a next link,
// the last one leads back to the sentinel, and an empty ring is the sentinel alone.
#pragma once

#include <cstdint>

// The elements of a ring from the one after the sentinel back to it, sentinel excluded:
// for (RstPort* p : RingRange(sentinel)) ... A ring without a sentinel (none) is empty.
template <class T>
class RingRange {
  public:
    class iterator {
      public:
        explicit iterator(T* item) : item_(item) {}
        T* operator*() const { return item_; }
        iterator& operator++() {
            item_ = item_->next;
            return *this;
        }
        bool operator!=(const iterator& other) const { return item_ != other.item_; }

      private:
        T* item_;
    };
    explicit RingRange(T* sentinel) : sentinel_(sentinel) {}
    iterator begin() const { return iterator(sentinel_ ? sentinel_->next : nullptr); }
    iterator end() const { return iterator(sentinel_); }

  private:
    T* sentinel_;
};

// The items of a ring (walked from its sentinel through next) or of an array [first, last):
// a recorded step holds its bridges, and a step's bridge its ports, in arrays, because they
// are shared with other steps and their next links belong to the step that made them.
template <class T>
class RingOrArrayRange {
  public:
    class iterator {
      public:
        iterator(T* item, T* const* at) : item_(item), at_(at) {}
        T* operator*() const { return at_ != nullptr ? *at_ : item_; }
        iterator& operator++() {
            if (at_ != nullptr)
                ++at_;
            else
                item_ = item_->next;
            return *this;
        }
        bool operator!=(const iterator& other) const {
            return item_ != other.item_ || at_ != other.at_;
        }

      private:
        T* item_;       // ring walk
        T* const* at_;  // array walk
    };
    // The ring headed by sentinel.
    explicit RingOrArrayRange(T* sentinel) : sentinel_(sentinel) {}
    // The items [first, last).
    RingOrArrayRange(T* const* first, T* const* last) : first_(first), last_(last) {}
    iterator begin() const {
        if (sentinel_ == nullptr) return iterator(nullptr, first_);
        return iterator(sentinel_->next, nullptr);
    }
    iterator end() const {
        if (sentinel_ == nullptr) return iterator(nullptr, last_);
        return iterator(sentinel_, nullptr);
    }

  private:
    T* sentinel_ = nullptr;
    T* const* first_ = nullptr;
    T* const* last_ = nullptr;
};

// The number of elements of a ring, sentinel excluded.
template <class T>
int32_t RingCount(T* sentinel) {
    int32_t n = 0;
    for (T* item : RingRange<T>(sentinel)) {
        (void)item;
        ++n;
    }
    return n;
}

// Deletes every element of a ring and then the sentinel, each read before it goes.
template <class T>
void DeleteRing(T* sentinel) {
    if (sentinel == nullptr) return;
    T* item = sentinel->next;
    while (item != sentinel) {
        T* following = item->next;
        delete item;
        item = following;
    }
    delete sentinel;
}

// Links item in after tail, closing the ring at sentinel; item becomes the tail.
template <class T>
void AppendToRing(T*& tail, T* item, T* sentinel) {
    item->next = sentinel;
    tail->next = item;
    tail = item;
}
