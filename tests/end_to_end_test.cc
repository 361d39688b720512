// End-to-end runs of the built binary: options, units and modes on small inputs through a
// pipe and through a redirected file, long and binary input, line endings, failures and
// usage errors.
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

#include "tests/run_vorn.h"

namespace {

// UsageErrors compares this with the whole of standard output, so a change to the usage text, even
// in spacing, belongs here too.
const char USAGE_TEXT[] =
    "vorn - copy the end, or any other part, of files or standard input\n"
    "Usage\n"
    "       vorn [+/-Number[suffix]] [-f] [-r] File [File [File...\n"
    "where\n"
    "\n"
    "       +/-Number indicates the starting point.  If Number is introduced\n"
    "                 by +, then the starting point is Number units from the\n"
    "                 beginning of the file.  If Number is introduced by -\n"
    "                 then the starting point is Number units from the end\n"
    "                 of the file.  Default is -10\n"
    "\n"
    "       suffix    is one of l, b, c or k.  If l (the default), 'units' is\n"
    "                 lines.  If b, then 'units' is 512-byte blocks.  If k,\n"
    "                 then 'units' is 1024-byte blocks.  If c, then 'units'\n"
    "                 is characters.\n"
    "\n"
    "       -f        Specifies that vorn not end after copying the input\n"
    "                 file, but rather check at 1-second intervals for more\n"
    "                 input.  Thus, it can be used to monitor the growth of a\n"
    "                 file being written by another process.\n"
    "\n"
    "       -r        Displays lines from the end of the file in reverse\n"
    "                 order.  The default for the -r option is print\n"
    "                 the entire file in reverse order.\n";

// Runs vorn on the same bytes through a pipe and through a redirected file; both must give
// the expected output and status 0.
void expect_output(const std::vector<std::string>& args, const std::string& input,
                   const std::string& expected) {
    TempDir dir;
    write_file(dir.file("input"), input);
    for (const VornInput& source : {pipe_input(input), file_input(dir.file("input"))}) {
        SCOPED_TRACE(source.kind == VornInput::Kind::Pipe ? "through a pipe" : "from a file");
        VornResult result = run_vorn(args, source);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(visible(result.out), visible(expected));
    }
}

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
};

// Fifteen bytes, three to a line, which the byte cases rely on: -3c is exactly the last line, -4c
// also takes the line end before it, +4c lands on the 2 of l2, and +15c leaves nothing.
const std::string FIVE = "l1\nl2\nl3\nl4\nl5\n";
// Longer than one piece, so it comes out broken up. The forward copy cuts at 1023 bytes: 3000 is
// 1023 + 1023 + 954, and +1 drops only the first of these. The window cuts at 1024: 1024 + 1024 +
// 952, so -3 takes the second and third pieces and the yy line.
const std::string LONG_FIRST = std::string(3000, 'x') + "\nyy\n";

