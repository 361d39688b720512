// Follow mode on the built binary, with the test as the writer that appends to a real file
// (redirected to standard input) or to a real pipe. Each test waits only for the output it
// expects, or for a few wake-ups, and then stops vorn with a signal.
#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/run_vorn.h"

namespace {

// Long enough for a wake-up to have come and gone, with a margin for a loaded machine.
constexpr auto WAKE_UP = 2500ms;

// A followed file: its path, and a vorn process reading it as standard input.
struct Followed {
    TempDir dir;
    std::string path = dir.file("log");
    VornProcess vorn;

    Followed(const std::vector<std::string>& args, std::string_view initial) {
        write_file(path, initial);
        vorn = start_vorn(args, file_input(path));
        EXPECT_TRUE(wait_until_sleeping(vorn, WAKE_UP));
    }
    ~Followed() {
        stop_vorn(vorn);
    }
    void append(std::string_view bytes) {
        write_file(path, bytes, true);
    }
    // Waits until the output holds exactly expected (or the time is up) and checks it.
    void expect_output(const std::string& expected) {
        wait_for_output(vorn, expected.size(), WAKE_UP);
        EXPECT_EQ(visible(vorn.out), visible(expected));
    }
};

TEST(Follow, WritesLinesAppendedAfterStart) {
    Followed f({"-f"}, "a\n");
    f.expect_output("a\n");
    f.append("b\nc\n");
    f.expect_output("a\nb\nc\n");
    f.append("d\n");
    f.expect_output("a\nb\nc\nd\n");
}

TEST(Follow, LineAppendedInTwoPartsIsOneLine) {
    Followed f({"+0", "-f"}, "");
    f.append("hel");
    // The first half is written, without a newline, at a wake-up.
    f.expect_output("hel");
    f.append("lo\n");
    f.expect_output("hello\n");
}

TEST(Follow, UnterminatedLastLineIsContinued) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f"}, {"+0", "-f"}, {"-1", "-f"}}) {
        SCOPED_TRACE(args[0]);
        Followed f(args, "x\nhalf");
        std::string initial = args[0] == "-1" ? "half" : "x\nhalf";
        f.expect_output(initial);
        f.append(" done\nnext\n");
        f.expect_output(initial + " done\nnext\n");
    }
}

TEST(Follow, CrThenLfInSeparateAppendsIsOneLineEnd) {
    Followed f({"+0", "-f"}, "");
    f.append("a\r");
    f.expect_output("a\n");
    f.append("\nb\r\n");
    f.expect_output("a\nb\n");
}

TEST(Follow, CrAtTheEndOfTheInitialOutputPairsWithAnAppendedLf) {
    Followed f({"-f"}, "a\r");
    f.expect_output("a\n");
    f.append("\nb\n");
    f.expect_output("a\nb\n");
}

TEST(Follow, LongAppendedLineComesOutInPieces) {
    Followed f({"+0", "-f"}, "");
    f.append(std::string(3000, 'x') + "\n");
    f.expect_output(std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" +
                    std::string(954, 'x') + "\n");
}

TEST(Follow, ZeroCountWritesOnlyWhatIsAppended) {
    Followed f({"-0", "-f"}, "old\nlines\n");
    f.append("new\n");
    f.expect_output("new\n");
}

TEST(Follow, CrLfEndingsLoseTheirCr) {
    Followed f({"-f"}, "a\r\n");
    f.expect_output("a\n");
    f.append("b\r\nc\r\n");
    f.expect_output("a\nb\nc\n");
}

// Whatever the timing of the appends, follow mode writes what a copy of the final content
// from the start would write.
TEST(Follow, OutputEqualsACopyOfTheFinalContent) {
    std::mt19937 random(2024);
    const char alphabet[] = {'a', 'b', 'c', '\r', '\n', '\n'};
    Followed f({"+0", "-f"}, "");
    std::string content;
    auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        std::string chunk;
        std::size_t length = random() % 40;
        if (random() % 10 == 0) {
            chunk.append(1000 + random() % 100, 'x');
        }
        while (chunk.size() < length) {
            chunk += alphabet[random() % std::size(alphabet)];
        }
        content += chunk;
        f.append(chunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    }
    content += "\n";
    f.append("\n");
    VornResult copy = run_vorn({"+0"}, pipe_input(content));
    f.expect_output(copy.out);
}

TEST(Follow, PipeInputIsFollowedAndAGoneWriterIsNothingAppended) {
    VornProcess vorn = start_vorn({"+0", "-f"}, pipe_input("p1\n"));
    wait_for_output(vorn, 3, WAKE_UP);
    EXPECT_EQ(vorn.out, "p1\n");
    EXPECT_TRUE(wait_until_sleeping(vorn, WAKE_UP));
    ASSERT_EQ(write(vorn.input_fd, "p2\n", 3), 3);
    wait_for_output(vorn, 6, WAKE_UP);
    EXPECT_EQ(vorn.out, "p1\np2\n");

    // The writer goes away: vorn keeps waiting and writes nothing more.
    close(vorn.input_fd);
    vorn.input_fd = -1;
    collect_output(vorn, 1500ms);
    int status = 0;
    EXPECT_EQ(waitpid(vorn.pid, &status, WNOHANG), 0);
    EXPECT_EQ(vorn.out, "p1\np2\n");
    stop_vorn(vorn);
}

TEST(Follow, FromTheEndOfAPipeThatEnded) {
    VornProcess vorn = start_vorn({"-1", "-f"}, pipe_input("a\nb\n"));
    close(vorn.input_fd);
    vorn.input_fd = -1;
    wait_for_output(vorn, 2, WAKE_UP);
    EXPECT_EQ(vorn.out, "b\n");
    stop_vorn(vorn);
}

} // namespace
