// Reads that fail, writes that fail, and files that change while they are read. Each case runs
// the real option scan and engine in a forked child over a real pipe or file, with the test
// binary's system calls failing at the chosen point, so that the child's output state, its
// window and its streams start fresh and a crash or a hang stays in the child. The child ends
// as the program does: the engine, then the final flush of standard output.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/extract.h"
#include "fmf/fmf.h"
#include "front/options.h"
#include "tests/run_vorn.h"
#include "tests/syscalls_fault.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longer than a wake-up of follow mode takes to come and go, with a margin for a loaded machine.
constexpr auto WAKE_UP = 2500ms;

constexpr int DISK_CODE = 108; // EIO, ENOSPC and EPIPE all map to "Cannot access disk"

const std::string READ_FAILED_IN_WRITE_OUTPUT =
    "vorn (write_output) rc=108 (read): Cannot access disk\n";
const std::string READ_FAILED_IN_FIND_START =
    "vorn (find_start) rc=108 (read): Cannot access disk\n";
const std::string READ_FAILED_IN_READ_FIRST =
    "vorn (read_first) rc=108 (read): Cannot access disk\n";
const std::string READ_FAILED_IN_READ_LAST = "vorn (read_last) rc=108 (read): Cannot access disk\n";
const std::string READ_FAILED_IN_FOLLOW =
    "vorn (follow_stream) rc=108 (read): Cannot access disk\n";

// Lines of twelve bytes, "line 000001\n" first, so that line k fills bytes 12(k-1) to 12k.
std::string numbered_lines(int count) {
    std::string text;
    char line[32];
    for (int k = 1; k <= count; ++k) {
        std::snprintf(line, sizeof line, "line %06d\n", k);
        text += line;
    }
    return text;
}

// A pipe that already holds bytes and whose writer has gone.
int pipe_holding(const std::string& bytes) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return -1;
    }
    if (fcntl(fds[1], F_SETPIPE_SZ, 1 << 20) < static_cast<int>(bytes.size())) {
        ADD_FAILURE() << "the pipe cannot hold " << bytes.size() << " bytes";
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = write(fds[1], rest.data(), rest.size());
        if (n <= 0) {
            ADD_FAILURE() << "write to pipe";
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    close(fds[1]);
    return fds[0];
}

int open_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "open " << path;
    }
    return fd;
}

