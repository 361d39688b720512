// The test binary's versions of the platform layer's system calls. By default every call
// passes straight through to the real one. A test can make the reads of one descriptor fail
// with a chosen errno at a chosen call or stream offset, run a hook (truncate or grow a file)
// before a chosen read, and make writes to standard output fail at a chosen call or output
// offset. The plan is private to the process that sets it; the counts live in memory shared
// with forked children, so a test can run the engine in a child and still read them.
#pragma once

#include <cerrno>
#include <cstdint>

// "Not at all", for the call numbers and offsets below.
inline constexpr std::uint64_t FAULT_NEVER = UINT64_MAX;

struct ReadFault {
    int fd = -1; // the descriptor whose reads are watched; -1 watches none
    // The read that would deliver the byte at this stream offset fails; a read that would run
    // past it is cut short there first, so exactly the bytes before it arrive. The offset is
    // the file position on a seekable descriptor, else the bytes delivered so far.
    std::uint64_t fail_at_offset = FAULT_NEVER;
    std::uint64_t fail_call = FAULT_NEVER; // or: this read call (1 is the first) fails
    int error_number = EIO;                // errno of the failing read
    bool persistent = true;                // later reads fail too, as on a device that died
    std::uint64_t hook_call = FAULT_NEVER; // before this read call, hook runs
    void (*hook)(const void* context) = nullptr;
    const void* hook_context = nullptr;
};

struct WriteFault {
    // The write that would put the byte at this offset of standard output fails; a write that
    // would run past it is cut short there first, as a filling disk does.
    std::uint64_t fail_at_offset = FAULT_NEVER;
    std::uint64_t fail_call = FAULT_NEVER; // or: this write call to standard output fails
    int error_number = ENOSPC;             // errno of the failing write
};

// What the watched calls did since the last fault_reset_counts.
struct FaultCounts {
    std::uint64_t reads;                // read calls on the watched descriptor
    std::uint64_t reads_after_failure;  // of those, calls made after one had failed
    std::uint64_t writes;               // write calls to standard output
    std::uint64_t writes_after_failure; // of those, calls made after one had failed
    std::uint64_t bytes_written;        // bytes that reached standard output
};

// Sets the plans of this process; the counts are left alone.
void fault_set_read(const ReadFault& fault);
void fault_set_write(const WriteFault& fault);

// Back to plain pass-through, and counts to zero.
void fault_clear();

void fault_reset_counts();
[[nodiscard]] FaultCounts fault_counts();
