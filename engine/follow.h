// Follow mode: after the forward output, keep watching the stream and write what is appended
// to it, looking once a second. Keeps no state of its own beyond the PieceState handed over
// by the forward output, so that a line is never broken across two looks.
#pragma once

#include "engine/pieces.h"
#include "platform/platform.h"

inline constexpr int POLL_SECONDS = 1;

// The endless poll loop. Returns only when standard output has failed, with its error code.
int follow_stream(PlatformStream& stream, PieceState& pieces);
