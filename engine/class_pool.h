// Per-class object pools: every pooled engine class allocates its objects from a pool of its
// own and gives them back to it, so that the blocks are reused (most recently freed first)
// and return to the heap only when the pool itself goes away at unload.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // block freed last is reused first. Throws std::bad_alloc when the heap gives none.
    void* Alloc(size_t size);
    // Pushes the block on the front of the free list; none is ignored.
    void Free(void* block);

    const char* ClassName() const { return className_; }
    size_t ObjectSize() const { return objectSize_; }
    int64_t Allocations() const { return allocations_; }
    int64_t InUse() const { return inUse_; }
    int64_t FreeBlocks() const { return freeBlocks_; }
    // Blocks obtained from the heap (in chunks while pooled).
    int64_t HeapBlocks() const { return heapBlocks_; }

    // Replaces the heap request (tests use it to make the heap fail).
    void SetHeapAlloc(HeapAlloc heapAlloc) { heapAlloc_ = heapAlloc; }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };

    // A chunk's first block holds the link to the previous chunk and is never handed out.
    struct Chunk {
        Chunk* previous;
    };
    void AddChunk();

    const char* className_;
    FreeBlock* freeList_ = nullptr;
    Chunk* chunks_ = nullptr;
    size_t objectSize_;
    bool pooled_;
    HeapAlloc heapAlloc_;
    int64_t allocations_ = 0;
    int64_t inUse_ = 0;
    int64_t freeBlocks_ = 0;
    int64_t heapBlocks_ = 0;
};
