// The real system calls behind the platform layer's reads and writes.
#include "platform/syscalls.h"

#include <unistd.h>

ssize_t platform_sys_read(int fd, void* buffer, std::size_t n) {
    return ::read(fd, buffer, n);
}

ssize_t platform_sys_write(int fd, const void* buffer, std::size_t n) {
    return ::write(fd, buffer, n);
}
