// The records that the command line fills in and the engine reads: Settings, Unit and Mode.
// parse_options (front/options.cc) is the only writer of the one process-wide Settings; it
// writes them once, before any input is read. Everything else reads them through a
// const Settings&. This header declares no functions, so lower layers may include it.
#pragma once

#include <cstdint>

// The counting unit of Settings::count. The numbers are fixed; they are not in the order in
// which the usage text lists the suffix letters.
enum class Unit : std::int32_t {
    Lines = 1,      // "l", the default: one line piece
    Blocks512 = 2,  // "b": 512 bytes
    Blocks1024 = 3, // "k": 1024 bytes
    Chars = 4,      // "c": one byte
};

// Bit 1 (value 2): the start point counts from the end. Bit 0 (value 1): reverse output.
enum Mode : std::uint8_t {
    MODE_FROM_START_FORWARD = 0,
    MODE_FROM_START_REVERSE = 1,
    MODE_FROM_END_FORWARD = 2,
    MODE_FROM_END_REVERSE = 3,
};

inline constexpr std::uint8_t MODE_FROM_END_BIT = 2;
inline constexpr std::uint8_t MODE_REVERSE_BIT = 1;

struct Settings {
    std::int32_t count = -1;   // units to skip or keep; 0 or more once parsed; -1 while unset
    Unit unit = Unit::Lines;   // what count counts; changed only by a suffix letter
    std::int32_t from_end = 1; // 1 for a "-" Number, 0 for "+"; only used to derive mode
    std::int32_t reverse = 0;  // 1 after -r; never 1 together with follow
    std::int32_t follow = 0;   // 1 after -f: forward modes go on watching the input
    Mode mode = MODE_FROM_END_FORWARD; // 2 * from_end + reverse, derived after the scan
};
