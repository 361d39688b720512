// Follow mode. The first wait comes before the first read; each wake-up drains what has
// arrived and only then sleeps again. Reads do not wait for data on a pipe or terminal, so
// the program sleeps between looks and uses no processor time there.
#include "engine/follow.h"

#include "fmf/fmf.h"

int follow_stream(PlatformStream& stream, PieceState& pieces) {
    // A stream that failed before follow mode began was reported by the forward output.
    bool read_failure_reported = stream.failed;

    // What the forward output wrote must reach its reader now, not after the first append.
    (void)platform_flush();
    for (;;) {
        if (platform_output_error() != PLATFORM_OK) {
            return platform_output_error();
        }
        (void)sleep_seconds(POLL_SECONDS);

        bool wrote = false;
        for (;;) {
            std::span<const char> bytes = platform_fill(stream, FillWait::NoWait);
            if (bytes.empty()) {
                break;
            }
            copy_pieces(pieces, bytes);
            platform_consume(stream, bytes.size());
            wrote = true;
            if (platform_output_error() != PLATFORM_OK) {
                return platform_output_error();
            }
        }

        // A failed stream fails every later read at once: say so once, then keep waiting as
        // for a stream to which nothing is appended.
        if (stream.failed && !read_failure_reported) {
            report_error(stream.error_code, "follow_stream", "read");
            read_failure_reported = true;
        }

        // Without this a followed line could wait in the buffer until many more arrive.
        if (wrote) {
            (void)platform_flush();
        }
    }
}
