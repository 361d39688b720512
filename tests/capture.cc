/*
 * Points a descriptor at a temporary file while a callback runs, then returns the bytes that
 * landed there as a string.
 */
#include "tests/capture.h"

#include <cstdio>
#include <unistd.h>

#include "platform/platform.h"

namespace {

std::string capture_fd(int fd, const std::function<void()>& write) {
    std::FILE* capture = std::tmpfile();
    int saved = dup(fd);
    dup2(fileno(capture), fd);
    write();
    (void)platform_flush();
    // Only after the flush: bytes still buffered would otherwise go to the restored descriptor.
    dup2(saved, fd);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(capture);
    return text;
}

} // namespace

std::string capture_output(const std::function<void()>& write) {
    return capture_fd(1, write);
}

std::string capture_error(const std::function<void()>& write) {
    return capture_fd(2, write);
}
