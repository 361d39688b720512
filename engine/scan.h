// Fast scanning of plain text for the stream copy: the longest run of whole LF-ended lines
// that pass unchanged (no CR, no line longer than a stream piece). Most input is such text,
// and scanning it many bytes at a time instead of line by line is what lets a copy run at
// the speed of the pipe. Anything else is left to the exact, byte-wise cutting of pieces.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlainRun {
    std::size_t length;     // bytes of the run; it ends just after an LF, or is 0
    std::uint64_t lf_count; // lines in the run
};

// The length of the run of plain lines at the head of bytes[0, n), which ends just after an
// LF, or 0. carried is the content of the current piece seen before bytes. Used by the copy,
// which needs no count: it jumps from line to line a piece's length at a time.
std::size_t plain_run(const char* bytes, std::size_t n, std::size_t carried);

// The same for counting: scans bytes[0, n). carried is the content of the current piece seen before
// bytes. Stops before the first CR, before a line whose content would exceed a stream piece, after
// max_lines lines, or at the last LF found. A result of length 0 says nothing about the input.
PlainRun plain_lines(const char* bytes, std::size_t n, std::size_t carried,
                     std::uint64_t max_lines);