// With -r the number picks where the walk back to the first line begins: +2 starts at l3, after
// the two skipped; -2 starts at l4; +9 is past the end and starts at l5; -9 is clamped to l1. With
// +4c the fragment 2 comes first, then the whole of l2. A last line without a line end gains one.
// Inputs with NUL bytes need an explicit length, since a string made from the bare literal would
// stop at the first NUL.
const OutputCase OUTPUT_CASES[] = {
    {"default is the last ten", {}, FIVE, FIVE},
    {"last two", {"-2"}, FIVE, "l4\nl5\n"},
    {"last none", {"-0"}, FIVE, ""},
    {"skip two", {"+2"}, FIVE, "l3\nl4\nl5\n"},
    {"skip none", {"+0"}, FIVE, FIVE},
    {"from start reversed", {"+2", "-r"}, FIVE, "l3\nl2\nl1\n"},
    {"from start zero reversed", {"+0", "-r"}, FIVE, "l1\n"},
    {"from start beyond reversed", {"+9", "-r"}, FIVE, "l5\nl4\nl3\nl2\nl1\n"},
    {"from end reversed", {"-2", "-r"}, FIVE, "l4\nl3\nl2\nl1\n"},
    {"everything reversed", {"-r"}, FIVE, "l5\nl4\nl3\nl2\nl1\n"},
    {"count beyond the input from the end reversed", {"-9", "-r"}, FIVE, "l1\n"},
    {"last three bytes", {"-3c"}, FIVE, "l5\n"},
    {"last four bytes start on a line end", {"-4c"}, FIVE, "\nl5\n"},
    {"last byte", {"-1c"}, FIVE, "\n"},
    {"skip four bytes", {"+4c"}, FIVE, "2\nl3\nl4\nl5\n"},
    {"skip four bytes reversed", {"+4c", "-r"}, FIVE, "2\nl2\nl1\n"},
    {"skip all bytes reversed", {"+99c", "-r"}, FIVE, "l5\nl4\nl3\nl2\nl1\n"},
    {"skip beyond the end", {"+15c"}, FIVE, ""},
    {"last block reaches back past the start", {"-1b"}, FIVE, FIVE},
    {"skip one block", {"+1b"}, FIVE, ""},
    {"last kilobyte", {"-1k"}, FIVE, FIVE},
    {"no final line end, reversed", {"-r"}, "a\nb", "b\na\n"},
    {"no final line end, last one", {"-1"}, "a\nb", "b\n"},
    {"no final line end, skip one", {"+1"}, "a\nb", "b\n"},
    {"no final line end, skip both", {"+2"}, "a\nb", ""},
    {"long line skipped in stream pieces",
     {"+1"},
     LONG_FIRST,
     std::string(1023, 'x') + "\n" + std::string(954, 'x') + "\nyy\n"},
    {"long line copied in stream pieces",
     {"+0"},
     LONG_FIRST,
     std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(954, 'x') +
         "\nyy\n"},
    {"long line in window pieces",
     {"-3"},
     LONG_FIRST,
     std::string(1024, 'x') + "\n" + std::string(952, 'x') + "\nyy\n"},
    {"empty input from the end", {}, "", ""},
    {"empty input from the start", {"+0"}, "", ""},
    {"empty input reversed", {"-r"}, "", ""},
    {"empty input from the start reversed", {"+0", "-r"}, "", ""},
    {"cr lf lines lose the cr", {"-2"}, "a\r\nb\r\nc\r\n", "b\nc\n"},
    {"cr only lines from the start", {"+1"}, "a\rb\rc\r", "b\nc\n"},
    {"lf cr lines from the start", {"+0"}, "a\n\rb\n\rc", "a\nb\nc\n"},
    {"lf cr lines reversed", {"-r"}, "a\n\rb\n\rc", "c\nb\na\n"},
    {"blank lines at the start are kept reversed", {"-r"}, "\n\nab\n", "ab\n\n\n"},
    {"blank lines at the start are counted", {"-2"}, "\n\nab\n", "\nab\n"},
    {"nul is content everywhere",
     {"+0"},
     std::string("a\0b\nc\0\n", 7),
     std::string("a\0b\nc\0\n", 7)},
    {"nul in the window", {"-r"}, std::string("a\0b\nc\0\n", 7), std::string("c\0\na\0b\n", 7)},
    {"utf-16 text is not cut at its nul bytes",
     {"-2"},
     std::string("h\0i\0\n\0", 6),
     std::string("h\0i\0\n\0\n", 7)},
    {"high bytes unchanged", {"-1"}, "\xff\xfe\x80\n", "\xff\xfe\x80\n"},
};

TEST(EndToEnd, ModesAndUnits) {
    for (const OutputCase& c : OUTPUT_CASES) {
        SCOPED_TRACE(c.name);
        expect_output(c.args, c.input, c.expected);
    }
}

// 120000 bytes of six-byte lines: the window holds the last 40000 bytes, which begin inside
// a line, so the output starts with a fragment.
TEST(EndToEnd, LongStreamCountsBackOnlyAsFarAsTheWindow) {
    std::string input;
    for (int i = 0; i < 20000; ++i) {
        char line[8];
        std::snprintf(line, sizeof line, "%05d\n", i);
        input += line;
    }
    ASSERT_EQ(input.size(), 120000u);
    TempDir dir;
    write_file(dir.file("input"), input);
    for (const VornInput& source : {pipe_input(input), file_input(dir.file("input"))}) {
        // More than the 20000 lines there are, so the window and not the count sets the limit.
        VornResult result = run_vorn({"-100000"}, source);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.size(), 40000u);
        EXPECT_EQ(result.out.substr(0, 10), "333\n13334\n");
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 6667);
    }
}

// For inputs under the window's size whose lines fit a piece, copying from the start and
// taking a large count from the end must see the very same lines.
TEST(EndToEnd, CopyFromStartMatchesLargeCountFromEnd) {
    // A fixed seed gives the same forty inputs on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Half of the six entries are line end characters, which yields mixed and adjacent line ends
    // and keeps lines far shorter than a piece.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\n'};
    for (int round = 0; round < 40; ++round) {
        std::string input;
        // From 0 to 2999, so an empty input can come up and the window is never filled.
        std::size_t length = random() % 3000;
        while (input.size() < length) {
            input += alphabet[random() % std::size(alphabet)];
        }
        VornResult from_start = run_vorn({"+0"}, pipe_input(input));
        VornResult from_end = run_vorn({"-100000"}, pipe_input(input));
        ASSERT_EQ(visible(from_start.out), visible(from_end.out)) << visible(input);
    }
}

TEST(EndToEnd, ByteSkipOnAPipeReadsAndDrops) {
    // The skip ends exactly at the line end after the last a, so the output must begin with it; a
    // skip off by one byte would show.
    std::string input(100000, 'a');
    input += "\nrest\n";
    VornResult result = run_vorn({"+100000c"}, pipe_input(input));
    EXPECT_EQ(result.out, "\nrest\n");
}

