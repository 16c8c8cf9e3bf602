// The engine tests' operator new: the one the program would have had (the sanitizers', or the
// standard library's), found behind this one, with a failure that a test can arm. The matching
// operator delete is left as it is, so that every block goes back the way it came.
#include "failing_heap.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> allocationsToFailure{0};

using OperatorNew = void* (*)(std::size_t);

OperatorNew NextOperatorNew() {
    static const auto next = reinterpret_cast<OperatorNew>(dlsym(RTLD_NEXT, "_Znwm"));
    if (next == nullptr) std::abort();  // no operator new behind this one: nothing to run on
    return next;
}

}  // namespace

void FailHeapAllocationAfter(std::int64_t count) { allocationsToFailure.store(count); }

void* operator new(std::size_t size) {
    if (allocationsToFailure.load(std::memory_order_relaxed) > 0 &&
        allocationsToFailure.fetch_sub(1) == 1)
        throw std::bad_alloc();
    return NextOperatorNew()(size);
}
