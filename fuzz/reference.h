// A plain model of the documented rules for the fuzz targets to check the program against:
// how bytes are cut into line pieces in the window and in a stream, which window each read
// leaves, and so what each mode writes. It shares no code with engine/ and takes the slow,
// obvious way everywhere: a fast path in the engine that disagrees with it is a fault.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/records.h"

// The start of the window piece after the one that begins at position, or none when that
// piece is the last before the end of window (the forward step, from any position).
std::optional<std::size_t> reference_next(std::string_view window, std::size_t position);

// The piece starts of the forward walk from 0, in order; empty for an empty window.
std::vector<std::size_t> reference_starts(std::string_view window);

// The greatest of starts below position, or none when position is 0: what the backward step
// must give, as the exact inverse of the forward step.
std::optional<std::size_t> reference_previous(const std::vector<std::size_t>& starts,
                                              std::size_t position);

// What printing the window piece at position writes: its content, then a newline.
std::string reference_print(std::string_view window, std::size_t position);

// Whether the window's last byte is a terminator that no partner has completed.
bool reference_open_terminator(std::string_view window);

// The window that reading a whole stream from the end leaves: all of a short stream, else
// its last bytes as the sliding read keeps them.
std::string_view reference_last_window(std::string_view stream);

// Everything the engine writes for one whole stream with these settings (follow off).
std::string reference_output(std::string_view stream, const Settings& settings);
