// One file argument: every file it names is opened for reading, untranslated, run through the
// engine and closed before the next one is opened, so at most one input file is open at a
// time. The argument is expanded by the file matching library, which owns the search; the
// path buffer and the stream are this function's.
#include "front/arguments.h"

#include <cstdint>

#include "engine/extract.h"
#include "fmf/fmf.h"
#include "platform/platform.h"

namespace {

// Entries that are not directories, whatever their read-only, hidden and system attributes.
constexpr std::int32_t ARGUMENT_FLAGS = FMF_FILES | FMF_ANY_ATTRIBUTES;
// Only the directory the argument names is searched.
constexpr std::int32_t ARGUMENT_DESCEND = 0;

// The stream record holds the read buffer, so there is one, reused for every file.
PlatformStream file_stream;

// Closes the open stream on every way out of its scope.
struct OpenStream {
    PlatformStream& stream;
    ~OpenStream() {
        platform_close(stream);
    }
};

} // namespace

int process_argument(const char* name, const Settings& settings) {
    // An argument that matches nothing or cannot be searched yields nothing, silently; the
    // library has reported what deserves a word.
    int rc = fmf_init(name, ARGUMENT_FLAGS, ARGUMENT_DESCEND);
    if (rc != FMF_OK) {
        return rc;
    }

    char path[FMF_PATH_MAX];
    // The attributes are written by the library; nothing here needs them.
    std::uint32_t attributes = 0;
    while ((rc = fmf_next(path, attributes)) == FMF_OK) {
        if (platform_open_read(file_stream, path) != PLATFORM_OK) {
            // A match that cannot be opened is passed over without a word.
            continue;
        }
        OpenStream owner{file_stream};
        // The engine reports its own read failures; nothing here depends on its result. In
        // follow mode it does not come back, and no later match is opened.
        (void)extract_stream(file_stream, settings);
        if (platform_output_error() != PLATFORM_OK) {
            // Nothing more can reach standard output: the program ends after this argument.
            return platform_output_error();
        }
    }
    return rc;
}
