// The system calls through which every stream read and every write to standard output or
// standard error passes. They live apart from the rest of the platform layer so that a test
// binary can link its own versions, which fail at chosen points, in place of the real ones.
#pragma once

#include <cstddef>
#include <sys/types.h>

// read(2): the count read, 0 at the end of the data, or -1 with errno set.
ssize_t platform_sys_read(int fd, void* buffer, std::size_t n);

// write(2): the count written, or -1 with errno set.
ssize_t platform_sys_write(int fd, const void* buffer, std::size_t n);
