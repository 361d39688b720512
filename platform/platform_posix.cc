// The platform layer for POSIX hosts: streams over file descriptors, the standard output
// buffer, standard error, sleep and error mapping. Descriptors are read untranslated: POSIX
// has no text mode, so standard input delivers exactly the bytes a named file would.
#include "platform/platform.h"

#include "platform/syscalls.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard output: one process-wide buffer. 128 KiB matches the blocks a pipe reader takes.
constexpr std::size_t OUTPUT_BUFFER_SIZE = 128 * 1024;

struct Output {
    char buffer[OUTPUT_BUFFER_SIZE]; // bytes not yet handed to the system
    std::size_t used = 0;            // how many bytes of buffer are held
    bool checked_terminal = false;   // whether line_buffered has been decided yet
    bool line_buffered = false;      // standard output is a terminal: write out each line
    int error_code = PLATFORM_OK;    // first failure; once set nothing more is written
};

Output output;

// Hands n bytes to the system, retrying after interrupts and partial writes. Records the
// first failure and returns false from then on.
bool write_all(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        ssize_t written = platform_sys_write(fd, bytes, n);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool output_write_through(const char* bytes, std::size_t n) {
    if (!write_all(STDOUT_FILENO, bytes, n)) {
        output.error_code = platform_code_for_errno(errno);
        output.used = 0;
        return false;
    }
    return true;
}

// Waits until a descriptor left non-blocking by whoever gave it to us has data to read.
void wait_for_data(int fd) {
    pollfd request{fd, POLLIN, 0};
    while (::poll(&request, 1, -1) < 0 && errno == EINTR) {
    }
}

// One system read, retried after interrupts. Sets the stream's indicators. A descriptor that
// was left non-blocking (a parent may share such a pipe with us) is waited on like a blocking
// one, unless the caller does not want to wait: then it simply has nothing yet.
std::size_t read_once(PlatformStream& stream, char* dest, std::size_t n, FillWait wait) {
    if (stream.failed) {
        return 0;
    }
    for (;;) {
        ssize_t got = platform_sys_read(stream.fd, dest, n);
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            stream.end_of_file = true;
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (wait == FillWait::NoWait) {
                return 0;
            }
            wait_for_data(stream.fd);
            continue;
        }
        stream.failed = true;
        stream.error_code = platform_code_for_errno(errno);
        return 0;
    }
}

// Whether a read would return without waiting. Regular files always would; for pipes and
// terminals ask poll, so that follow mode can drain what has arrived and go back to sleep.
bool data_ready(const PlatformStream& stream) {
    pollfd request{stream.fd, POLLIN, 0};
    int ready = ::poll(&request, 1, 0);
    if (ready < 0) {
        // Let the read itself find and report whatever is wrong.
        return true;
    }
    // A hang-up with nothing buffered reads as end of data at once, which is harmless.
    return ready > 0 && (request.revents & (POLLIN | POLLERR | POLLNVAL)) != 0;
}

} // namespace

void platform_attach(PlatformStream& stream, int fd) {
    stream.fd = fd;
    stream.end_of_file = false;
    stream.failed = false;
    stream.error_code = PLATFORM_OK;
    stream.buffer_begin = 0;
    stream.buffer_end = 0;
}

int platform_open_read(PlatformStream& stream, const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        stream.fd = -1;
        return platform_code_for_errno(errno);
    }
    platform_attach(stream, fd);
    return PLATFORM_OK;
}

void platform_close(PlatformStream& stream) {
    if (stream.fd >= 0) {
        // Nothing was written through this descriptor, so a failing close loses nothing.
        (void)::close(stream.fd);
    }
    stream.fd = -1;
}

