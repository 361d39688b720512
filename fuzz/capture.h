// The fuzz targets' system calls, linked in place of platform/syscalls_posix.cc: what the
// program writes to standard output and standard error is kept in memory for the target to
// check, and reads can be cut into short pieces, as a pipe whose writer is slow delivers them.
#pragma once

#include <cstdint>
#include <string>

// Everything written to standard output and to standard error since the last reset.
const std::string& captured_output();
const std::string& captured_error();
void reset_capture();

// From now on each read returns at most a few bytes to a few kilobytes, in a sequence that
// seed decides; seed 0 lets every read take what it asks for.
void set_short_reads(std::uint32_t seed);
