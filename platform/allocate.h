// The heap as the file matching library and the directory search use it. Every block they
// own comes from platform_allocate and goes back through platform_release, so a test build can
// link its own pair in place of platform/allocate_posix.cc and make any one allocation fail
// for real. The caller owns a block from the allocation until it releases it.
#pragma once

#include <cstddef>

// Returns a block of at least byte_count bytes, suitably aligned for any object, or null when
// the heap is exhausted.
[[nodiscard]] void* platform_allocate(std::size_t byte_count);

// Returns a block from platform_allocate to the heap. Null is accepted and ignored.
void platform_release(void* block);
