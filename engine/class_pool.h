// Per-class object pools: every pooled engine class allocates its objects from a pool of its
// own and gives them back to it, so that the blocks are reused (most recently freed first)
// and return to the heap only when the pool itself goes away at unload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef QUORIN_NO_POOLS
inline constexpr bool kPoolsEnabled = false;  // sanitizer builds: every block to the heap
#else
inline constexpr bool kPoolsEnabled = true;
#endif

class ClassPool {
  public:
    using HeapAlloc = void* (*)(size_t size);

    // Blocks are taken from the heap a chunk at a time, so that objects made one after the
    // other (a ring of timers, the ports of a bridge) lie side by side in memory.
    static constexpr size_t kBlocksPerChunk = 64;

    // objectSize is the size of one block; pooled false sends every block straight back to
    // the heap (the sanitizer builds do this so that use after free is still seen).
    ClassPool(const char* className, size_t objectSize, bool pooled = kPoolsEnabled);
    // Gives the pool's memory back to the heap, unless some block is still in use (that
    // block, and its chunk, are not touched).
    ~ClassPool();
    ClassPool(const ClassPool&) = delete;
    ClassPool& operator=(const ClassPool&) = delete;

    // A zero-filled block of at least size bytes (size may not exceed the object size). The
    // block freed last is reused first. Throws std::bad_alloc when the heap gives none (or
    // when a test made this allocation fail, FailAllocationAfter).
    void* Alloc(size_t size) {
        void* block = AllocUncleared(size);
        // Value-initialised: nothing of a previous object can show through.
        std::memset(block, 0, objectSize_);
        return block;
    }
    // The same block, not zero-filled: for constructors that set every member themselves
    // (NewUncleared below).
    void* AllocUncleared(size_t size) {
        // fastLimit_ is the object size, or 0 while a failure is armed, so that the armed count
        // costs the free-list path nothing.
        if (size > fastLimit_ || !pooled_ || freeList_ == nullptr) return AllocSlow(size);
        FreeBlock* first = freeList_;
        freeList_ = first->next;
        --freeBlocks_;
        ++allocations_;
        ++inUse_;
        return first;
    }
    // Pushes the block on the front of the free list; none is ignored.
    void Free(void* block) {
        if (block == nullptr) return;
        --inUse_;
        if (!pooled_) {
            FreeToHeap(block);
            return;
        }
        FreeBlock* freed = static_cast<FreeBlock*>(block);
        freed->next = freeList_;
        freeList_ = freed;
        ++freeBlocks_;
    }

    const char* ClassName() const { return className_; }
    size_t ObjectSize() const { return objectSize_; }
    int64_t Allocations() const { return allocations_; }
    int64_t InUse() const { return inUse_; }
    int64_t FreeBlocks() const { return freeBlocks_; }
    // Blocks obtained from the heap (in chunks while pooled).
    int64_t HeapBlocks() const { return heapBlocks_; }

    // Replaces the heap request (tests use it to make the heap fail).
    void SetHeapAlloc(HeapAlloc heapAlloc) { heapAlloc_ = heapAlloc; }

    // Bytes of the blocks in use in every pool: what the simulation's objects (worlds with
    // their steps and checkpoints, bridges, ports, LANs, BPDU records) hold.
    static int64_t BytesInUse();

    // For tests: the count-th allocation from now, from any pool, throws std::bad_alloc as an
    // exhausted heap would; the allocations after it succeed again. 0 disarms.
    static void FailAllocationAfter(int64_t count);

  private:
    struct FreeBlock {
        FreeBlock* next;
    };

    // A chunk's first block holds the link to the previous chunk and is never handed out.
    struct Chunk {
        Chunk* previous;
    };
    void AddChunk();
    // Alloc's way when the free list cannot serve: a request too large, the pool not pooling,
    // no free block left, or a failure armed.
    void* AllocSlow(size_t size);
    // Every pool is on one list, so that the bytes in use can be summed and an armed failure
    // reaches the pools' fast paths.
    void SetFastLimit() { fastLimit_ = allocationsToFailure_ > 0 ? 0 : objectSize_; }
    static void SetEveryFastLimit();
    void FreeToHeap(void* block);

    static ClassPool* everyPool_;
    static int64_t allocationsToFailure_;  // 0: none armed

    const char* className_;
    ClassPool* nextPool_ = nullptr;
    ClassPool* previousPool_ = nullptr;
    FreeBlock* freeList_ = nullptr;
    Chunk* chunks_ = nullptr;
    size_t objectSize_;
    size_t fastLimit_;
    bool pooled_;
    HeapAlloc heapAlloc_;
    int64_t allocations_ = 0;
    int64_t inUse_ = 0;
    int64_t freeBlocks_ = 0;
    int64_t heapBlocks_ = 0;
};

// A T made in a block of its class pool that is not zero-filled first, for the objects made
// by the hundred thousand (a step's copies of ports and bridges) whose constructors set every
// member. It goes as any pooled object does: delete runs the destructor and frees the block.
template <class T, class... Args>
T* NewUncleared(Args&&... args) {
    void* block = T::Pool().AllocUncleared(sizeof(T));
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        T::Pool().Free(block);
        throw;
    }
}
