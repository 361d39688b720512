// Replaces platform/allocate_posix.cc in the test binary: the same heap, with one allocation
// made to fail on request, so that every out-of-memory path runs as it would in the program.
#include "tests/allocate_countdown.h"

#include <cstdlib>

#include "platform/allocate.h"

namespace {

int allowed_allocations = -1; // successes left before the one that fails; negative for none
long live_blocks = 0;         // allocated and not yet released

} // namespace

void countdown_fail_after(int allowed) {
    allowed_allocations = allowed;
}

long countdown_live_blocks() {
    return live_blocks;
}

void* platform_allocate(std::size_t byte_count) {
    if (allowed_allocations == 0) {
        allowed_allocations = -1;
        return nullptr;
    }
    if (allowed_allocations > 0) {
        --allowed_allocations;
    }
    void* block = std::malloc(byte_count == 0 ? 1 : byte_count);
    if (block != nullptr) {
        ++live_blocks;
    }
    return block;
}

void platform_release(void* block) {
    if (block != nullptr) {
        --live_blocks;
    }
    std::free(block);
}
