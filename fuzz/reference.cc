// The reference model, step by step as documented. Window pieces hold at most 1024 content
// bytes and stream pieces 1023; terminators are CR, LF, CR LF and LF CR, paired from the left.
#include "fuzz/reference.h"

#include <algorithm>
#include <cstdint>

namespace {

// Computes the exact text that one whole stream and its settings must produce, with no state kept
// between calls. Mode 0 goes straight to copy_stream, which cuts the stream as it goes. The other
// modes pick a window, collect its piece starts by stepping forward from 0, turn the count into a
// start position, and print piece by piece from there. Backward steps look the position up in that
// list of starts, so the list must come from the same window.
constexpr std::size_t WINDOW_PIECE = 1024;
constexpr std::size_t STREAM_PIECE = 1023;
constexpr std::size_t WINDOW_BYTES = 50000;
constexpr std::size_t SLIDE_KEEP = 40000;
constexpr std::size_t SLIDE_STEP = 10000;

bool terminator(char byte) {
    return byte == '\r' || byte == '\n';
}

bool partner(char first, char second) {
    return (first == '\r' && second == '\n') || (first == '\n' && second == '\r');
}

// The first terminator at or after from, or the end of bytes; with a limit, the search
// gives up at from + limit, which is enough to tell that a piece is full.
std::size_t find_terminator(std::string_view bytes, std::size_t from,
                            std::size_t limit = std::string_view::npos) {
    // Comparing limit with the bytes left, rather than adding first, keeps from + limit from
    // wrapping when limit is npos. Needs from to be at most bytes.size().
    std::size_t stop = limit < bytes.size() - from ? from + limit : bytes.size();
    while (from < stop && !terminator(bytes[from])) {
        ++from;
    }
    return from;
}

std::int64_t byte_value(Unit unit, std::int32_t count) {
    switch (unit) {
    case Unit::Blocks512:
        // Widened before multiplying, since a count of 2147483647 times 512 does not fit in 32
        // bits.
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

// Mode 0: the stream cut into pieces from its first byte; the first skip pieces are passed
// over and the rest written, each with a newline.
std::string copy_stream(std::string_view stream, std::int64_t skip) {
    std::string out;
    std::size_t position = 0;
    std::size_t t = find_terminator(stream, 0); // kept while a long line is cut into pieces
    while (position < stream.size()) {
        // A new search is due only once the last terminator has been passed, so a long line is
        // scanned once and not again for each of its pieces.
        if (t < position) {
            t = find_terminator(stream, position);
        }
        std::size_t content_end;
        std::size_t next;
        // Exactly 1023 content bytes still take their terminator along; with 1024 the line gives a
        // piece of 1023 and one of 1.
        if (t - position > STREAM_PIECE) {
            content_end = position + STREAM_PIECE;
            next = content_end;
        } else {
            content_end = t;
            next = t;
            if (t < stream.size()) {
                next = t + 1;
                if (next < stream.size() && partner(stream[t], stream[next])) {
                    ++next;
                }
            }
        }
        if (skip > 0) {
            --skip;
        } else {
            out.append(stream.substr(position, content_end - position));
            out += '\n';
        }
        position = next;
    }
    return out;
}

} // namespace

std::optional<std::size_t> reference_next(std::string_view window, std::size_t position) {
    // One byte beyond the piece limit is searched, so that 1024 content bytes followed by a
    // terminator stay one piece while 1025 are cut.
    std::size_t t = find_terminator(window, position, WINDOW_PIECE + 1);
    if (t - position > WINDOW_PIECE) {
        return position + WINDOW_PIECE;
    }
    if (t == window.size()) {
        return std::nullopt;
    }
    std::size_t u = t + 1;
    if (u < window.size() && partner(window[t], window[u])) {
        ++u;
    }
    // A terminator that ends the window opens no empty piece after it: "a\n" has the single start
    // 0.
    if (u == window.size()) {
        return std::nullopt;
    }
    return u;
}

std::vector<std::size_t> reference_starts(std::string_view window) {
    std::vector<std::size_t> starts;
    if (window.empty()) {
        return starts;
    }
    for (std::optional<std::size_t> p = 0; p; p = reference_next(window, *p)) {
        starts.push_back(*p);
    }
    return starts;
}

std::optional<std::size_t> reference_previous(const std::vector<std::size_t>& starts,
                                              std::size_t position) {
    if (position == 0) {
        return std::nullopt;
    }
    // The first start not below position; the one before it is the answer. With starts 0, 3, 6,
    // position 6 gives 3 and position 7 gives 6. This relies on starts being in increasing order.
    auto above = std::lower_bound(starts.begin(), starts.end(), position);
    if (above == starts.begin()) {
        return std::nullopt;
    }
    return *(above - 1);
}

std::string reference_print(std::string_view window, std::size_t position) {
    std::size_t stop = std::min(window.size(), position + WINDOW_PIECE);
    std::size_t q = position;
    while (q < stop && !terminator(window[q])) {
        ++q;
    }
    std::string line(window.substr(position, q - position));
    line += '\n';
    return line;
}

bool reference_open_terminator(std::string_view window) {
    std::size_t i = 0;
    while (i < window.size()) {
        // Pairs are consumed whole, so CR LF at the end is closed, while LF CR LF leaves its last
        // LF open.
        if (terminator(window[i]) && i + 1 < window.size() && partner(window[i], window[i + 1])) {
            i += 2;
            continue;
        }
        if (i + 1 == window.size()) {
            return terminator(window[i]);
        }
        ++i;
    }
    return false;
}

std::string_view reference_last_window(std::string_view stream) {
    if (stream.size() < WINDOW_BYTES) {
        return stream;
    }
    // What is dropped is a multiple of SLIDE_STEP: 50000 bytes keep 40000, and 123456 keep 43456,
    // dropping 80000.
    std::size_t kept = SLIDE_KEEP + stream.size() % SLIDE_STEP;
    return stream.substr(stream.size() - kept);
}

std::string reference_output(std::string_view stream, const Settings& settings) {
    const std::int64_t bytes = byte_value(settings.unit, settings.count);
    if (settings.mode == MODE_FROM_START_FORWARD) {
        if (settings.unit == Unit::Lines) {
            return copy_stream(stream, settings.count);
        }
        if (bytes >= static_cast<std::int64_t>(stream.size())) {
            return "";
        }
        return copy_stream(stream.substr(static_cast<std::size_t>(bytes)), 0);
    }

    const bool from_start = settings.mode == MODE_FROM_START_REVERSE;
    std::string_view window = from_start ? stream.substr(0, std::min(stream.size(), WINDOW_BYTES))
                                         : reference_last_window(stream);
    const std::vector<std::size_t> starts = reference_starts(window);
    const std::size_t end = window.size();
    const auto count = static_cast<std::size_t>(settings.count);

    std::size_t start;
    if (from_start) {
        if (settings.unit == Unit::Lines) {
            // A count past the last piece starts at end, from where the reverse walk below covers
            // the whole window.
            start = count < starts.size() ? starts[count] : end;
        } else {
            start = bytes > static_cast<std::int64_t>(end) ? end : static_cast<std::size_t>(bytes);
        }
    } else if (settings.unit == Unit::Lines) {
        if (count == 0) {
            start = end;
        } else {
            start = count <= starts.size() ? starts[starts.size() - count] : 0;
        }
    } else {
        // The comparison comes first because the unsigned subtraction would wrap when more bytes
        // are asked for than the window holds.
        start = bytes > static_cast<std::int64_t>(end) ? 0 : end - static_cast<std::size_t>(bytes);
    }

    std::string out;
    if (settings.mode == MODE_FROM_END_FORWARD) {
        // Without the start < end test, a count of 0 or an empty window would print a lone
        // newline.
        for (std::optional<std::size_t> p = start < end ? std::optional(start) : std::nullopt; p;
             p = reference_next(window, *p)) {
            out += reference_print(window, *p);
        }
        return out;
    }
    std::optional<std::size_t> p = start;
    // No piece begins at end, so the walk starts from the last one; an empty window gives none.
    // Any other start is printed as it is, even inside a line: in "ab\ncd\nef", start 4 writes
    // "d", then "cd", then "ab".
    if (start == end) {
        p = reference_previous(starts, start);
    }
    for (; p; p = reference_previous(starts, *p)) {
        out += reference_print(window, *p);
    }
    return out;
}
