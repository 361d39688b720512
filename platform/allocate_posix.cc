// The real heap of the program: malloc and free. Kept alone in its own object library so
// that the test binary can link a countdown version instead without touching this code.
#include "platform/allocate.h"

#include <cstdlib>

void* platform_allocate(std::size_t byte_count) {
    // malloc(0) may return null on success; asking for one byte keeps null meaning failure.
    return std::malloc(byte_count == 0 ? 1 : byte_count);
}

void platform_release(void* block) {
    std::free(block);
}
