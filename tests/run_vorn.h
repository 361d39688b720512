// Running the built vorn binary in end-to-end tests: with given arguments and standard input
// (bytes through a pipe, or a file redirected), every run bounded in time; a started process
// for follow mode that a test reads from and then stops; a temporary directory that removes
// itself; and a printable form of bytes for failure messages.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;

// What one finished run gave.
struct VornResult {
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
    int status = -1;        // exit status, or -1 when ended by a signal
    int signal = 0;         // the signal that ended it, or 0
    bool timed_out = false; // the run was killed for taking longer than allowed
};

// Where standard input comes from.
struct VornInput {
    enum class Kind { Pipe, File, Closed, Null } kind = Kind::Pipe;
    std::string bytes;        // Pipe: written by a feeder process, then the pipe is closed
    std::string path;         // File: opened read-only and redirected
    bool nonblocking = false; // Pipe: vorn's end is left non-blocking, as some parents do
};

VornInput pipe_input(std::string bytes);
VornInput file_input(std::string path);
VornInput closed_input();

// Given as stdout_path, runs vorn with its standard output closed.
inline constexpr const char* CLOSED_STDOUT = "<closed>";

// Runs vorn with args (not including the program name) and waits for it, at most timeout;
// on time-out it is killed and timed_out set. With stdout_path set, standard output goes to
// that file (for example /dev/full) instead of being captured, or is closed (CLOSED_STDOUT).
// With cwd set, vorn runs in that directory.
VornResult run_vorn(const std::vector<std::string>& args, const VornInput& input,
                    std::chrono::milliseconds timeout = 10s, const std::string& stdout_path = "",
                    const std::string& cwd = "");

// A vorn process left running, for follow mode.
struct VornProcess {
    pid_t pid = -1;
    int out_fd = -1;   // read end of its standard output
    int err_fd = -1;   // read end of its standard error
    int input_fd = -1; // write end of its standard input when it reads a pipe, else -1
    std::string out;   // standard output collected so far
    std::string err;   // standard error collected so far
};

// Starts vorn. With Pipe input the pipe stays open: the test writes to input_fd (and may
// close it). Bytes given in input.bytes are written at once.
VornProcess start_vorn(const std::vector<std::string>& args, const VornInput& input);

// Collects output until out holds at least byte_count bytes or timeout passes. Returns
// whether the count was reached.
bool wait_for_output(VornProcess& process, std::size_t byte_count,
                     std::chrono::milliseconds timeout);

// Waits until the process sleeps between two looks of follow mode (so that what a test
// appends next is read by a wake-up, not by the initial copy), collecting output meanwhile.
// Returns false when that cannot be seen within timeout.
bool wait_until_sleeping(VornProcess& process, std::chrono::milliseconds timeout);

// Waits until the process waits in the kernel at a place whose name holds where (as
// /proc/PID/wchan tells it, e.g. "poll" or "pipe_read"), collecting output meanwhile.
bool wait_until_waiting_in(VornProcess& process, std::string_view where,
                           std::chrono::milliseconds timeout);

// Collects output for exactly the given time.
void collect_output(VornProcess& process, std::chrono::milliseconds duration);

// Ends the process with SIGTERM, collects the rest of its output and reaps it.
void stop_vorn(VornProcess& process);

// A fresh directory under the system's temporary directory, removed with all it holds.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(std::string_view name) const; // path + "/" + name
};

// Writes bytes to path, replacing it; appends with append set. Fails the test on error.
void write_file(const std::string& path, std::string_view bytes, bool append = false);

// Bytes with CR, LF, NUL and other control or high bytes shown as escapes.
std::string visible(std::string_view bytes);

// The path of the built binary.
const char* vorn_binary();
