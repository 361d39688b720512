// The window's line steps, its printed pieces, and the window reads. Windows are written out
// byte by byte; positions are offsets.
#include "engine/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/capture.h"
#include "tests/run_vorn.h"

namespace {

// ASSERT_LE returns from this helper alone: a text longer than WINDOW_SIZE fails the test, but the
// caller goes on with the window as it was.
void load_window(std::string_view bytes) {
    ASSERT_LE(bytes.size(), WINDOW_SIZE);
    std::copy(bytes.begin(), bytes.end(), window.data);
    window.end = bytes.size();
    // A read refreshes what the steps remember; a cheap empty read does the same here.
    PlatformStream empty;
    // read_first clears last_run. With the run 0 to 2 of "\r\n\rab" still remembered,
    // previous_line(2) in "\n\nab" would count two run bytes from 0, take the two LFs for a pair
    // and return 0 instead of 1.
    platform_attach(empty, -1);
    empty.failed = true;
    (void)read_first(empty);
    // read_first has set window.end from its own read, so the text and its length must be put in
    // place again.
    std::copy(bytes.begin(), bytes.end(), window.data);
    window.end = bytes.size();
}

// next_line reports only later starts, so 0 is listed here, and only when the window holds a byte.
// A terminator that ends at end opens no further piece.
std::vector<std::size_t> forward_walk() {
    std::vector<std::size_t> starts;
    const std::size_t end = *window.end;
    for (Position p = end > 0 ? Position(0) : std::nullopt; p; p = next_line(*p, end)) {
        starts.push_back(*p);
    }
    return starts;
}

// from itself is not listed. The walk ends because previous_line returns a smaller offset at each
// step and none at 0.
std::vector<std::size_t> backward_walk(std::size_t from) {
    std::vector<std::size_t> starts;
    for (Position p = previous_line(from); p; p = previous_line(*p)) {
        starts.push_back(*p);
    }
    return starts;
}

std::string printed(std::size_t position) {
    return capture_output([&] { print_line(position, *window.end); });
}

using Walk = std::vector<std::size_t>;

struct WalkCase {
    const char* name;
    std::string bytes;
    Walk forward;  // the forward walk from 0
    Walk backward; // the backward walk from end
};

// These strings must stay above the tables: objects of one source file are initialized in order,
// and the tables build their texts from them.
const std::string X3000 = std::string(3000, 'x');
const std::string X1024 = std::string(1024, 'x');
const std::string X1025 = std::string(1025, 'x');

// Texts with a NUL need an explicit length, or the string would end there. In "\n\r\n\r\nab" five
// run bytes lie before 5, an odd number, so a lone LF ends there and the step gives 4; four lie
// before 4, so a pair ends there and the step gives 2.
const WalkCase WALK_CASES[] = {
    {"lf", "ab\ncd", {0, 3}, {3, 0}},
    {"cr lf then lf at end", "ab\r\ncd\n", {0, 4}, {4, 0}},
    {"lf cr is one terminator", "ab\n\rcd", {0, 4}, {4, 0}},
    {"lf lf is two", "ab\n\ncd", {0, 3, 4}, {4, 3, 0}},
    {"cr cr is two", "ab\r\rcd", {0, 3, 4}, {4, 3, 0}},
    {"nul is content", std::string("ab\0\rcd\n", 7), {0, 4}, {4, 0}},
    {"nul lf", std::string("ab\0\ncd\n", 7), {0, 4}, {4, 0}},
    {"window starts with cr lf", "\r\nab", {0, 2}, {2, 0}},
    {"window starts with lf lf", "\n\nab", {0, 1, 2}, {2, 1, 0}},
    {"cr lf cr pairs from the front", "\r\n\rab", {0, 2, 3}, {3, 2, 0}},
    {"lf cr lf cr lf", "\n\r\n\r\nab", {0, 2, 4, 5}, {5, 4, 2, 0}},
    {"long line in pieces", X3000 + "\ny", {0, 1024, 2048, 3001}, {3001, 2048, 1024, 0}},
    {"1024 bytes are one piece", X1024 + "\ny", {0, 1025}, {1025, 0}},
    {"1025 bytes are two pieces", X1025 + "\n", {0, 1024}, {1024, 0}},
    {"empty window", "", {}, {}},
};

TEST(WindowSteps, ForwardAndBackwardWalks) {
    for (const WalkCase& c : WALK_CASES) {
        SCOPED_TRACE(c.name);
        load_window(c.bytes);
        EXPECT_EQ(forward_walk(), c.forward);
        EXPECT_EQ(backward_walk(*window.end), c.backward);
    }
}

struct PrintCase {
    const char* name;
    std::string bytes;
    std::size_t position;
    std::string expected;
};

// The literal is split after \xff because a hex escape takes in every hex digit that follows, and
// b is one. The last row prints 3000 - 2048 = 952 bytes.
const PrintCase PRINT_CASES[] = {
    {"up to the lf", "ab\ncd", 0, "ab\n"},
    {"last piece without terminator", "ab\ncd", 3, "cd\n"},
    {"up to the cr", "ab\r\ncd", 0, "ab\n"},
    {"a piece on a terminator is empty", "ab\n\ncd", 3, "\n"},
    {"nul and high bytes unchanged",
     std::string("a\0\xff"
                 "b\n",
                 5),
     0,
     std::string("a\0\xff"
                 "b\n",
                 5)},
    {"at most 1024 bytes", X3000 + "\n", 0, X1024 + "\n"},
    {"last piece of a long line", X3000 + "\n", 2048, std::string(952, 'x') + "\n"},
};

TEST(WindowSteps, PrintLine) {
    for (const PrintCase& c : PRINT_CASES) {
        SCOPED_TRACE(c.name);
        load_window(c.bytes);
        EXPECT_EQ(visible(printed(c.position)), visible(c.expected));
    }
}

TEST(WindowSteps, BackwardFromInsideAPiece) {
    // A start point inside a line steps back to the start of the piece that holds it.
    load_window("ab\ncdef\ngh");
    EXPECT_EQ(previous_line(5), 3u);
    // From 1500 the line start is 0 and 1500 mod 1024 = 476, which gives 1500 - 476 = 1024. That
    // offset is itself a start, so the next step goes to the piece before it.
    load_window(X3000);
    EXPECT_EQ(previous_line(1500), 1024u);
    EXPECT_EQ(previous_line(1024), 0u);
    EXPECT_EQ(previous_line(0), std::nullopt);
}

// Random windows of content and terminators, with lines near the piece sizes: the backward
// walk from end must visit exactly the forward walk's starts in reverse.
TEST(WindowSteps, BackwardWalkInvertsForwardWalk) {
    // The fixed seed gives the same windows in every run, so a failing round can be repeated.
    std::mt19937 random(12345);
    const char alphabet[] = {'a', '\r', '\n', '\0'};
    const std::size_t run_lengths[] = {1, 2, 3, 1023, 1024, 1025, 2047, 2048, 2049};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // The last append can overshoot the target, but 8998 + 2049 = 11047 bytes still fit the
        // window. A target of 0 tests the empty window.
        std::size_t target = random() % (round < 2000 ? 40 : 9000);
        while (bytes.size() < target) {
            if (random() % 8 == 0) {
                bytes.append(run_lengths[random() % std::size(run_lengths)], 'x');
            } else {
                bytes += alphabet[random() % std::size(alphabet)];
            }
        }
        load_window(bytes);
        Walk forward = forward_walk();
        // Written as i + 1 < size because size() - 1 would wrap around for an empty walk.
        for (std::size_t i = 0; i + 1 < forward.size(); ++i) {
            ASSERT_LT(forward[i], forward[i + 1]);
        }
        Walk backward = backward_walk(*window.end);
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(forward, backward) << visible(bytes);
        for (std::size_t start : forward) {
            std::string piece = printed(start);
            // The extra byte is the newline that print_line adds.
            ASSERT_LE(piece.size(), PIECE_MAX + 1);
        }
    }
}

