// The start point and the four output modes. Mode 0 copies the stream itself, cut into the
// pieces of engine/pieces.h; modes 1 to 3 work on the window. A read failure ends the reading
// of the stream: what was read is used and one diagnostic line says what failed.
#include "engine/extract.h"

#include "engine/follow.h"
#include "engine/pieces.h"
#include "fmf/fmf.h"

namespace {

// Per stream: the pieces of mode 0 carry from the skip to the copy and on into follow mode;
// a read failure is reported only once.
PieceState stream_pieces;
bool read_failure_reported = false;

void report_read_failure(const PlatformStream& stream, const char* operation) {
    if (stream.failed && !read_failure_reported) {
        report_error(stream.error_code, operation, "read");
        read_failure_reported = true;
    }
}

bool output_failed() {
    return platform_output_error() != PLATFORM_OK;
}

std::size_t window_end() {
    return window.end.value_or(0);
}

// Mode 0, Lines: pass over count pieces of the stream.
void skip_lines(PlatformStream& stream, std::int64_t count) {
    while (count > 0) {
        std::span<const char> bytes = platform_fill(stream, FillWait::Block);
        if (bytes.empty()) {
            return;
        }
        platform_consume(stream, skip_pieces(stream_pieces, bytes, count));
    }
}

// Mode 0, byte units: position the stream, or, where it cannot be positioned (a pipe), read
// and drop the bytes, so that both reach the same start point.
void skip_bytes(PlatformStream& stream, std::int64_t byte_count) {
    if (byte_count == 0 || platform_seek(stream, byte_count) == PLATFORM_OK) {
        return;
    }
    while (byte_count > 0) {
        std::span<const char> bytes = platform_fill(stream, FillWait::Block);
        if (bytes.empty()) {
            return;
        }
        std::size_t take = bytes.size();
        if (static_cast<std::int64_t>(take) > byte_count) {
            take = static_cast<std::size_t>(byte_count);
        }
        platform_consume(stream, take);
        byte_count -= static_cast<std::int64_t>(take);
    }
}

// Mode 1: count pieces forward from the start of the window, or a byte offset into it.
std::size_t start_from_beginning(const Settings& settings) {
    const std::size_t end = window_end();
    if (settings.unit != Unit::Lines) {
        std::int64_t byte_count = unit_bytes(settings.unit, settings.count);
        return byte_count > static_cast<std::int64_t>(end) ? end
                                                           : static_cast<std::size_t>(byte_count);
    }
    std::size_t start = 0;
    for (std::int32_t step = 0; step < settings.count; ++step) {
        Position next = next_line(start, end);
        if (!next) {
            return end;
        }
        start = *next;
    }
    return start;
}

// Modes 2 and 3: count pieces back from the end of the window, or a byte offset before it.
std::size_t start_from_end(const Settings& settings) {
    const std::size_t end = window_end();
    if (settings.unit != Unit::Lines) {
        std::int64_t byte_count = unit_bytes(settings.unit, settings.count);
        return byte_count > static_cast<std::int64_t>(end)
                   ? 0
                   : end - static_cast<std::size_t>(byte_count);
    }
    std::size_t start = end;
    for (std::int32_t step = 0; step < settings.count; ++step) {
        Position previous = previous_line(start);
        if (!previous) {
            return 0;
        }
        start = *previous;
    }
    return start;
}

// Mode 0: copy the rest of the stream. With follow set the copy ends where the data that has
// arrived ends, and the piece still open is continued by follow mode.
void copy_stream(PlatformStream& stream, const Settings& settings) {
    FillWait wait = settings.follow ? FillWait::NoWait : FillWait::Block;
    while (!output_failed()) {
        std::span<const char> bytes = platform_fill(stream, wait);
        if (bytes.empty()) {
            break;
        }
        copy_pieces(stream_pieces, bytes);
        platform_consume(stream, bytes.size());
    }
    report_read_failure(stream, "write_output");
    if (!settings.follow) {
        close_piece(stream_pieces);
    }
}

// Mode 2: forward from start to the end of the window. With follow set, a last piece
// without terminator is written without its newline, and follow mode continues it; a last
// terminator that may still get its partner is handed over too.
void walk_forward(std::size_t start, bool follow) {
    const std::size_t end = window_end();
    std::size_t open_length = 0;
    for (Position p = start < end ? Position(start) : std::nullopt; p && !output_failed();) {
        Position next = next_line(*p, end);
        if (!next && follow && !is_terminator(window.data[end - 1]) && end - *p <= PIECE_MAX) {
            open_length = end - *p;
            platform_write(window.data + *p, open_length);
        } else {
            print_line(*p, end);
        }
        p = next;
    }
    if (follow) {
        stream_pieces = PieceState{open_length, open_terminator(), open_length > 0};
    }
}

// Modes 1 and 3: backward from start to the first piece of the window.
void walk_backward(std::size_t start) {
    Position p = start;
    if (start == window_end()) {
        p = previous_line(start);
    }
    while (p && !output_failed()) {
        print_line(*p, window_end());
        p = previous_line(*p);
    }
}

} // namespace

std::int64_t unit_bytes(Unit unit, std::int32_t count) {
    switch (unit) {
    case Unit::Blocks512:
        return std::int64_t{count} * 512;
    case Unit::Blocks1024:
        return std::int64_t{count} * 1024;
    case Unit::Chars:
        return count;
    case Unit::Lines:
        break;
    }
    return 0;
}

Position find_start(PlatformStream& stream, const Settings& settings) {
    switch (settings.mode) {
    case MODE_FROM_START_FORWARD:
        if (settings.unit == Unit::Lines) {
            skip_lines(stream, settings.count);
        } else {
            skip_bytes(stream, unit_bytes(settings.unit, settings.count));
        }
        report_read_failure(stream, "find_start");
        return std::nullopt;
    case MODE_FROM_START_REVERSE:
        (void)read_first(stream);
        report_read_failure(stream, "read_first");
        return start_from_beginning(settings);
    case MODE_FROM_END_FORWARD:
    case MODE_FROM_END_REVERSE:
        (void)read_last(stream);
        report_read_failure(stream, "read_last");
        return start_from_end(settings);
    }
    return std::nullopt;
}

void write_output(Position start, PlatformStream& stream, const Settings& settings) {
    switch (settings.mode) {
    case MODE_FROM_START_FORWARD:
        copy_stream(stream, settings);
        break;
    case MODE_FROM_END_FORWARD:
        walk_forward(start.value_or(0), settings.follow != 0);
        break;
    case MODE_FROM_START_REVERSE:
    case MODE_FROM_END_REVERSE:
        walk_backward(start.value_or(0));
        return;
    }
    if (settings.follow && !output_failed()) {
        // Returns only when standard output fails; main then ends the program.
        (void)follow_stream(stream, stream_pieces);
    }
}

int extract_stream(PlatformStream& stream, const Settings& settings) {
    stream_pieces = PieceState{};
    read_failure_reported = false;
    write_output(find_start(stream, settings), stream, settings);
    if (output_failed()) {
        return platform_output_error();
    }
    return stream.failed ? stream.error_code : PLATFORM_OK;
}
