// Storage for the fresh interface objects (cells, connections, collections): a build and a
// display make and drop them by the thousand, and the add-on keeps thousands of cells for a
// while, so that the general allocator serves them from its slow paths. Each class keeps the
// blocks of its dropped objects, per thread, and gives them to its next objects.
//
// Built with the address sanitizer, every object has its own allocation, so that a use after
// the last Release is still caught.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VHOST_RECYCLE_OBJECTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VHOST_RECYCLE_OBJECTS 0
#endif
#endif
#ifndef VHOST_RECYCLE_OBJECTS
#define VHOST_RECYCLE_OBJECTS 1
#endif

namespace vhost {

// Base of a final class T whose objects are made with new and dropped with delete.
template <class T>
class Recycled {
  public:
    static void* operator new(std::size_t size) {
        Blocks& free = FreeBlocks();
        if (!kRecycle || size != sizeof(T) || free.head == nullptr) return ::operator new(size);
        Block* b = free.head;
        free.head = b->next;
        --free.count;
        return b;
    }
    static void operator delete(void* p, std::size_t size) {
        Blocks& free = FreeBlocks();
        if (!kRecycle || size != sizeof(T) || free.count >= kKeep) {
            ::operator delete(p);
            return;
        }
        free.head = ::new (p) Block{free.head};
        ++free.count;
    }

  private:
    static constexpr bool kRecycle = VHOST_RECYCLE_OBJECTS != 0;
    // About as many as a display of a large drawing holds at once; more go back to the allocator.
    static constexpr std::size_t kKeep = 1 << 14;

    struct Block {
        Block* next;
    };
    // Plain data, so that it needs no destructor at thread exit (a thread's kept blocks stay
    // with it; the host makes its objects on its one thread).
    struct Blocks {
        Block* head;
        std::size_t count;
    };
    static Blocks& FreeBlocks() {
        static thread_local Blocks blocks{nullptr, 0};
        return blocks;
    }
};

}  // namespace vhost
