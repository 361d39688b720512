// End-to-end runs of the built binary on file arguments: wildcards, directories, names given
// twice, arguments that match nothing, matches that cannot be opened, a file name that looks
// like an option, and follow mode over several files.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/run_vorn.h"

namespace {

// A tree whose files are written out of name order, with a hidden file, a subdirectory, a
// link to nothing (b0.log, between b.log and c.log), a file whose name begins with "-" and
// one whose name holds a colon.
class FileArgumentsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.file("logs").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.file("logs/sub").c_str(), 0755), 0);
        write_file(dir.file("logs/c.log"), "c1\nc2\n");
        write_file(dir.file("logs/notes.txt"), "n1\nn2\n");
        write_file(dir.file("logs/a.log"), "a1\na2\n");
        write_file(dir.file("logs/.hidden.log"), "h1\nh2\n");
        write_file(dir.file("logs/b.log"), "b1\nb2\n");
        write_file(dir.file("logs/sub/inner.log"), "i1\ni2\n");
        ASSERT_EQ(::symlink("missing", dir.file("logs/b0.log").c_str()), 0);
        write_file(dir.file("-5"), "m1\nm2\nm3\n");
        write_file(dir.file("D:notes"), "d1\nd2\n");
    }

    TempDir dir;
};

struct ArgumentCase {
    const char* name;
    const char* cwd; // below the test directory
    std::vector<std::string> args;
    const char* expected;
};

// Standard input always holds a line of its own, which must never appear.
const ArgumentCase ARGUMENT_CASES[] = {
    {"three matches in name order, nothing between them",
     ".",
     {"-1", "logs/?.log"},
     "a2\nb2\nc2\n"},
    {"hidden files match; a dangling link is passed over",
     ".",
     {"-1", "logs/*.log"},
     "h2\na2\nb2\nc2\n"},
    {"a directory: every file directly in it", ".", {"-1", "logs"}, "h2\na2\nb2\nc2\nn2\n"},
    {"a directory with a final separator", ".", {"-1", "logs/"}, "h2\na2\nb2\nc2\nn2\n"},
    {"the empty text: the current directory", "logs", {"-1", ""}, "h2\na2\nb2\nc2\nn2\n"},
    {"the same file twice", ".", {"-1", "logs/a.log", "logs/a.log"}, "a2\na2\n"},
    {"one file matched by two arguments",
     ".",
     {"-1", "logs/a.log", "logs/?.log"},
     "a2\na2\nb2\nc2\n"},
    {"an argument that matches nothing", ".", {"-1", "logs/none.log", "logs/a.log"}, "a2\n"},
    {"a directory that does not exist", ".", {"-1", "nodir/*.log", "logs/b.log"}, "b2\n"},
    {"a file argument that begins with -", ".", {"-1", "logs/a.log", "-5"}, "a2\nm3\n"},
    {"only arguments that match nothing", ".", {"none", "logs/*.none", "nodir/x"}, ""},
    {"a colon is part of a name", ".", {"-1", "D:*"}, "d2\n"},
};

TEST_F(FileArgumentsTest, Arguments) {
    for (const ArgumentCase& c : ARGUMENT_CASES) {
        SCOPED_TRACE(c.name);
        VornResult result =
            run_vorn(c.args, pipe_input("from standard input\n"), 10s, "", dir.file(c.cwd));
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(visible(result.out), visible(c.expected));
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(FileArgumentsTest, AbsolutePattern) {
    VornResult result = run_vorn({"-1", dir.file("logs/?.log")}, closed_input());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(visible(result.out), visible("a2\nb2\nc2\n"));
    EXPECT_EQ(result.err, "");
}

struct FollowCase {
    const char* name;
    std::vector<std::string> args; // below the test directory
};

const FollowCase FOLLOW_CASES[] = {
    {"a wildcard with several matches", {"logs/?.log"}},
    {"several file arguments", {"logs/a.log", "logs/b.log"}},
};

TEST_F(FileArgumentsTest, FollowOnlyTheFirstFile) {
    for (const FollowCase& c : FOLLOW_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"-f"};
        for (const std::string& arg : c.args) {
            args.push_back(dir.file(arg));
        }
        VornProcess process = start_vorn(args, closed_input());
        EXPECT_TRUE(wait_for_output(process, 6, 3s));
        write_file(dir.file("logs/a.log"), "a3\n", true);
        write_file(dir.file("logs/b.log"), "b3\n", true);
        // The next look at a.log comes within a second; give it some slack.
        EXPECT_TRUE(wait_for_output(process, 9, 3s));
        collect_output(process, 300ms);
        stop_vorn(process);
        EXPECT_EQ(visible(process.out), visible("a1\na2\na3\n"));
        EXPECT_EQ(process.err, "");
        // Put the tree back for the next case.
        write_file(dir.file("logs/a.log"), "a1\na2\n");
        write_file(dir.file("logs/b.log"), "b1\nb2\n");
    }
}

} // namespace
