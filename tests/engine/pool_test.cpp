/*
 * Checks the block pool through its counters and the addresses it hands out: order of reuse, zero
 * filling, size limits, heap failure and the unpooled mode. Most tests build pools of their own,
 * whose counts start at zero. The tests on the bytes in use and on the record classes read state
 * shared by the whole process, so they compare with a value taken beforehand. Failure is forced
 * either by replacing one pool's heap function or by arming a countdown that runs over all pools.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/sim_lan.h"
#include "engine/sys_timer.h"
#include "engine/task.h"

namespace {

void* FailingHeap(size_t) { return nullptr; }

TEST(ClassPool, ReusesTheBlockFreedLastFirst) {
    ClassPool pool("Test", 32, true);
    void* a = pool.Alloc(32);
    void* b = pool.Alloc(32);
    ASSERT_NE(a, b);
    // Compared with a count taken here, so that the spare blocks left by the first chunk do not
    // matter.
    const int64_t freeBefore = pool.FreeBlocks();
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.FreeBlocks(), freeBefore + 2);
    // Last in, first out: b was freed after a, so it comes back first.
    EXPECT_EQ(pool.Alloc(32), b);
    EXPECT_EQ(pool.Alloc(32), a);
    EXPECT_EQ(pool.InUse(), 2);
    pool.Free(a);
    pool.Free(b);
}

TEST(ClassPool, RepeatedAllocAndFreeReusesOneBlock) {
    ClassPool pool("Test", 16, true);
    void* first = pool.Alloc(16);
    pool.Free(first);
    for (int i = 0; i < 5; ++i) {
        void* block = pool.Alloc(16);
        EXPECT_EQ(block, first);
        pool.Free(block);
    }
    // One allocation before the loop and five in it make six, yet a single chunk was taken from
    // the heap.
    EXPECT_EQ(pool.HeapBlocks(), static_cast<int64_t>(ClassPool::kBlocksPerChunk));
    EXPECT_EQ(pool.Allocations(), 6);
}

TEST(ClassPool, ReusedBlockIsZeroFilled) {
    for (bool pooled : {true, false}) {
        ClassPool pool("Test", 64, pooled);
        auto* block = static_cast<unsigned char*>(pool.Alloc(64));
        // A nonzero pattern, so that a block handed out again without clearing would show.
        std::memset(block, 0xAB, 64);
        pool.Free(block);
        auto* again = static_cast<unsigned char*>(pool.Alloc(64));
        for (int i = 0; i < 64; ++i) ASSERT_EQ(again[i], 0) << "byte " << i;
        pool.Free(again);
    }
}

TEST(ClassPool, HeapFailureThrowsAndChangesNothing) {
    ClassPool pool("Test", 24, true);
    pool.SetHeapAlloc(&FailingHeap);
    // A new pool has no free block, so this request must go to the heap. The failure must not
    // count as an allocation or as a block in use.
    EXPECT_THROW(pool.Alloc(24), std::bad_alloc);
    EXPECT_EQ(pool.InUse(), 0);
    EXPECT_EQ(pool.Allocations(), 0);
}

TEST(ClassPool, FreeListServesEvenWhenTheHeapFails) {
    ClassPool pool("Test", 24, true);
    std::vector<void*> blocks;
    // Uses up exactly one chunk; the block freed next is then the only one that can be had without
    // the heap.
    for (size_t i = 0; i < ClassPool::kBlocksPerChunk; ++i) blocks.push_back(pool.Alloc(24));
    pool.Free(blocks.back());
    pool.SetHeapAlloc(&FailingHeap);
    EXPECT_EQ(pool.Alloc(24), blocks.back());
    EXPECT_THROW(pool.Alloc(24), std::bad_alloc);  // free list empty, heap fails
    EXPECT_EQ(pool.InUse(), static_cast<int64_t>(ClassPool::kBlocksPerChunk));
    for (void* b : blocks) pool.Free(b);
}

// An armed failure counts every allocation of every pool, from the free list too, fails the
// chosen one alone and leaves the pools as they were.
TEST(ClassPool, ArmedFailureFailsTheChosenAllocationOfAnyPool) {
    for (bool pooled : {true, false}) {
        SCOPED_TRACE(pooled);
        ClassPool first("First", 32, pooled);
        ClassPool second("Second", 48, pooled);
        void* warm = first.Alloc(32);
        first.Free(warm);  // on the free list while pooled
        // The countdown spans both pools: a is the first allocation, b the second, and the
        // AllocUncleared below is the third, which fails.
        ClassPool::FailAllocationAfter(3);
        void* a = first.Alloc(32);
        void* b = second.Alloc(48);
        EXPECT_THROW(first.AllocUncleared(32), std::bad_alloc);
        EXPECT_EQ(first.InUse(), 1);
        void* c = first.Alloc(32);  // the failure came once
        void* d = second.Alloc(48);
        // Only the pooled mode promises the same address again; the heap may return any.
        if (pooled) {
            EXPECT_EQ(a, warm);
        }
        for (void* block : {a, c}) first.Free(block);
        for (void* block : {b, d}) second.Free(block);
        // Disarmed before it fires: nothing fails.
        ClassPool::FailAllocationAfter(2);
        // Zero disarms the countdown. Left at 2, it would make the second allocation of the loop
        // throw.
        ClassPool::FailAllocationAfter(0);
        for (int i = 0; i < 3; ++i) second.Free(second.Alloc(48));
    }
}

// The bytes in use add up the blocks in use of every pool, each at its block size.
TEST(ClassPool, BytesInUseCountsTheBlocksInUseOfEveryPool) {
    const int64_t before = ClassPool::BytesInUse();
    {
        ClassPool small("Small", 16, true);
        ClassPool large("Large", 200, false);
        void* a = small.Alloc(16);
        void* b = large.Alloc(200);
        void* c = large.Alloc(200);
        // ObjectSize() and not the 16 and 200 asked for, as a block may be rounded up: with a
        // strictest alignment of 16, 200 bytes need 208.
        EXPECT_EQ(ClassPool::BytesInUse() - before,
                  static_cast<int64_t>(small.ObjectSize() + 2 * large.ObjectSize()));
        large.Free(b);
        EXPECT_EQ(ClassPool::BytesInUse() - before,
                  static_cast<int64_t>(small.ObjectSize() + large.ObjectSize()));
        small.Free(a);
        large.Free(c);
        EXPECT_EQ(ClassPool::BytesInUse(), before);
    }
    EXPECT_EQ(ClassPool::BytesInUse(), before);  // gone pools count nothing
}

TEST(ClassPool, ObjectsMadeOneAfterTheOtherLieSideBySide) {
    ClassPool pool("Test", 40, true);
    auto* a = static_cast<unsigned char*>(pool.Alloc(40));
    auto* b = static_cast<unsigned char*>(pool.Alloc(40));
    EXPECT_EQ(b, a + pool.ObjectSize());
    // Blocks lie ObjectSize() apart, so a size that is no multiple of the strictest alignment
    // would misalign the second block.
    EXPECT_EQ(pool.ObjectSize() % alignof(std::max_align_t), 0u);
    pool.Free(a);
    pool.Free(b);
}

TEST(ClassPool, RequestLargerThanTheObjectThrows) {
    ClassPool pool("Test", 8, true);
    EXPECT_GE(pool.ObjectSize(), 8u);
    // One byte above the rounded size; a request for 9 bytes might still fit a block made for 8.
    EXPECT_THROW(pool.Alloc(pool.ObjectSize() + 1), std::bad_alloc);
    EXPECT_EQ(pool.InUse(), 0);
}

TEST(ClassPool, UnpooledModeGivesBlocksBackAtOnce) {
    ClassPool pool("Test", 8, false);
    pool.Free(pool.Alloc(8));
    EXPECT_EQ(pool.FreeBlocks(), 0);
    EXPECT_EQ(pool.HeapBlocks(), 0);
    pool.Free(nullptr);  // ignored
    EXPECT_EQ(pool.InUse(), 0);
}

TEST(ClassPool, PooledClassesAllocateThroughTheirPools) {
    struct Case {
        ClassPool& pool;
        const char* name;
    };
    const Case cases[] = {{Pdu::Pool(), "Pdu"},       {Node::Pool(), "Node"},
                          {SimLan::Pool(), "SimLan"}, {SysTimer::Pool(), "SysTimer"},
                          {Task::Pool(), "Task"},     {SysTmrsrv::Pool(), "SysTmrsrv"}};
    for (const Case& c : cases) EXPECT_STREQ(c.pool.ClassName(), c.name);

    const int64_t pdus = Pdu::Pool().InUse();
    Pdu* bpdu = Pdu::Alloc();
    EXPECT_EQ(Pdu::Pool().InUse(), pdus + 1);
    Pdu::Free(bpdu);
    EXPECT_EQ(Pdu::Pool().InUse(), pdus);

    const int64_t nodes = Node::Pool().Allocations();
    // Plain new and delete must reach the pool through the class. The running total shows it,
    // since the blocks in use are back at their old number by now.
    delete new Node();
    EXPECT_EQ(Node::Pool().Allocations(), nodes + 1);
}

TEST(ClassPool, RecordFromThePoolNeverShowsStaleContent) {
    Pdu* used = Pdu::Alloc();
    used->lanId = 9;
    used->flags = 0xFF;
    used->bpduType = Pdu::kTypeRst;
    used->msgPriority.SetWorst();
    used->msgTimes.MaxAge = 0x1400;
    // With last-in-first-out reuse the next Alloc gets this same block, with the values written
    // above still in it unless they are cleared.
    Pdu::Free(used);

    Pdu* fresh = Pdu::Alloc();
    EXPECT_EQ(fresh->lanId, 0);
    EXPECT_EQ(fresh->sender, nullptr);
    EXPECT_EQ(fresh->flags, 0);
    EXPECT_EQ(fresh->bpduType, 0);
    EXPECT_TRUE(fresh->msgPriority.SameAs(RstPriVect{}));
    EXPECT_EQ(fresh->msgTimes, RstTimes{});
    // A fresh record is linked to itself, so its links, unlike the other fields, are not zero.
    EXPECT_EQ(fresh->next, fresh);
    EXPECT_EQ(fresh->prev, fresh);
    Pdu::Free(fresh);
}

}  // namespace
