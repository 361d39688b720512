// Process plumbing for the end-to-end tests. The parent feeds standard input and drains
// standard output and standard error in one poll loop, so that neither side can block the
// other whatever the sizes, and every wait has a deadline.
#include "tests/run_vorn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Ignored, a write to a pipe without a reader fails with EPIPE, which pump handles; under the
// default action the signal would end the whole test program.
void ignore_sigpipe_here() {
    // The test process writes into pipes whose reader may have finished early.
    static bool done = false;
    if (!done) {
        std::signal(SIGPIPE, SIG_IGN);
        done = true;
    }
}

// ORs the flag into the current ones, so other status flags survive. The flag belongs to the open
// file description, so a child's dup2 copy of the descriptor has it too.
void set_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// An end at -1 is not open, the same convention close_fd and VornProcess use.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

Pipe make_pipe() {
    int fds[2];
    // The child inherits the parent's ends at fork. Close-on-exec drops them at execv; otherwise
    // vorn would hold the write end of its own input and never see its end. The dup2 copies on 0
    // to 2 lose the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    return {fds[0], fds[1]};
}

// Resetting to -1 makes a second close a no-op and tells the poll loops that the stream has ended.
void close_fd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Forks and execs vorn with the given descriptors as its standard streams; -1 for standard
// input or output means closed. A non-empty cwd is the directory it runs in.
pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd, int err_fd,
            const std::string& cwd) {
    // Holds pointers into args, which has to stay unchanged until execv. The list is built before
    // fork, so the child has no allocation to do for it.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(vorn_binary()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across execv, so the default is restored for vorn.
        std::signal(SIGPIPE, SIG_DFL);
        if (in_fd >= 0) {
            dup2(in_fd, 0);
        } else {
            close(0);
        }
        if (out_fd >= 0) {
            dup2(out_fd, 1);
        } else {
            close(1);
        }
        dup2(err_fd, 2);
        // Changes only the child's directory. The child leaves by _exit, so buffers and exit
        // handlers copied from the test process do not run a second time; 126 and 127 show up as
        // the exit status.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Reads what is there from fd into text; returns false once the other end is closed.
bool drain(int fd, std::string& text) {
    char buffer[65536];
    // Reads until the pipe is empty, so fd has to be non-blocking, as start sets it; a blocking
    // one would hold the caller here while vorn is quiet.
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            return false;
        }
        // Empty for now or interrupted counts as still open, and a later round reads on; other
        // errors are treated like the end of the stream.
        return errno == EAGAIN || errno == EINTR;
    }
}

// One poll round over the open descriptors of a process, waiting at most wait.
void pump(VornProcess& process, std::string_view& to_write, std::chrono::milliseconds wait) {
    pollfd fds[3];
    int count = 0;
    if (process.out_fd >= 0) {
        fds[count++] = {process.out_fd, POLLIN, 0};
    }
    if (process.err_fd >= 0) {
        fds[count++] = {process.err_fd, POLLIN, 0};
    }
    // Polled only while bytes remain. A pipe with room is always ready for writing, so without
    // this test poll would return at once and the callers' loops would spin.
    if (process.input_fd >= 0 && !to_write.empty()) {
        fds[count++] = {process.input_fd, POLLOUT, 0};
    }
    if (count == 0) {
        return;
    }
    int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait.count()));
    if (ready <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Tests for any event, because a hang-up may come without POLLIN; drain then reads the end
        // of the stream and the descriptor is closed.
        if (fds[i].revents == 0) {
            continue;
        }
        // Matched by descriptor, not by index, since slots shift: once standard output is closed,
        // standard error sits in slot 0.
        if (fds[i].fd == process.out_fd) {
            if (!drain(process.out_fd, process.out)) {
                close_fd(process.out_fd);
            }
        } else if (fds[i].fd == process.err_fd) {
            if (!drain(process.err_fd, process.err)) {
                close_fd(process.err_fd);
            }
        } else {
            // A non-blocking write may take only a part: if 65536 of 200000 bytes fit, 134464 stay
            // in to_write for later rounds.
            ssize_t written = write(process.input_fd, to_write.data(), to_write.size());
            if (written > 0) {
                to_write.remove_prefix(static_cast<std::size_t>(written));
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                // Typically EPIPE, when vorn stopped reading early. Dropping the rest ends the
                // feeding without failing the test.
                to_write = {};
            }
        }
    }
}

