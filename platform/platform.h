// Our thin layer over the operating system: input streams over file descriptors with the
// end-of-file and error indicators the engine relies on, a buffered standard output of our
// own, standard error, the sleep of follow mode, and the mapping of system errors onto the
// return codes that diagnostics print. Only platform/ includes operating-system headers.
// A PlatformStream is owned by whoever opened it (process_argument, or main for standard
// input, which is never closed); the output buffer is process-wide and lives for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Return codes shared by the platform and everything above it. 0 is success; the others are
// the codes of the diagnostic table, which report_error turns into text.
inline constexpr int PLATFORM_OK = 0;
inline constexpr int PLATFORM_FILE_NOT_FOUND = 2;
inline constexpr int PLATFORM_PATH_NOT_FOUND = 3;
inline constexpr int PLATFORM_ACCESS_DENIED = 5;
inline constexpr int PLATFORM_BAD_HANDLE = 6;
inline constexpr int PLATFORM_NOT_ENOUGH_MEMORY = 8;
inline constexpr int PLATFORM_INVALID_DRIVE = 15;
inline constexpr int PLATFORM_NO_MORE_FILES = 18;
inline constexpr int PLATFORM_SHARING_VIOLATION = 32;
inline constexpr int PLATFORM_INVALID_PARAMETER = 87;
inline constexpr int PLATFORM_CANNOT_ACCESS_DISK = 108;
inline constexpr int PLATFORM_OUT_OF_HANDLES = 113;
inline constexpr int PLATFORM_NAME_TOO_LONG = 206;
// No entry of the table fits: report_error prints "Unexpected error" for it.
inline constexpr int PLATFORM_UNEXPECTED = 1;

// Size of a stream's read buffer. Large, so that copying and scanning cost few system calls.
inline constexpr std::size_t PLATFORM_READ_BUFFER_SIZE = 128 * 1024;

// One open input stream. Reading never allocates: the buffer is part of the record.
struct PlatformStream {
    int fd = -1;                            // the descriptor read from; -1 when closed
    bool end_of_file = false;               // the last read found no data; only a seek clears it
    bool failed = false;                    // a read failed; every later read fails at once
    int error_code = PLATFORM_OK;           // the code of that failure, for the diagnostic
    std::size_t buffer_begin = 0;           // first buffered byte not yet consumed
    std::size_t buffer_end = 0;             // one past the last buffered byte
    char buffer[PLATFORM_READ_BUFFER_SIZE]; // bytes read ahead by platform_fill
};

// Whether a fill may wait for data that has not arrived yet.
enum class FillWait { Block, NoWait };

// Attaches the stream record to an already open descriptor (standard input is 0).
void platform_attach(PlatformStream& stream, int fd);

// Opens path read-only, untranslated. Returns 0, or the code of the failure (the record is
// then left closed).
[[nodiscard]] int platform_open_read(PlatformStream& stream, const char* path);

// Closes a stream opened by platform_open_read. Closing a read-only file cannot lose data, so
// its result is not reported.
void platform_close(PlatformStream& stream);

// Block read: reads until n bytes are in dest, the data ends or a read fails. Returns the
// count read; fewer than n only at the end of the data (end_of_file set) or after a failure
// (failed set). A read that ends exactly at the last byte returns n and leaves end_of_file
// clear. Each call asks the system again, even after end_of_file was set.
std::size_t platform_read_block(PlatformStream& stream, char* dest, std::size_t n);

// One read of at most n bytes into dest: buffered bytes first, else one system read. Returns
// 0 at the end of the data (end_of_file set) or on failure (failed set).
std::size_t platform_read_some(PlatformStream& stream, char* dest, std::size_t n);

// Makes buffered bytes available and returns them, without consuming them. Reads from the
// system only when nothing is buffered. An empty result means the end of the data
// (end_of_file set), a failure (failed set), or with NoWait that no data has arrived yet on a
// pipe or terminal (neither set).
std::span<const char> platform_fill(PlatformStream& stream, FillWait wait);

// Marks the first n bytes of the last platform_fill as used.
void platform_consume(PlatformStream& stream, std::size_t n);

// Positions the stream at offset bytes from the start of its file. Returns 0 and clears
// end_of_file, or the code of the failure (a pipe or terminal cannot be positioned; nothing
// changes then). An offset beyond the end succeeds: the next read finds no data.
[[nodiscard]] int platform_seek(PlatformStream& stream, std::int64_t offset);

// For a stream over a regular file: writes the current read position to position and the
// file's size as reported now to size, and returns true. Returns false for anything else
// (pipes, terminals, devices), whose size means nothing.
[[nodiscard]] bool platform_position_and_size(const PlatformStream& stream, std::int64_t& position,
                                              std::int64_t& size);

// Writes n bytes to standard output through the process-wide buffer: line-buffered on a
// terminal, in large blocks otherwise; a long run goes straight to the system. After the
// first failure nothing more is written; platform_output_error tells it.
void platform_write(const char* bytes, std::size_t n);

// Writes out whatever standard output holds. Returns 0, or the code of the write failure.
int platform_flush();

// The code of the first failed write to standard output, or 0 while none has failed.
[[nodiscard]] int platform_output_error();

// Writes n bytes to standard error at once, unbuffered. Failures are ignored: there is
// nowhere left to report them.
void platform_write_error(const char* bytes, std::size_t n);

// Blocks the program for the given number of seconds, using no processor time. Returns 0,
// which nobody looks at.
int sleep_seconds(int seconds);

// The diagnostic code that comes closest to a system error number.
[[nodiscard]] int platform_code_for_errno(int error_number);
