// Runs a command and writes its peak resident memory in KiB, as the kernel reports it when the
// command ends, to a file. bench/run uses it only where /usr/bin/time is missing, so that the
// memory figures need no package from outside. It is no part of vorn and of its tests.
//
//   peak_memory OUTPUT_FILE COMMAND [ARGUMENT...]
//
// The exit status is the command's, or 127 when it could not be started. A small program of
// its own rather than an interpreter: the child's peak counts the memory it had before it
// started the command, which for a forked interpreter is several megabytes.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int EXIT_NOT_STARTED = 127;
constexpr int EXIT_BAD_ARGUMENTS = 2;

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: peak_memory OUTPUT_FILE COMMAND [ARGUMENT...]\n", stderr);
        return EXIT_BAD_ARGUMENTS;
    }
    pid_t child = fork();
    if (child < 0) {
        std::perror("peak_memory: fork");
        return EXIT_NOT_STARTED;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "peak_memory: %s: %s\n", argv[2], std::strerror(errno));
        _exit(EXIT_NOT_STARTED);
    }

    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("peak_memory: wait4");
            return EXIT_NOT_STARTED;
        }
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return EXIT_NOT_STARTED;
    }
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return EXIT_NOT_STARTED;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}