// Returns the descriptor for the child's standard input, or -1 to have spawn close it. in_pipe is
// filled only for Pipe, and the caller then owns both ends.
int open_input(const VornInput& input, Pipe& in_pipe) {
    switch (input.kind) {
    case VornInput::Kind::Pipe:
        in_pipe = make_pipe();
        if (input.nonblocking) {
            set_nonblocking(in_pipe.read_end);
        }
        return in_pipe.read_end;
    case VornInput::Kind::File: {
        int fd = open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ADD_FAILURE() << "open " << input.path << ": " << std::strerror(errno);
        }
        return fd;
    }
    // Reads here meet an immediate end of input, whereas with Closed they fail because descriptor
    // 0 does not exist.
    case VornInput::Kind::Null:
        return open("/dev/null", O_RDONLY | O_CLOEXEC);
    case VornInput::Kind::Closed:
        return -1;
    }
    return -1;
}

// Starts the process; to_write is left pointing at the bytes still to feed.
VornProcess start(const std::vector<std::string>& args, const VornInput& input,
                  const std::string& stdout_path, const std::string& cwd = "") {
    ignore_sigpipe_here();
    VornProcess process;
    Pipe in_pipe;
    int in_fd = open_input(input, in_pipe);
    Pipe out_pipe = make_pipe();
    Pipe err_pipe = make_pipe();
    // The pipe is made even when output goes elsewhere. Its write end then has no holder once the
    // parent closes its own, so out_fd reports the end at once and out stays empty.
    int out_target = out_pipe.write_end;
    if (stdout_path == CLOSED_STDOUT) {
        out_target = -1;
    } else if (!stdout_path.empty()) {
        // Without O_CREAT the file has to exist already, and without O_TRUNC its old content is
        // overwritten from the start, not cut off.
        out_target = open(stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (out_target < 0) {
            ADD_FAILURE() << "open " << stdout_path << ": " << std::strerror(errno);
        }
    }
    process.pid = spawn(args, in_fd, out_target, err_pipe.write_end, cwd);

    // The parent gives up its copies of the child's ends. A write end kept here would hide the end
    // of output, and a kept read end would hide that vorn stopped reading.
    if (input.kind == VornInput::Kind::Pipe) {
        close_fd(in_pipe.read_end);
        process.input_fd = in_pipe.write_end;
        // Keeps write in pump from blocking while vorn is itself stuck on a full output pipe.
        set_nonblocking(process.input_fd);
    } else if (in_fd >= 0) {
        close(in_fd);
    }
    // The pipe's own write end is closed just below, so only a separately opened file is closed
    // here.
    if (out_target >= 0 && out_target != out_pipe.write_end) {
        close(out_target);
    }
    close_fd(out_pipe.write_end);
    close_fd(err_pipe.write_end);
    process.out_fd = out_pipe.read_end;
    process.err_fd = err_pipe.read_end;
    set_nonblocking(process.out_fd);
    set_nonblocking(process.err_fd);
    return process;
}

// Once the process is gone: takes what is left in its pipes and closes them.
void take_rest(VornProcess& process) {
    // Bytes written before the exit remain in the pipe. The descriptors are non-blocking, so this
    // returns even if some other process still holds a write end.
    if (process.out_fd >= 0) {
        drain(process.out_fd, process.out);
    }
    if (process.err_fd >= 0) {
        drain(process.err_fd, process.err);
    }
    close_fd(process.input_fd);
    close_fd(process.out_fd);
    close_fd(process.err_fd);
}

// Sets one field and leaves the other at its default: a run killed on time-out ends with status -1
// and signal 9.
void record_status(int wait_status, VornResult& result) {
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
    }
}

} // namespace

VornInput pipe_input(std::string bytes) {
    VornInput input;
    input.kind = VornInput::Kind::Pipe;
    input.bytes = std::move(bytes);
    return input;
}

VornInput file_input(std::string path) {
    VornInput input;
    input.kind = VornInput::Kind::File;
    input.path = std::move(path);
    return input;
}

VornInput closed_input() {
    VornInput input;
    input.kind = VornInput::Kind::Closed;
    return input;
}