std::string contents(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    ssize_t got = pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// The engine and the final flush, run in a child process.
struct Child {
    pid_t pid = -1;
    int out_fd = -1;    // what the child wrote to standard output
    int err_fd = -1;    // what it wrote to standard error
    int result_fd = -1; // the engine's result and the flush's, once it has finished
};

struct ChildRun {
    std::string out;
    std::string err;
    int extract_rc = -1;    // what extract_stream returned
    int flush_rc = -1;      // what the final platform_flush returned
    int signal = 0;         // the signal that ended the child, or 0
    bool timed_out = false; // it was killed for taking too long
    FaultCounts counts{};
};

// The engine's stream, outside the child's stack: the record holds a large buffer.
PlatformStream child_stream;

[[noreturn]] void child_main(const std::vector<std::string>& args, int input_fd, int out_fd,
                             int err_fd, int result_fd, const ReadFault& read_fault,
                             const WriteFault& write_fault) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    std::vector<const char*> argv{"vorn"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    program_name = "vorn";
    int results[2] = {-1, -1};
    if (parse_options(static_cast<int>(argv.size()), argv.data()) >= 0) {
        fault_set_read(read_fault);
        fault_set_write(write_fault);
        platform_attach(child_stream, input_fd);
        results[0] = extract_stream(child_stream, settings);
        results[1] = platform_flush();
    }
    (void)!write(result_fd, results, sizeof results);
    _exit(0);
}

Child start_child(const std::vector<std::string>& args, int input_fd,
                  const ReadFault& read_fault = {}, const WriteFault& write_fault = {}) {
    fault_clear();
    Child child;
    child.out_fd = memfd_create("out", MFD_CLOEXEC);
    child.err_fd = memfd_create("err", MFD_CLOEXEC);
    int result_pipe[2];
    if (child.out_fd < 0 || child.err_fd < 0 || pipe2(result_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot set up the child";
        return child;
    }
    ReadFault watched = read_fault;
    watched.fd = input_fd;
    std::fflush(nullptr);
    child.pid = fork();
    if (child.pid == 0) {
        close(result_pipe[0]);
        child_main(args, input_fd, child.out_fd, child.err_fd, result_pipe[1], watched,
                   write_fault);
    }
    close(result_pipe[1]);
    child.result_fd = result_pipe[0];
    close(input_fd);
    return child;
}

// Waits for the child to end, at most timeout, and collects what it gave.
ChildRun finish_child(Child& child, std::chrono::milliseconds timeout = 10s) {
    ChildRun run;
    if (child.pid <= 0) {
        ADD_FAILURE() << "no child to wait for";
        return run;
    }
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    int results[2] = {-1, -1};
    if (read(child.result_fd, results, sizeof results) == sizeof results) {
        run.extract_rc = results[0];
        run.flush_rc = results[1];
    }
    run.out = contents(child.out_fd);
    run.err = contents(child.err_fd);
    run.counts = fault_counts();
    close(child.out_fd);
    close(child.err_fd);
    close(child.result_fd);
    fault_clear();
    return run;
}

ChildRun run_child(const std::vector<std::string>& args, int input_fd,
                   const ReadFault& read_fault = {}, const WriteFault& write_fault = {}) {
    Child child = start_child(args, input_fd, read_fault, write_fault);
    return finish_child(child);
}

// Waits until the child's output holds at least byte_count bytes, at most timeout.
bool wait_for(int fd, std::size_t byte_count, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (contents(fd).size() < byte_count) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Waits until the child sleeps between two looks of follow mode.
bool wait_until_sleeping(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    while (Clock::now() < deadline) {
        std::ifstream file(wchan);
        std::string where;
        std::getline(file, where);
        if (where.find("nanosleep") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The number of times the process has gone to sleep of its own accord.
long voluntary_switches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

// Waits until the sleeping child has woken once, looked at its stream and gone back to
// sleep: it sleeps again, and has gone to sleep more often than before.
bool wait_for_wake_up(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    if (!wait_until_sleeping(pid, timeout)) {
        return false;
    }
    const long before = voluntary_switches(pid);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        if (voluntary_switches(pid) > before && wait_until_sleeping(pid, 5ms)) {
            return true;
        }
    }
    return false;
}

void expect_ended_cleanly(const ChildRun& run) {
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
}

enum class Source { Pipe, File };

struct ReadCase {
    const char* name;
    std::vector<std::string> args;
    Source source;
    int line_count; // the input is numbered_lines(line_count)
    ReadFault fault;
    std::string expected_out;
    std::string expected_err;
};

ReadFault fail_at_offset(std::uint64_t offset) {
    ReadFault fault;
    fault.fail_at_offset = offset;
    return fault;
}

ReadFault fail_call(std::uint64_t call, int error_number = EIO, bool persistent = true) {
    ReadFault fault;
    fault.fail_call = call;
    fault.error_number = error_number;
    fault.persistent = persistent;
    return fault;
}

const ReadCase READ_CASES[] = {
    {"copy from the start, fails inside a line",
     {"+0"},
     Source::Pipe,
     1000,
     fail_at_offset(6006),
     numbered_lines(500) + "line 0\n",
     READ_FAILED_IN_WRITE_OUTPUT},
    {"copy from the start, the first read fails",
     {"+0"},
     Source::File,
     1000,
     fail_call(1),
     "",
     READ_FAILED_IN_WRITE_OUTPUT},
    {"line skip, fails before the start point",
     {"+600"},
     Source::Pipe,
     1000,
     fail_at_offset(6006),
     "",
     READ_FAILED_IN_FIND_START},
    {"byte skip on a pipe, fails before the start point",
     {"+7000c"},
     Source::Pipe,
     1000,
     fail_at_offset(6006),
     "",
     READ_FAILED_IN_FIND_START},
    {"line skip, fails just after the start point",
     {"+2"},
     Source::Pipe,
     1000,
     fail_at_offset(30),
     "line 0\n",
     READ_FAILED_IN_WRITE_OUTPUT},
    {"first block, fails inside it",
     {"+3", "-r"},
     Source::File,
     1000,
     fail_at_offset(30),
     "line 0\nline 000002\nline 000001\n",
     READ_FAILED_IN_READ_FIRST},
    {"tail of a pipe, fails before a whole window",
     {"-2"},
     Source::Pipe,
     5000,
     fail_at_offset(30000),
     "line 002499\nline 002500\n",
     READ_FAILED_IN_READ_LAST},
    {"tail of a pipe, fails after many slides",
     {"-2"},
     Source::Pipe,
     20000,
     fail_at_offset(123456),
     "line 010287\nline 010288\n",
     READ_FAILED_IN_READ_LAST},
    {"tail of a file, fails inside the tail",
     {"-2"},
     Source::File,
     20000,
     fail_at_offset(230004),
     "line 019166\nline 019167\n",
     READ_FAILED_IN_READ_LAST},
    {"tail of a file, the first read fails",
     {"-2"},
     Source::File,
     20000,
     fail_call(1),
     "",
     READ_FAILED_IN_READ_LAST},
    {"reverse, the read at the end of the data fails",
     {"-r"},
     Source::Pipe,
     3,
     fail_at_offset(36),
     "line 000003\nline 000002\nline 000001\n",
     READ_FAILED_IN_READ_LAST},
    {"an interrupted read is only asked again",
     {"+0"},
     Source::Pipe,
     3,
     fail_call(1, EINTR, false),
     numbered_lines(3),
     ""},
};

TEST(FaultInjection, ReadFailures) {
    TempDir dir;
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        std::string input = numbered_lines(c.line_count);
        int fd = -1;
        if (c.source == Source::Pipe) {
            fd = pipe_holding(input);
        } else {
            write_file(dir.file("input"), input);
            fd = open_file(dir.file("input"));
        }
        ChildRun run = run_child(c.args, fd, c.fault);
        expect_ended_cleanly(run);
        EXPECT_EQ(visible(run.out), visible(c.expected_out));
        EXPECT_EQ(run.err, c.expected_err);
        EXPECT_EQ(run.extract_rc, c.expected_err.empty() ? 0 : DISK_CODE);
        EXPECT_EQ(run.flush_rc, 0);
        // A failed stream is never asked again: reading stops at the first failure.
        EXPECT_EQ(run.counts.reads_after_failure, 0u);
    }
}

struct WriteCase {
    const char* name;
    std::vector<std::string> args;
    WriteFault fault;
    std::string expected_out; // the bytes that arrive before the failure
    int expected_extract_rc;  // the engine's result: the code when it met the failure itself
};

WriteFault disk_full_at(std::uint64_t offset, int error_number = ENOSPC) {
    WriteFault fault;
    fault.fail_at_offset = offset;
    fault.error_number = error_number;
    return fault;
}

// 25000 plain lines, 300000 bytes: the copy writes them unchanged, in several blocks. The
// window modes write less than the output buffer holds, all of it at the final flush.
const std::string WRITE_INPUT = numbered_lines(25000);

const WriteCase WRITE_CASES[] = {
    {"copy, the first write fails", {"+0"}, disk_full_at(0), "", DISK_CODE},
    {"copy, the disk fills mid-stream",
     {"+0"},
     disk_full_at(150000),
     WRITE_INPUT.substr(0, 150000),
     DISK_CODE},
    {"copy, the reader goes mid-stream",
     {"+0"},
     disk_full_at(150000, EPIPE),
     WRITE_INPUT.substr(0, 150000),
     DISK_CODE},
    {"copy, the final flush fails", {"+0"}, disk_full_at(299990), WRITE_INPUT.substr(0, 299990), 0},
    {"tail, the final flush fails", {"-5"}, disk_full_at(20), "line 024996\nline 024", 0},
    {"reverse, the reader is gone at once", {"-r"}, disk_full_at(0, EPIPE), "", 0},
};

TEST(FaultInjection, WriteFailures) {
    TempDir dir;
    write_file(dir.file("input"), WRITE_INPUT);
    for (const WriteCase& c : WRITE_CASES) {
        SCOPED_TRACE(c.name);
        ChildRun run = run_child(c.args, open_file(dir.file("input")), {}, c.fault);
        expect_ended_cleanly(run);
        EXPECT_EQ(visible(run.out), visible(c.expected_out));
        // The engine reports no write failure itself: the program's end reports it, once.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.extract_rc, c.expected_extract_rc);
        EXPECT_EQ(run.flush_rc, DISK_CODE);
        // After the first failure nothing more is handed to the system.
        EXPECT_EQ(run.counts.writes_after_failure, 0u);
    }
}

// Files that change while they are read: the hook runs before the chosen read.
struct Change {
    std::string path;
    off_t truncate_to = -1; // shorten the file to this length, or -1
    std::string append;     // then append these bytes
};

void change_file(const void* context) {
    const auto& change = *static_cast<const Change*>(context);
    if (change.truncate_to >= 0 && truncate(change.path.c_str(), change.truncate_to) != 0) {
        std::perror("truncate");
    }
    if (!change.append.empty()) {
        std::ofstream(change.path, std::ios::binary | std::ios::app) << change.append;
    }
}

struct ChangeCase {
    const char* name;
    std::vector<std::string> args;
    std::uint64_t before_read; // the read call before which the file changes
    off_t truncate_to;
    std::string append;
    std::string expected_out;
};

// The input is 20000 numbered lines, 240000 bytes; reading its tail starts 190000 bytes in.
const ChangeCase CHANGE_CASES[] = {
    {"tail, cut short before the tail is read", {"-2"}, 1, 99996, "", "line 008332\nline 008333\n"},
    {"tail, cut short inside a line", {"-2"}, 1, 100000, "", "line 008333\nline\n"},
    {"tail, cut to nothing", {"-2"}, 1, 0, "", ""},
    // What was read before the file shrank is kept.
    {"tail, cut short after the tail was read",
     {"-2"},
     2,
     200004,
     "",
     "line 019999\nline 020000\n"},
    {"tail, grows before the tail is read",
     {"-2"},
     1,
     -1,
     "line 020001\nline 020002\n",
     "line 020001\nline 020002\n"},
    {"copy, grows while it is copied",
     {"+19999"},
     2,
     -1,
     "line 020001\n",
     "line 020000\nline 020001\n"},
    // The first read takes less than the lines skipped; the rest is gone when it is asked for.
    {"copy, cut short before the start point", {"+15000"}, 2, 100000, "", ""},
};

TEST(FaultInjection, FilesThatChangeWhileRead) {
    ASSERT_LT(PLATFORM_READ_BUFFER_SIZE, 15000u * 12);
    TempDir dir;
    for (const ChangeCase& c : CHANGE_CASES) {
        SCOPED_TRACE(c.name);
        Change change{dir.file("input"), c.truncate_to, c.append};
        write_file(change.path, numbered_lines(20000));
        ReadFault hook;
        hook.hook_call = c.before_read;
        hook.hook = change_file;
        hook.hook_context = &change;
        ChildRun run = run_child(c.args, open_file(change.path), hook);
        expect_ended_cleanly(run);
        EXPECT_EQ(visible(run.out), visible(c.expected_out));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.extract_rc, 0);
    }
}

// Follow mode. The child never ends by itself; each test stops it.
struct FollowedChild {
    TempDir dir;
    std::string path = dir.file("log");
    Child child;

    FollowedChild(const std::vector<std::string>& args, const std::string& initial,
                  const ReadFault& read_fault, const WriteFault& write_fault = {}) {
        write_file(path, initial);
        child = start_child(args, open_file(path), read_fault, write_fault);
        // The forward output reaches standard output as follow mode begins.
        EXPECT_TRUE(wait_for(child.out_fd, initial.size(), WAKE_UP));
        EXPECT_TRUE(wait_until_sleeping(child.pid, WAKE_UP));
    }
    ~FollowedChild() {
        if (child.pid > 0) {
            kill(child.pid, SIGKILL);
            (void)finish_child(child);
        }
    }
    ChildRun stop() {
        kill(child.pid, SIGKILL);
        ChildRun run = finish_child(child);
        child.pid = -1;
        return run;
    }
};

TEST(FaultInjection, ReadFailureBeforeFollowModeIsReportedOnce) {
    // The read that would find the end of the data fails during the forward copy; follow
    // mode then finds the stream failed and must not report it a second time.
    FollowedChild f({"+0", "-f"}, "a\nb\n", fail_at_offset(4));
    EXPECT_TRUE(wait_for_wake_up(f.child.pid, WAKE_UP));
    ChildRun run = f.stop();
    EXPECT_EQ(run.out, "a\nb\n");
    EXPECT_EQ(run.err, READ_FAILED_IN_WRITE_OUTPUT);
    EXPECT_EQ(run.counts.reads_after_failure, 0u);
}

TEST(FaultInjection, ReadFailureInFollowModeIsReportedOnceAndWaitingGoesOn) {
    FollowedChild f({"-f"}, "a\n", fail_at_offset(5));
    write_file(f.path, "bcdef\n", true);
    // Three bytes arrive before the failure; the piece they begin stays open.
    EXPECT_TRUE(wait_for(f.child.err_fd, READ_FAILED_IN_FOLLOW.size(), WAKE_UP));
    EXPECT_TRUE(wait_for_wake_up(f.child.pid, WAKE_UP));
    ChildRun run = f.stop();
    EXPECT_EQ(run.out, "a\nbcd");
    EXPECT_EQ(run.err, READ_FAILED_IN_FOLLOW);
    EXPECT_EQ(run.counts.reads_after_failure, 0u);
}

TEST(FaultInjection, WriteFailureEndsFollowMode) {
    // The first write is the flush as follow mode begins; the second, of what was appended,
    // fails. Follow mode must then return, not wait on for ever.
    WriteFault fault;
    fault.fail_call = 2;
    FollowedChild f({"+0", "-f"}, "a\n", {}, fault);
    write_file(f.path, "b\n", true);
    ChildRun run = finish_child(f.child, WAKE_UP);
    f.child.pid = -1;
    expect_ended_cleanly(run);
    EXPECT_EQ(run.out, "a\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.extract_rc, DISK_CODE);
    EXPECT_EQ(run.flush_rc, DISK_CODE);
    EXPECT_EQ(run.counts.writes_after_failure, 0u);
}

// A /proc file reports size 0 but has content; the built binary must read it all the same.
// Its content differs from process to process, so the check is on its form: whole lines of
// "Name:\tvalue".
void expect_status_lines(const VornResult& result, std::size_t expected_lines) {
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    std::size_t lines = 0;
    for (std::size_t at = 0; at < result.out.size(); ++lines) {
        std::size_t end = result.out.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        std::string line = result.out.substr(at, end - at);
        EXPECT_NE(line.find(":"), std::string::npos) << visible(line);
        at = end + 1;
    }
    if (expected_lines > 0) {
        EXPECT_EQ(lines, expected_lines);
    }
}

TEST(FaultInjection, ProcFileWithReportedSizeZero) {
    {
        SCOPED_TRACE("last three lines of standard input");
        expect_status_lines(run_vorn({"-3"}, file_input("/proc/self/status")), 3);
    }
    {
        SCOPED_TRACE("copy of a named file, which is vorn's own status");
        VornResult result = run_vorn({"+0", "/proc/self/status"}, pipe_input(""));
        expect_status_lines(result, 0);
        EXPECT_EQ(result.out.substr(0, 11), "Name:\tvorn\n");
    }
    {
        SCOPED_TRACE("all of it reversed");
        VornResult result = run_vorn({"-r", "/proc/self/status"}, pipe_input(""));
        expect_status_lines(result, 0);
        EXPECT_EQ(result.out.substr(result.out.size() - 11), "Name:\tvorn\n");
    }
}

} // namespace