// What the window holds after read_last of a stream of a given size, through a regular file
// (which is positioned near its end) and through a pipe (which is read to its end).
struct SizeCase {
    std::size_t stream_bytes;
    std::size_t kept_bytes;
};

// 123456 bytes leave 40000 + 3456. The last size is 40 times the ring's 131072 bytes plus 7, so
// from a pipe the window is joined from 42880 bytes at the ring's end and 7 at its start.
const SizeCase SIZE_CASES[] = {
    {0, 0},         {30000, 30000}, {49999, 49999},  {50000, 40000},
    {50001, 40001}, {60000, 40000}, {123456, 43456}, {5 * 1024 * 1024 + 7, 42887},
};

// The i / 251 term shifts the letters every 251 bytes, so the text repeats only after 251 * 26 =
// 6526 bytes, and a window misplaced by one WINDOW_STEP does not match.
std::string numbered_bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

void expect_window_is_last_part(const std::string& bytes, std::size_t kept) {
    // The length is asserted first, since the comparison below reads kept bytes of the window.
    ASSERT_EQ(*window.end, kept);
    EXPECT_TRUE(std::equal(window.data, window.data + kept, bytes.end() - kept));
}

TEST(ReadLast, WindowSizesFromAFile) {
    TempDir dir;
    for (const SizeCase& c : SIZE_CASES) {
        SCOPED_TRACE(c.stream_bytes);
        std::string bytes = numbered_bytes(c.stream_bytes);
        write_file(dir.file("input"), bytes);
        PlatformStream stream;
        ASSERT_EQ(platform_open_read(stream, dir.file("input").c_str()), PLATFORM_OK);
        EXPECT_EQ(read_last(stream), PLATFORM_OK);
        expect_window_is_last_part(bytes, c.kept_bytes);
        // The stream stands at the end of the data afterwards.
        char probe;
        EXPECT_EQ(platform_read_some(stream, &probe, 1), 0u);
        platform_close(stream);
    }
}

