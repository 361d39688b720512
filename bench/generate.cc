// Writes the benchmark's inputs: files of text lines with seeded pseudo-random content, and a
// directory of many small such files. The same arguments always give the same bytes, so two
// runs on two machines measure the same data. Built and run by bench/run only; it is no part
// of vorn and of its tests.
//
//   generate lines PATH BYTE_COUNT MIN_LENGTH MAX_LENGTH lf|crlf SEED
//   generate files DIRECTORY FILE_COUNT BYTE_COUNT SEED
//
// Line lengths count the text without its terminator and are drawn evenly from
// MIN_LENGTH..MAX_LENGTH. Every file is exactly BYTE_COUNT bytes long and ends with a
// terminator; its last line is shortened to fit.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int EXIT_BAD_ARGUMENTS = 2;
constexpr int EXIT_WRITE_FAILED = 1;
constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 20;

// Printable text only, with spaces, so that no byte of the content is ever taken for a line
// terminator and the lines look like those of a log.
constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "0123456789     .,:;=-_/[]()";

// splitmix64: tiny, fast and the same on every platform, unlike std::rand.
std::uint64_t next_random(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct LineShape {
    std::uint64_t min_length; // shortest text of a line, terminator excluded
    std::uint64_t max_length; // longest text of a line, terminator excluded
    bool crlf;                // terminator is CR LF rather than LF
};

char output_buffer[OUTPUT_BUFFER_SIZE];

// Writes byte_count bytes of lines to out. Returns 0, or errno of the failed write.
int write_lines(std::FILE* out, std::uint64_t byte_count, const LineShape& shape,
                std::uint64_t& state) {
    const std::uint64_t terminator_length = shape.crlf ? 2 : 1;
    const std::uint64_t span = shape.max_length - shape.min_length + 1;
    std::size_t used = 0;
    std::uint64_t remaining = byte_count;
    while (remaining > 0) {
        std::uint64_t length = shape.min_length + next_random(state) % span;
        // Fold a leftover too small for one more terminator into this line, and shorten the
        // last line to end exactly at byte_count.
        if (remaining < length + 2 * terminator_length) {
            length = remaining - terminator_length;
        }
        std::uint64_t random_bits = 0;
        for (std::uint64_t i = 0; i < length; ++i) {
            if (i % 8 == 0) {
                random_bits = next_random(state);
            }
            output_buffer[used++] = ALPHABET[(random_bits & 0xff) % ALPHABET.size()];
            random_bits >>= 8;
            if (used == OUTPUT_BUFFER_SIZE) {
                if (std::fwrite(output_buffer, 1, used, out) != used) {
                    return errno;
                }
                used = 0;
            }
        }
        if (used + terminator_length > OUTPUT_BUFFER_SIZE) {
            if (std::fwrite(output_buffer, 1, used, out) != used) {
                return errno;
            }
            used = 0;
        }
        if (shape.crlf) {
            output_buffer[used++] = '\r';
        }
        output_buffer[used++] = '\n';
        remaining -= length + terminator_length;
    }
    if (std::fwrite(output_buffer, 1, used, out) != used) {
        return errno;
    }
    return 0;
}

// Creates path and fills it. Returns 0, or errno of the failure.
int write_file(const char* path, std::uint64_t byte_count, const LineShape& shape,
               std::uint64_t& state) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return errno;
    }
    int rc = write_lines(out, byte_count, shape, state);
    if (std::fclose(out) != 0 && rc == 0) {
        rc = errno;
    }
    return rc;
}

bool parse_number(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

int usage() {
    std::fputs("usage: generate lines PATH BYTE_COUNT MIN_LENGTH MAX_LENGTH lf|crlf SEED\n"
               "       generate files DIRECTORY FILE_COUNT BYTE_COUNT SEED\n",
               stderr);
    return EXIT_BAD_ARGUMENTS;
}

int report(int rc, const char* path) {
    std::fprintf(stderr, "generate: %s: %s\n", path, std::strerror(rc));
    return EXIT_WRITE_FAILED;
}

int generate_lines(char** argv) {
    std::uint64_t byte_count = 0;
    std::uint64_t seed = 0;
    LineShape shape{};
    const std::string_view terminator = argv[6];
    if (!parse_number(argv[3], byte_count) || !parse_number(argv[4], shape.min_length) ||
        !parse_number(argv[5], shape.max_length) || !parse_number(argv[7], seed) ||
        shape.min_length > shape.max_length || (terminator != "lf" && terminator != "crlf")) {
        return usage();
    }
    shape.crlf = terminator == "crlf";
    if (byte_count < (shape.crlf ? 2U : 1U)) {
        return usage();
    }
    std::uint64_t state = seed;
    int rc = write_file(argv[2], byte_count, shape, state);
    return rc == 0 ? 0 : report(rc, argv[2]);
}

// The files are named f00000, f00001, ... so that a listing sorts them in creation order.
int generate_files(char** argv) {
    std::uint64_t file_count = 0;
    std::uint64_t byte_count = 0;
    std::uint64_t seed = 0;
    if (!parse_number(argv[3], file_count) || !parse_number(argv[4], byte_count) ||
        !parse_number(argv[5], seed) || byte_count < 1 || file_count > 99999) {
        return usage();
    }
    const LineShape shape{20, 60, false};
    std::uint64_t state = seed;
    char path[4096];
    for (std::uint64_t index = 0; index < file_count; ++index) {
        int length = std::snprintf(path, sizeof path, "%s/f%05llu", argv[2],
                                   static_cast<unsigned long long>(index));
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
            return report(ENAMETOOLONG, argv[2]);
        }
        int rc = write_file(path, byte_count, shape, state);
        if (rc != 0) {
            return report(rc, path);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::string_view(argv[1]) == "lines") {
        return generate_lines(argv);
    }
    if (argc == 6 && std::string_view(argv[1]) == "files") {
        return generate_files(argv);
    }
    return usage();
}