// A parent may hand over a pipe whose end is non-blocking: reads must wait for the data all
// the same, not fail because none has arrived yet.
TEST(EndToEnd, NonBlockingStandardInputIsWaitedFor) {
    // One set for each way of reading: the window at the end, the forward copy after a line skip,
    // and the first block to be reversed.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-2"}, {"+1"}, {"+0", "-r"}}) {
        SCOPED_TRACE(args[0]);
        VornInput input = pipe_input("");
        input.nonblocking = true;
        VornProcess vorn = start_vorn(args, input);
        // Seeing vorn in poll shows that it met the empty pipe. Writing earlier could let the data
        // arrive before the first read, and the wait would go untested.
        EXPECT_TRUE(wait_until_waiting_in(vorn, "poll", 5s));
        ASSERT_EQ(write(vorn.input_fd, "a\nb\nc\n", 6), 6);
        // Ends the data: -2 cannot tell which lines are last until then.
        close(vorn.input_fd);
        vorn.input_fd = -1;
        // -2 keeps the last two lines and +1 skips the first, which here is the same text; +0 with
        // -r gives the first line alone.
        const std::string expected = args[0] == "-2"   ? "b\nc\n"
                                     : args[0] == "+1" ? "b\nc\n"
                                                       : "a\n";
        wait_for_output(vorn, expected.size(), 5s);
        stop_vorn(vorn);
        EXPECT_EQ(vorn.out, expected);
        EXPECT_EQ(vorn.err, "");
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

// Suffix letters are case-sensitive and need digits before them, a sign alone is no option, and -f
// and -r exclude each other in either order.
const UsageCase USAGE_CASES[] = {
    {"unknown suffix", {"-5x"}},
    {"upper-case l", {"-5L"}},
    {"upper-case k", {"-5K"}},
    {"unknown letter", {"-x"}},
    {"suffix without digits", {"-k"}},
    {"question mark", {"-?"}},
    {"dash alone", {"-"}},
    {"plus alone", {"+"}},
    {"follow then reverse", {"-f", "-r"}},
    {"reverse then follow", {"-r", "-f"}},
    {"follow then a bad option", {"-f", "-q"}},
    {"bad option before a file", {"-z", "file"}},
};

TEST(EndToEnd, UsageErrors) {
    for (const UsageCase& c : USAGE_CASES) {
        SCOPED_TRACE(c.name);
        VornResult result = run_vorn(c.args, pipe_input("never read\n"));
        // An exit status keeps only eight bits, so 255 is also what -1 looks like to the parent.
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, USAGE_TEXT);
        EXPECT_EQ(result.err, "");
    }
}

TEST(EndToEnd, ReadErrorIsReportedAndWhatWasReadIsKept) {
    // A directory as standard input: every read fails.
    struct {
        std::vector<std::string> args;
        // Code and text are the same in each row; the name in parentheses tells which function was
        // reading when the failure came.
        const char* expected;
    } const cases[] = {
        {{}, "vorn (read_last) rc=5 (read): Access denied\n"},
        {{"+0"}, "vorn (write_output) rc=5 (read): Access denied\n"},
        {{"+3"}, "vorn (find_start) rc=5 (read): Access denied\n"},
        {{"+0", "-r"}, "vorn (read_first) rc=5 (read): Access denied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        VornResult result = run_vorn(c.args, file_input("/"));
        EXPECT_FALSE(result.timed_out);
        // A read error is reported without changing the status, in contrast to a write failure,
        // which gives 1.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.expected);
    }
}

TEST(EndToEnd, WriteFailureEndsWithStatusOne) {
    std::string input;
    for (int i = 0; i < 50000; ++i) {
        input += "a line of text\n";
    }
    // The input is 750000 bytes, so +0 fails while still copying. The other sets print far less,
    // -5 only 75 bytes, and meet the failure at the final flush. All must give the same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"+0"}, {"-5"}, {"-r"}, {"+0", "-r"}}) {
        VornResult result = run_vorn(args, pipe_input(input), 10s, "/dev/full");
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "vorn (print_line) rc=108 (write): Cannot access disk\n");
    }
}

TEST(EndToEnd, ClosedStandardOutputIsAWriteFailure) {
    // With the descriptor closed the write fails with EBADF instead of ENOSPC, hence code 6 and
    // not 108.
    VornResult result = run_vorn({"-1"}, pipe_input("x\n"), 10s, CLOSED_STDOUT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vorn (print_line) rc=6 (write): Bad search handle\n");
}

TEST(EndToEnd, ClosedStandardInputIsAReadError) {
    // The same code 6 as for a closed output, but on the read side, so the status stays 0.
    VornResult result = run_vorn({}, closed_input());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vorn (read_last) rc=6 (read): Bad search handle\n");
}

} // namespace
