// The test binary's system calls: pass-through unless a plan says otherwise. Linked into
// vorn_test in place of platform/syscalls_posix.cc, so the program itself has no fault switch.
#include "tests/syscalls_fault.h"

#include <atomic>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/syscalls.h"

namespace {

// Atomic, because a test may read them while a forked child is still running.
struct SharedCounts {
    std::atomic<std::uint64_t> reads;
    std::atomic<std::uint64_t> reads_after_failure;
    std::atomic<std::uint64_t> writes;
    std::atomic<std::uint64_t> writes_after_failure;
    std::atomic<std::uint64_t> bytes_written;
};

// Mapped before main, so that every child forked later shares the same page.
SharedCounts* map_counts() {
    void* page = mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        // Without a shared page the counts stay private to each process: still usable for
        // tests that count in the process that reads.
        static SharedCounts private_counts;
        return &private_counts;
    }
    return new (page) SharedCounts{};
}

SharedCounts* const counts = map_counts();

struct ReadState {
    ReadFault plan;
    std::uint64_t delivered = 0; // bytes returned so far, the offset on a pipe
    bool fired = false;          // the planned failure has happened
};

struct WriteState {
    WriteFault plan;
    bool fired = false;
};

ReadState read_state;
WriteState write_state;

ssize_t fail_with(int error_number) {
    errno = error_number;
    return -1;
}

std::uint64_t stream_offset(int fd) {
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at >= 0 ? static_cast<std::uint64_t>(at) : read_state.delivered;
}

} // namespace

ssize_t platform_sys_read(int fd, void* buffer, std::size_t n) {
    const ReadFault& plan = read_state.plan;
    if (fd < 0 || fd != plan.fd) {
        return ::read(fd, buffer, n);
    }
    std::uint64_t call = ++counts->reads;
    if (read_state.fired && plan.persistent) {
        ++counts->reads_after_failure;
        return fail_with(plan.error_number);
    }
    if (call == plan.hook_call && plan.hook != nullptr) {
        plan.hook(plan.hook_context);
    }
    if (!read_state.fired) {
        std::uint64_t offset = stream_offset(fd);
        if (call == plan.fail_call || offset == plan.fail_at_offset) {
            read_state.fired = true;
            return fail_with(plan.error_number);
        }
        if (plan.fail_at_offset != FAULT_NEVER && offset < plan.fail_at_offset &&
            plan.fail_at_offset - offset < n) {
            n = static_cast<std::size_t>(plan.fail_at_offset - offset);
        }
    }
    ssize_t got = ::read(fd, buffer, n);
    if (got > 0) {
        read_state.delivered += static_cast<std::uint64_t>(got);
    }
    return got;
}

ssize_t platform_sys_write(int fd, const void* buffer, std::size_t n) {
    if (fd != STDOUT_FILENO) {
        return ::write(fd, buffer, n);
    }
    const WriteFault& plan = write_state.plan;
    std::uint64_t call = ++counts->writes;
    if (write_state.fired) {
        // A full disk stays full and a closed pipe stays closed.
        ++counts->writes_after_failure;
        return fail_with(plan.error_number);
    }
    std::uint64_t offset = counts->bytes_written;
    if (call == plan.fail_call || offset == plan.fail_at_offset) {
        write_state.fired = true;
        return fail_with(plan.error_number);
    }
    if (plan.fail_at_offset != FAULT_NEVER && offset < plan.fail_at_offset &&
        plan.fail_at_offset - offset < n) {
        n = static_cast<std::size_t>(plan.fail_at_offset - offset);
    }
    ssize_t written = ::write(fd, buffer, n);
    if (written > 0) {
        counts->bytes_written += static_cast<std::uint64_t>(written);
    }
    return written;
}

void fault_set_read(const ReadFault& fault) {
    read_state = ReadState{fault};
}

void fault_set_write(const WriteFault& fault) {
    write_state = WriteState{fault};
}

void fault_clear() {
    read_state = ReadState{};
    write_state = WriteState{};
    fault_reset_counts();
}

void fault_reset_counts() {
    counts->reads = 0;
    counts->reads_after_failure = 0;
    counts->writes = 0;
    counts->writes_after_failure = 0;
    counts->bytes_written = 0;
}

FaultCounts fault_counts() {
    return {counts->reads, counts->reads_after_failure, counts->writes,
            counts->writes_after_failure, counts->bytes_written};
}