VornResult run_vorn(const std::vector<std::string>& args, const VornInput& input,
                    std::chrono::milliseconds timeout, const std::string& stdout_path,
                    const std::string& cwd) {
    VornProcess process = start(args, input, stdout_path, cwd);
    std::string_view to_write = input.bytes;
    VornResult result;
    const auto deadline = Clock::now() + timeout;
    int wait_status = 0;
    bool reaped = false;

    while (!reaped) {
        // Closing is what gives vorn its end of input. With empty bytes this happens before the
        // first round.
        if (process.input_fd >= 0 && to_write.empty()) {
            close_fd(process.input_fd);
        }
        pump(process, to_write, 20ms);
        if (process.out_fd < 0 && process.err_fd < 0) {
            reaped = waitpid(process.pid, &wait_status, 0) == process.pid;
            break;
        }
        // The exit can be seen before both streams report their end; take_rest picks up what is
        // left.
        if (waitpid(process.pid, &wait_status, WNOHANG) == process.pid) {
            reaped = true;
            break;
        }
        // Checked after waitpid, so a run that finished during the last round does not count as
        // timed out. SIGKILL cannot be caught, so the wait that follows is short.
        if (Clock::now() > deadline) {
            kill(process.pid, SIGKILL);
            waitpid(process.pid, &wait_status, 0);
            reaped = true;
            result.timed_out = true;
        }
    }
    take_rest(process);
    result.out = std::move(process.out);
    result.err = std::move(process.err);
    record_status(wait_status, result);
    return result;
}

VornProcess start_vorn(const std::vector<std::string>& args, const VornInput& input) {
    VornProcess process = start(args, input, "");
    std::string_view to_write = input.bytes;
    const auto deadline = Clock::now() + 5s;
    // Output is collected while feeding, so a vorn that writes as it reads does not stall. Kinds
    // other than Pipe have input_fd at -1 and skip the loop.
    while (!to_write.empty() && process.input_fd >= 0 && Clock::now() < deadline) {
        pump(process, to_write, 20ms);
    }
    return process;
}

bool wait_for_output(VornProcess& process, std::size_t byte_count,
                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string_view nothing;
    // Stops early once both streams are closed, as no more can come. out may end up longer than
    // byte_count, since drain takes all there is.
    while (process.out.size() < byte_count && Clock::now() < deadline &&
           (process.out_fd >= 0 || process.err_fd >= 0)) {
        pump(process, nothing, 20ms);
    }
    return process.out.size() >= byte_count;
}

bool wait_until_waiting_in(VornProcess& process, std::string_view where,
                           std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string wchan = "/proc/" + std::to_string(process.pid) + "/wchan";
    std::string_view nothing;
    while (Clock::now() < deadline) {
        // Opened anew in each pass to get the current state. If it cannot be read, place stays
        // empty and the loop runs on to the timeout.
        std::ifstream file(wchan);
        std::string place;
        std::getline(file, place);
        if (place.find(where) != std::string::npos) {
            return true;
        }
        pump(process, nothing, 5ms);
    }
    return false;
}

// Matches part of a kernel function name, such as hrtimer_nanosleep.
bool wait_until_sleeping(VornProcess& process, std::chrono::milliseconds timeout) {
    return wait_until_waiting_in(process, "nanosleep", timeout);
}

void collect_output(VornProcess& process, std::chrono::milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    std::string_view nothing;
    while (Clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Capped by the time left, so the last round does not overrun: a quiet 50ms is waited as
        // about 20, 20 and 10.
        pump(process, nothing, std::min<std::chrono::milliseconds>(left, 20ms));
    }
}

void stop_vorn(VornProcess& process) {
    // Guards repeated calls; kill with pid -1 would signal every process the user may signal.
    if (process.pid > 0) {
        kill(process.pid, SIGTERM);
        int wait_status = 0;
        waitpid(process.pid, &wait_status, 0);
        process.pid = -1;
    }
    take_rest(process);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    path = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads report failures here instead of throwing out of the destructor.
    std::error_code ignored;
    // Make read-only trees removable again before removing them.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before increment enters the directory, so one without read permission can still be
        // walked. nofollow leaves the targets of symbolic links alone.
        std::filesystem::permissions(
            it->path(), std::filesystem::perms::owner_all,
            std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(std::string_view name) const {
    return path + "/" + std::string(name);
}

void write_file(const std::string& path, std::string_view bytes, bool append) {
    std::ofstream file(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushes the buffer first, so that an error met only then, such as a full disk, shows in the
    // check below.
    file.close();
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

// Escapes a backslash as well, so a literal backslash and n differ from a newline, which is shown
// as \n plus a real line break to keep the lines apart.
std::string visible(std::string_view bytes) {
    std::string text;
    // Unsigned, so that a high byte such as 0xe9 prints as \xe9 and is not sign-extended.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n\n";
            break;
        case '\0':
            text += "\\0";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}

const char* vorn_binary() {
    return VORN_BINARY;
}
