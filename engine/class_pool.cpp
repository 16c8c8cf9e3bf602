/*
 * Carves heap chunks into equal blocks, keeps the free ones on a last-in, first-out list, and
 * links the pools together so that byte totals and an armed failure reach them all. The header's
 * inline path pops a free block; what it cannot serve lands in AllocSlow, which calls AddChunk
 * when the list is empty. Without pooling, each block comes from the heap and returns there on its
 * own.
 */
#include "engine/class_pool.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
void* HeapMalloc(size_t size) { return std::malloc(size); }

// Block sizes keep every block aligned as the heap's own blocks are.
size_t BlockSize(size_t objectSize) {
    constexpr size_t align = alignof(std::max_align_t);
    // A free block keeps its list link in its own first bytes, so it must have room for a pointer.
    // With 16-byte alignment, 40 becomes (40 + 15) / 16 * 16 = 48.
    const size_t size = objectSize < sizeof(void*) ? sizeof(void*) : objectSize;
    return (size + align - 1) / align * align;
}
}  // namespace

ClassPool* ClassPool::everyPool_ = nullptr;
int64_t ClassPool::allocationsToFailure_ = 0;

ClassPool::ClassPool(const char* className, size_t objectSize, bool pooled)
    : className_(className),
      objectSize_(BlockSize(objectSize)),
      pooled_(pooled),
      heapAlloc_(&HeapMalloc) {
    // A pool built while a failure is armed must start with limit 0, or its fast path would escape
    // the count.
    SetFastLimit();
    nextPool_ = everyPool_;
    if (everyPool_ != nullptr) everyPool_->previousPool_ = this;
    everyPool_ = this;
}

ClassPool::~ClassPool() {
    if (previousPool_ != nullptr) previousPool_->nextPool_ = nextPool_;
    if (nextPool_ != nullptr) nextPool_->previousPool_ = previousPool_;
    if (everyPool_ == this) everyPool_ = nextPool_;
    if (inUse_ != 0) return;  // an object outlives the pool: leave its memory alone
    while (chunks_ != nullptr) {
        Chunk* chunk = chunks_;
        chunks_ = chunk->previous;
        std::free(chunk);
    }
    freeList_ = nullptr;
    freeBlocks_ = 0;
}

void ClassPool::AddChunk() {
    // One extra block: block 0 carries the chunk link, blocks 1 to 64 are handed out. For 48-byte
    // blocks that is 48 * 65 = 3120 bytes.
    auto* memory = static_cast<unsigned char*>(heapAlloc_(objectSize_ * (kBlocksPerChunk + 1)));
    if (memory == nullptr) throw std::bad_alloc();
    auto* chunk = reinterpret_cast<Chunk*>(memory);
    chunk->previous = chunks_;
    chunks_ = chunk;
    // Pushed from the last block down, so that the chunk is handed out in address order.
    for (size_t i = kBlocksPerChunk; i >= 1; --i) {
        auto* block = reinterpret_cast<FreeBlock*>(memory + i * objectSize_);
        block->next = freeList_;
        freeList_ = block;
    }
    freeBlocks_ += static_cast<int64_t>(kBlocksPerChunk);
    heapBlocks_ += static_cast<int64_t>(kBlocksPerChunk);
}

int64_t ClassPool::BytesInUse() {
    int64_t bytes = 0;
    for (const ClassPool* pool = everyPool_; pool != nullptr; pool = pool->nextPool_)
        bytes += pool->inUse_ * static_cast<int64_t>(pool->objectSize_);
    return bytes;
}

void ClassPool::FailAllocationAfter(int64_t count) {
    allocationsToFailure_ = count > 0 ? count : 0;
    SetEveryFastLimit();
}

void ClassPool::SetEveryFastLimit() {
    for (ClassPool* pool = everyPool_; pool != nullptr; pool = pool->nextPool_)
        pool->SetFastLimit();
}

void* ClassPool::AllocSlow(size_t size) {
    // A block holds exactly one object of the class; anything larger cannot come from here.
    if (size > objectSize_) throw std::bad_alloc();
    // Armed with 3, two requests pass and the third reaches 0 and throws. The limits are restored
    // first, so that later requests can use the fast path again.
    if (allocationsToFailure_ > 0 && --allocationsToFailure_ == 0) {
        SetEveryFastLimit();
        throw std::bad_alloc();
    }
    void* block = nullptr;
    if (pooled_ && freeList_ != nullptr) {
        block = freeList_;
        freeList_ = freeList_->next;
        --freeBlocks_;
    } else if (!pooled_) {
        block = heapAlloc_(objectSize_);
        if (block == nullptr) throw std::bad_alloc();
        ++heapBlocks_;
    } else {
        AddChunk();
        FreeBlock* first = freeList_;
        freeList_ = first->next;
        --freeBlocks_;
        block = first;
    }
    // Counted only once a block is in hand, so a throw above leaves inUse_ unchanged.
    ++allocations_;
    ++inUse_;
    return block;
}

void ClassPool::FreeToHeap(void* block) {
    std::free(block);
    --heapBlocks_;
}