std::size_t platform_read_block(PlatformStream& stream, char* dest, std::size_t n) {
    std::size_t total = 0;
    while (total < n) {
        std::size_t got = platform_read_some(stream, dest + total, n - total);
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

std::size_t platform_read_some(PlatformStream& stream, char* dest, std::size_t n) {
    if (n == 0) {
        return 0;
    }
    std::size_t buffered = stream.buffer_end - stream.buffer_begin;
    if (buffered > 0) {
        std::size_t take = buffered < n ? buffered : n;
        std::memcpy(dest, stream.buffer + stream.buffer_begin, take);
        stream.buffer_begin += take;
        return take;
    }
    return read_once(stream, dest, n, FillWait::Block);
}

std::span<const char> platform_fill(PlatformStream& stream, FillWait wait) {
    if (stream.buffer_begin == stream.buffer_end) {
        stream.buffer_begin = 0;
        stream.buffer_end = 0;
        if (stream.failed || (wait == FillWait::NoWait && !data_ready(stream))) {
            return {};
        }
        stream.buffer_end = read_once(stream, stream.buffer, sizeof stream.buffer, wait);
    }
    return {stream.buffer + stream.buffer_begin, stream.buffer_end - stream.buffer_begin};
}

void platform_consume(PlatformStream& stream, std::size_t n) {
    std::size_t buffered = stream.buffer_end - stream.buffer_begin;
    stream.buffer_begin += n < buffered ? n : buffered;
}

int platform_seek(PlatformStream& stream, std::int64_t offset) {
    if (offset < 0) {
        return PLATFORM_INVALID_PARAMETER;
    }
    if (::lseek(stream.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return platform_code_for_errno(errno);
    }
    stream.buffer_begin = 0;
    stream.buffer_end = 0;
    stream.end_of_file = false;
    return PLATFORM_OK;
}

bool platform_position_and_size(const PlatformStream& stream, std::int64_t& position,
                                std::int64_t& size) {
    struct stat info;
    if (::fstat(stream.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    off_t at = ::lseek(stream.fd, 0, SEEK_CUR);
    if (at < 0) {
        return false;
    }
    // Bytes read ahead into the buffer have not been seen by the caller yet.
    position = static_cast<std::int64_t>(at) -
               static_cast<std::int64_t>(stream.buffer_end - stream.buffer_begin);
    size = static_cast<std::int64_t>(info.st_size);
    return true;
}

void platform_write(const char* bytes, std::size_t n) {
    if (output.error_code != PLATFORM_OK || n == 0) {
        return;
    }
    if (!output.checked_terminal) {
        output.line_buffered = ::isatty(STDOUT_FILENO) == 1;
        output.checked_terminal = true;
    }
    if (n >= OUTPUT_BUFFER_SIZE / 2) {
        // A long run goes straight from the caller's bytes: copying it would only cost.
        if (platform_flush() == PLATFORM_OK) {
            (void)output_write_through(bytes, n);
        }
        return;
    }
    if (output.used + n > OUTPUT_BUFFER_SIZE && platform_flush() != PLATFORM_OK) {
        return;
    }
    std::memcpy(output.buffer + output.used, bytes, n);
    output.used += n;
    if (output.line_buffered && std::memchr(bytes, '\n', n) != nullptr) {
        (void)platform_flush();
    }
}

int platform_flush() {
    if (output.error_code != PLATFORM_OK) {
        return output.error_code;
    }
    if (output.used > 0) {
        std::size_t n = output.used;
        output.used = 0;
        (void)output_write_through(output.buffer, n);
    }
    return output.error_code;
}

int platform_output_error() {
    return output.error_code;
}

void platform_write_error(const char* bytes, std::size_t n) {
    // A diagnostic that cannot be written has nowhere else to go.
    (void)write_all(STDERR_FILENO, bytes, n);
}

int sleep_seconds(int seconds) {
    timespec wait{seconds, 0};
    timespec left{};
    while (::nanosleep(&wait, &left) != 0 && errno == EINTR) {
        wait = left;
    }
    return 0;
}

int platform_code_for_errno(int error_number) {
    switch (error_number) {
    case ENOENT:
        return PLATFORM_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return PLATFORM_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return PLATFORM_ACCESS_DENIED;
    case EBADF:
        return PLATFORM_BAD_HANDLE;
    case ENOMEM:
        return PLATFORM_NOT_ENOUGH_MEMORY;
    case ENXIO:
    case ENODEV:
        return PLATFORM_INVALID_DRIVE;
    case EBUSY:
    case ETXTBSY:
        return PLATFORM_SHARING_VIOLATION;
    case EINVAL:
        return PLATFORM_INVALID_PARAMETER;
    case EIO:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EPIPE:
        return PLATFORM_CANNOT_ACCESS_DISK;
    case EMFILE:
    case ENFILE:
        return PLATFORM_OUT_OF_HANDLES;
    case ENAMETOOLONG:
        return PLATFORM_NAME_TOO_LONG;
    default:
        return PLATFORM_UNEXPECTED;
    }
}
