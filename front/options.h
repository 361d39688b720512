// The command line: the option scan that fills the process-wide Settings, and the usage text
// written after a usage error. parse_options runs once per process and is the only writer of
// settings; everything else reads them.
#pragma once

#include "front/records.h"

extern Settings settings;

// The result of parse_options after a usage error.
inline constexpr int USAGE_ERROR = -1;

// Scans the options at the head of argv (entry 0 is never examined) into settings. Returns
// the index of the first file argument, 0 when there is none, or USAGE_ERROR after a usage
// error, by which time the usage text has been written; settings are then half-set.
[[nodiscard]] int parse_options(int argc, const char* const* argv);

// Writes the usage text to standard output.
void show_usage();
