// A regular file is read differently from a pipe: from-end modes position it near its end
// instead of reading it through, and the forward copy reads it in other block sizes. None of
// that may change a byte of the output, so every case here runs the same bytes both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "tests/run_vorn.h"

namespace {

// Lines of many lengths with every kind of line end, some longer than a piece.
std::string mixed_lines(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const char* const ends[] = {"\n", "\n", "\n", "\r\n", "\r", "\n\r"};
    std::string text;
    while (text.size() < size) {
        std::size_t length = random() % 12 == 0 ? 900 + random() % 2300 : random() % 120;
        for (std::size_t i = 0; i < length; ++i) {
            text += static_cast<char>('a' + random() % 26);
        }
        text += ends[random() % std::size(ends)];
    }
    text.resize(size);
    return text;
}

void expect_same_as_pipe(const std::vector<std::string>& args, const std::string& path,
                         const std::string& bytes) {
    SCOPED_TRACE(testing::PrintToString(args));
    VornResult from_file = run_vorn(args, file_input(path));
    VornResult from_pipe = run_vorn(args, pipe_input(bytes));
    EXPECT_EQ(from_file.status, 0);
    EXPECT_EQ(from_pipe.status, 0);
    EXPECT_EQ(from_file.err, "");
    EXPECT_EQ(from_file.out.size(), from_pipe.out.size());
    EXPECT_TRUE(from_file.out == from_pipe.out);
}

const std::vector<std::vector<std::string>> FROM_END_ARGS = {
    {"-10"},  {"-100000"},   {"-r"}, {"-5", "-r"},    {"-3c"},     {"-45000c"},    {"-7b"},
    {"-30k"}, {"-2k", "-r"}, {"-0"}, {"-2147483647"}, {"-60000c"}, {"-99b", "-r"},
};

TEST(Equivalence, FromEndModesOnAFileAndAPipe) {
    const std::size_t sizes[] = {49999, 50000, 50001, 60000, 123456, 3 * 1024 * 1024 + 123};
    TempDir dir;
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string bytes = mixed_lines(size, static_cast<unsigned>(size));
        write_file(dir.file("input"), bytes);
        for (const auto& args : FROM_END_ARGS) {
            expect_same_as_pipe(args, dir.file("input"), bytes);
        }

        // The file grows between two runs: the second sees the new end, as a pipe would.
        std::string more = mixed_lines(12345, 7);
        write_file(dir.file("input"), more, true);
        bytes += more;
        for (const auto& args : FROM_END_ARGS) {
            expect_same_as_pipe(args, dir.file("input"), bytes);
        }
    }
}

TEST(Equivalence, ForwardCopyOnAFileAndAPipe) {
    TempDir dir;
    struct Input {
        const char* name;
        std::string bytes;
    } const inputs[] = {
        {"lf",
         [] {
             std::string text;
             for (int i = 0; text.size() < 3'000'000; ++i) {
                 text += "line " + std::to_string(i) + "\n";
             }
             return text;
         }()},
        {"one long line", std::string(3'000'000, 'x')},
        {"mixed", mixed_lines(3 * 1024 * 1024 + 5, 11)},
        {"cr lf",
         [] {
             std::string text;
             while (text.size() < 2'000'000) {
                 text += "a line of text\r\n";
             }
             return text;
         }()},
        {"cr only",
         [] {
             std::string text;
             while (text.size() < 2'000'000) {
                 text += "line\r";
             }
             return text;
         }()},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        write_file(dir.file("input"), input.bytes);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"+0"}, {"+3"}, {"+70000c"}, {"+0", "-r"}, {"+9", "-r"}}) {
            expect_same_as_pipe(args, dir.file("input"), input.bytes);
        }
    }
}

// A /proc file reports a size of 0 although it has content: it must be read, not skipped.
TEST(Equivalence, ProcFileWithReportedSizeZero) {
    for (const char* path : {"/proc/version", "/proc/filesystems"}) {
        SCOPED_TRACE(path);
        std::ifstream file(path);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-2"}, {"-r"}, {"+0"}, {"-5c"}}) {
            expect_same_as_pipe(args, path, bytes);
        }
    }
}

} // namespace
