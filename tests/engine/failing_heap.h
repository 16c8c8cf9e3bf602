// For the engine's tests: memory from operator new that runs out where a test chooses, so that
// a test reaches the allocations of the standard containers (a vector growing) that the class
// pools' own failure (ClassPool::FailAllocationAfter) never reaches.
#pragma once

#include <cstdint>

// The count-th allocation through operator new from now throws std::bad_alloc, as an exhausted
// heap would; the allocations after it succeed again. 0 disarms.
void FailHeapAllocationAfter(std::int64_t count);
