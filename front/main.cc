// The program entry: the program name, the options, then the engine on standard input or on
// each file argument in order. The exit status is 0 whenever the command line was accepted,
// 255 after a usage error, and 1 when standard output could not be written.
#include "engine/extract.h"
#include "fmf/fmf.h"
#include "front/arguments.h"
#include "front/options.h"
#include "platform/platform.h"

namespace {

constexpr int EXIT_USAGE = 255;
constexpr int EXIT_WRITE_FAILED = 1;

// Standard input is read in place, never reopened and never closed.
PlatformStream standard_input;

} // namespace

int main(int argc, char** argv) {
    program_name = "vorn";

    int first_file = parse_options(argc, argv);
    if (first_file == USAGE_ERROR) {
        (void)platform_flush();
        return EXIT_USAGE;
    }

    if (first_file == 0) {
        platform_attach(standard_input, 0);
        // The engine reports read failures itself; they do not change the exit status.
        (void)extract_stream(standard_input, settings);
    } else {
        for (int index = first_file; index < argc; ++index) {
            if (platform_output_error() != PLATFORM_OK) {
                break;
            }
            // Files that name nothing or cannot be read do not change the exit status.
            (void)process_argument(argv[index], settings);
        }
    }

    int rc = platform_flush();
    if (rc != PLATFORM_OK) {
        report_error(rc, "print_line", "write");
        return EXIT_WRITE_FAILED;
    }
    return 0;
}
