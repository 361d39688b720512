// One file argument. For now the argument is taken as one literal path.
#include "front/arguments.h"

#include "engine/extract.h"
#include "platform/platform.h"

namespace {

// Owns an open input stream and closes it on every way out of its scope. The record holds the
// read buffer, so there is one, reused for every file, and at most one file is open.
PlatformStream file_stream;

struct OpenStream {
    PlatformStream& stream;
    ~OpenStream() {
        platform_close(stream);
    }
};

} // namespace

int process_argument(const char* name, const Settings& settings) {
    if (platform_open_read(file_stream, name) != PLATFORM_OK) {
        // A file that cannot be opened is passed over without a word.
        return PLATFORM_OK;
    }
    OpenStream owner{file_stream};
    // The engine reports its own failures; nothing here depends on its result.
    (void)extract_stream(file_stream, settings);
    return PLATFORM_OK;
}
