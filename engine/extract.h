// The extract engine's entry for one open stream: the start point the Settings ask for and
// the output from there, forward or backward; the forward modes then go on into follow mode
// when asked. The engine only reads the Settings and never closes the stream it is given.
#pragma once

#include <cstdint>

#include "engine/window.h"
#include "front/records.h"
#include "platform/platform.h"

// The byte value of count in a byte unit (0 for Lines), in 64 bits so that it never wraps.
std::int64_t unit_bytes(Unit unit, std::int32_t count);

// Runs the engine on one stream. Returns 0; or, after a read failure (reported on standard
// error, what was read is written), the stream's error code; or, when standard output has
// failed, the output's error code. In the forward modes with follow set it does not return
// unless standard output fails.
int extract_stream(PlatformStream& stream, const Settings& settings);

// The start point in the window for modes 1 to 3, after the window read the mode needs; in
// mode 0 it passes over the head of the stream and returns none.
Position find_start(PlatformStream& stream, const Settings& settings);

// Writes the output of the mode from start, then follows the stream in modes 0 and 2 when
// follow is set.
void write_output(Position start, PlatformStream& stream, const Settings& settings);