TEST(ReadLast, WindowSizesFromAPipe) {
    for (const SizeCase& c : SIZE_CASES) {
        SCOPED_TRACE(c.stream_bytes);
        std::string bytes = numbered_bytes(c.stream_bytes);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // A pipe holds far less than the largest case, so writing it all before reading would
        // block forever.
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            // The reader sees the end of the stream only once the write end is closed.
            close(fds[1]);
        });
        PlatformStream stream;
        platform_attach(stream, fds[0]);
        // This must not be an ASSERT: returning before the join would destroy a running thread,
        // which terminates the program.
        EXPECT_EQ(read_last(stream), PLATFORM_OK);
        writer.join();
        expect_window_is_last_part(bytes, c.kept_bytes);
        close(fds[0]);
    }
}

TEST(ReadFirst, KeepsTheFirstBlockOnly) {
    TempDir dir;
    std::string bytes = numbered_bytes(70000);
    write_file(dir.file("input"), bytes);
    PlatformStream stream;
    ASSERT_EQ(platform_open_read(stream, dir.file("input").c_str()), PLATFORM_OK);
    EXPECT_EQ(read_first(stream), PLATFORM_OK);
    ASSERT_EQ(*window.end, WINDOW_SIZE);
    EXPECT_TRUE(std::equal(window.data, window.data + WINDOW_SIZE, bytes.begin()));
    platform_close(stream);
}

TEST(ReadLast, FailedReadKeepsWhatWasRead) {
    // Reading a directory fails at once: the window is empty and the code says why.
    PlatformStream stream;
    // The open has to succeed, so that the error code can only come from the read.
    ASSERT_EQ(platform_open_read(stream, "/"), PLATFORM_OK);
    EXPECT_EQ(read_last(stream), PLATFORM_ACCESS_DENIED);
    EXPECT_EQ(*window.end, 0u);
    platform_close(stream);
}

} // namespace
