// The directory search of the library on real trees in a temporary directory: the forms an
// argument can take, the filter flags, descent, the end and restart of a search, failures
// of the search, heap exhaustion at each allocation, and texts too long for the host.
#include "fmf/fmf.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fmf/fmf_state.h"
#include "tests/allocate_countdown.h"
#include "tests/capture.h"
#include "tests/run_vorn.h"

namespace {

// What one fmf_next call gave: the path written, or the code as "rc=N".
using Outcomes = std::vector<std::string>;

const char* const UNTOUCHED = "untouched";

// Runs the test in a fresh temporary directory as the current directory, with the library
// closed and the heap working at the start and at the end.
class FmfTest : public testing::Test {
  protected:
    void SetUp() override {
        program_name = "vorn";
        fmf_close();
        countdown_fail_after(-1);
        baseline_blocks = countdown_live_blocks();
        saved_directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    }

    void TearDown() override {
        fmf_close();
        countdown_fail_after(-1);
        EXPECT_EQ(countdown_live_blocks(), baseline_blocks) << "the library leaked a block";
        EXPECT_EQ(::fchdir(saved_directory), 0);
        ::close(saved_directory);
    }

    // Makes each entry below the current directory: a name ending in "/" is a directory,
    // anything else a file holding its own name.
    static void make(std::initializer_list<std::string> entries) {
        for (const std::string& entry : entries) {
            if (entry.ends_with("/")) {
                ASSERT_EQ(::mkdir(entry.c_str(), 0755), 0) << entry;
            } else {
                write_file(entry, entry);
            }
        }
    }

    // Calls fmf_next until it returns nonzero (or limit calls), recording each outcome and
    // checking that a failing call wrote nothing.
    static Outcomes next_all(int limit = 100, bool stop_at_failure = true) {
        Outcomes outcomes;
        for (int i = 0; i < limit; ++i) {
            char path[FMF_PATH_MAX];
            std::strcpy(path, UNTOUCHED);
            std::uint32_t attributes = 0xdead;
            int rc = fmf_next(path, attributes);
            if (rc == FMF_OK) {
                outcomes.push_back(path);
                continue;
            }
            EXPECT_STREQ(path, UNTOUCHED);
            EXPECT_EQ(attributes, 0xdeadu);
            outcomes.push_back("rc=" + std::to_string(rc));
            if (rc == FMF_NO_MORE_FILES || stop_at_failure) {
                break;
            }
        }
        return outcomes;
    }

    TempDir dir;
    int saved_directory = -1;
    long baseline_blocks = 0;
};

std::string text_or_none(const char* text) {
    return text == nullptr ? "(none)" : text;
}

std::string level_directory() {
    return fmf_top == nullptr ? "(no search)" : text_or_none(fmf_top->directory.get());
}

// ---------------------------------------------------------------------------------------
// The forms of an argument, without descent and with the program's flags.

struct FormCase {
    const char* name;
    const char* argument;
    const char* cwd; // where the argument is given, below the test directory
    const char* directory;
    const char* search_pattern;
    const char* match_pattern;
    const char* first_search;
    Outcomes outcomes;
};

// clang-format off
// Columns: argument, where it is given, the level's directory, the search and match patterns,
// the first search text, and what the calls of fmf_next give.
const FormCase FORM_CASES[] = {
    {"a pattern here",
     "*.txt", ".", "(none)", "*.txt", "(none)", "*.txt",
     {"D:a.txt", "a.txt", "notes.txt", "rc=18"}},
    {"a colon is part of a name",
     "D:*.txt", ".", "(none)", "D:*.txt", "(none)", "D:*.txt",
     {"D:a.txt", "rc=18"}},
    {"a pattern in a directory",
     "src/*.txt", ".", "src", "*.txt", "(none)", "src/*.txt",
     {"src/a.txt", "rc=18"}},
    {"a directory",
     "src", ".", "src", "*.*", "*.*", "src/*.*",
     {"src/a.txt", "src/b.log", "rc=18"}},
    {"a directory with a final separator",
     "src/", ".", "src", "*.*", "*.*", "src/*.*",
     {"src/a.txt", "src/b.log", "rc=18"}},
    {"the empty text",
     "", ".", ".", "*.*", "*.*", "./*.*",
     {"./D:a.txt", "./a.txt", "./notes.txt", "rc=18"}},
    {"the parent directory",
     "..", "src", "..", "*.*", "*.*", "../*.*",
     {"../D:a.txt", "../a.txt", "../notes.txt", "rc=18"}},
    {"the parent of a directory",
     "src/..", ".", "src/..", "*.*", "*.*", "src/../*.*",
     {"src/../D:a.txt", "src/../a.txt", "src/../notes.txt", "rc=18"}},
    {"all names",
     "*.*", ".", "(none)", "*.*", "*.*", "*.*",
     {"D:a.txt", "a.txt", "notes.txt", "rc=18"}},
    {"a plain file",
     "notes.txt", ".", "(none)", "notes.txt", "(none)", "notes.txt",
     {"notes.txt", "rc=18"}},
    {"a plain file in a directory",
     "src/a.txt", ".", "src", "a.txt", "(none)", "src/a.txt",
     {"src/a.txt", "rc=18"}},
};
// clang-format on

TEST_F(FmfTest, ArgumentForms) {
    make({"D:a.txt", "a.txt", "notes.txt", "src/", "src/a.txt", "src/b.log"});
    for (const FormCase& c : FORM_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chdir((dir.path + "/" + c.cwd).c_str()), 0);
        ASSERT_EQ(fmf_init(c.argument, FMF_FILES | FMF_ANY_ATTRIBUTES, 0), FMF_OK);
        EXPECT_EQ(level_directory(), c.directory);
        EXPECT_EQ(text_or_none(fmf_search_pattern), c.search_pattern);
        EXPECT_EQ(text_or_none(fmf_match_pattern), c.match_pattern);
        Outcomes first = next_all(1);
        EXPECT_STREQ(fmf_spec, c.first_search);
        Outcomes rest = next_all();
        first.insert(first.end(), rest.begin(), rest.end());
        EXPECT_EQ(first, c.outcomes);
    }
}

TEST_F(FmfTest, RootJoinsWithoutDoubledSeparator) {
    ASSERT_EQ(fmf_init("/", FMF_DIRECTORIES | FMF_ANY_ATTRIBUTES, 0), FMF_OK);
    EXPECT_EQ(level_directory(), "/");
    EXPECT_STREQ(fmf_search_pattern, "*.*");
    Outcomes outcomes = next_all(1000);
    EXPECT_STREQ(fmf_spec, "/*.*");
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes.back(), "rc=18");
    outcomes.pop_back();
    // Every host has these two; the root's entries come in byte order.
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), "/etc"), outcomes.end());
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), "/tmp"), outcomes.end());
    EXPECT_TRUE(std::is_sorted(outcomes.begin(), outcomes.end()));
    for (const std::string& path : outcomes) {
        EXPECT_FALSE(path.starts_with("//")) << path;
    }
}

// ---------------------------------------------------------------------------------------
// Arguments that cannot be searched: the trial's code, no diagnostic, no search left open.

struct NoMatchCase {
    const char* name;
    const char* argument;
    std::int32_t descend;
    int expected;
};

const NoMatchCase NO_MATCH_CASES[] = {
    {"a pattern that matches nothing", "*.none", 0, 18},
    {"a missing name", "missing", 0, 18},
    {"a missing directory part", "missing/*.txt", 0, 3},
    {"a missing directory part, plain name", "missing/a.txt", 0, 3},
    {"a file as directory part", "notes.txt/a.txt", 0, 3},
    {"a file with a final separator", "notes.txt/", 0, 3},
    {"case is kept by the search", "src/*.TXT", 0, 18},
    {"descending, a missing directory part", "missing/*.txt", 1, 3},
};

TEST_F(FmfTest, ArgumentsThatMatchNothing) {
    make({"notes.txt", "src/", "src/a.txt"});
    for (const NoMatchCase& c : NO_MATCH_CASES) {
        SCOPED_TRACE(c.name);
        int rc = -1;
        std::string err = capture_error([&] { rc = fmf_init(c.argument, -1, c.descend); });
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(err, "");
        EXPECT_EQ(fmf_top, nullptr);
        EXPECT_EQ(next_all(), Outcomes{"rc=18"});
    }
}

TEST_F(FmfTest, NextWithoutSearchWritesNothing) {
    EXPECT_EQ(next_all(), Outcomes{"rc=18"});
}

TEST_F(FmfTest, RestartAfterTheEnd) {
    make({"src/", "src/a.txt", "src/b.txt"});
    ASSERT_EQ(fmf_init("src", 0x8001, 0), FMF_OK);
    const Outcomes expected{"src/a.txt", "src/b.txt", "rc=18"};
    EXPECT_EQ(next_all(), expected);
    EXPECT_EQ(next_all(), expected);
}

TEST_F(FmfTest, WildcardMatchingOnlyDirectoriesYieldsNoFile) {
    make({"src/", "src/a.txt"});
    ASSERT_EQ(fmf_init("s?c", 0x8001, 0), FMF_OK);
    EXPECT_EQ(next_all(), Outcomes{"rc=18"});
}

TEST_F(FmfTest, PatternThatIsTheNameOfADirectory) {
    // The trial's entry is the first a search would deliver, the least matching name: here
    // the directory whose name is the pattern itself, so the argument names that directory.
    make({"a?c/", "a?c/in.txt"});
    for (char c = 'a'; c <= 'z'; ++c) {
        make({std::string("a") + c + "c"});
    }
    ASSERT_EQ(fmf_init("a?c", 0x8001, 0), FMF_OK);
    EXPECT_EQ(level_directory(), "a?c");
    EXPECT_EQ(next_all(), (Outcomes{"a?c/in.txt", "rc=18"}));
}

TEST_F(FmfTest, NewInitEndsTheSearchBefore) {
    make({"one/", "one/a.txt", "one/b.txt", "two/", "two/c.txt"});
    ASSERT_EQ(fmf_init("one", 0x8001, 0), FMF_OK);
    EXPECT_EQ(next_all(1), Outcomes{"one/a.txt"});
    ASSERT_EQ(fmf_init("two", 0x8001, 0), FMF_OK);
    EXPECT_EQ(next_all(), (Outcomes{"two/c.txt", "rc=18"}));
}

TEST_F(FmfTest, VanishedDirectoryIsReportedAndLeavesTheSearch) {
    make({"src/", "src/a.txt"});
    ASSERT_EQ(fmf_init("src/*.txt", 0x8001, 0), FMF_OK);
    ASSERT_EQ(::unlink("src/a.txt"), 0);
    ASSERT_EQ(::rmdir("src"), 0);
    Outcomes outcomes;
    std::string err = capture_error([&] { outcomes = next_all(); });
    EXPECT_EQ(outcomes, Outcomes{"rc=3"});
    EXPECT_EQ(err, "vorn (fmf_next) rc=3 (DosFindFirst): Path not found \n");
    // The levels stay as they were: the next call tries the same directory again.
    EXPECT_EQ(level_directory(), "src");
}

// ---------------------------------------------------------------------------------------
// The filter flags, over one directory holding every kind of entry.

struct FilterCase {
    const char* name;
    std::int32_t flags;
    Outcomes outcomes;
};

// clang-format off
const FilterCase FILTER_CASES[] = {
    {"0: plain files only", 0, {"plain.txt", "rc=18"}},
    {"files, any attributes", 0x8001,
     {".hidden", "broken", "fifo", "plain.txt", "ro.txt", "rc=18"}},
    {"directories, any attributes", 0x8002, {"dir", "link", "rc=18"}},
    {"both kinds, any attributes", 0x8003,
     {".hidden", "broken", "dir", "fifo", "link", "plain.txt", "ro.txt", "rc=18"}},
    {"-1: everything", -1,
     {".hidden", "broken", "dir", "fifo", "link", "plain.txt", "ro.txt", "rc=18"}},
    {"read-only files", FMF_READONLY, {"ro.txt", "rc=18"}},
    {"hidden files", FMF_HIDDEN, {".hidden", "rc=18"}},
    {"system files", FMF_SYSTEM, {"broken", "fifo", "rc=18"}},
    {"plain directories", FMF_DIRECTORIES, {"dir", "link", "rc=18"}},
    {"plain files and directories", FMF_FILES | FMF_DIRECTORIES,
     {"dir", "link", "plain.txt", "rc=18"}},
};
// clang-format on

class FmfFilterTest : public FmfTest {
  protected:
    void SetUp() override {
        FmfTest::SetUp();
        make({".hidden", "dir/", "plain.txt", "ro.txt"});
        ASSERT_EQ(::chmod("ro.txt", 0444), 0);
        ASSERT_EQ(::mkfifo("fifo", 0644), 0);
        ASSERT_EQ(::symlink("dir", "link"), 0);
        ASSERT_EQ(::symlink("missing", "broken"), 0);
    }
};

TEST_F(FmfFilterTest, FlagsSelectEntries) {
    for (const FilterCase& c : FILTER_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fmf_init("*", c.flags, 0), FMF_OK);
        EXPECT_EQ(next_all(), c.outcomes);
    }
}

TEST_F(FmfFilterTest, AttributesOfEachKind) {
    struct Expected {
        const char* path;
        std::uint32_t attributes;
    };
    const Expected expected[] = {
        {".hidden", 0x02}, {"broken", 0x04}, {"dir", 0x10},    {"fifo", 0x04},
        {"link", 0x10},    {"plain.txt", 0}, {"ro.txt", 0x01},
    };
    ASSERT_EQ(fmf_init("*", -1, 0), FMF_OK);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        char path[FMF_PATH_MAX];
        std::uint32_t attributes = 0;
        ASSERT_EQ(fmf_next(path, attributes), FMF_OK);
        EXPECT_STREQ(path, e.path);
        EXPECT_EQ(attributes, e.attributes);
    }
}

// ---------------------------------------------------------------------------------------
// Descent into subdirectories.

struct DescentCase {
    const char* name;
    const char* argument;
    std::int32_t flags;
    Outcomes outcomes;
};

// clang-format off
const DescentCase DESCENT_CASES[] = {
    {"a directory, everything", "src", -1,
     {"src/a.txt", "src/empty", "src/sub", "src/sub/b.txt", "src/sub/c.log", "src/z.txt",
      "rc=18"}},
    {"a directory, files only", "src", 0x8001,
     {"src/a.txt", "src/sub/b.txt", "src/sub/c.log", "src/z.txt", "rc=18"}},
    {"a pattern compares names at every level", "src/*.txt", -1,
     {"src/a.txt", "src/sub/b.txt", "src/z.txt", "rc=18"}},
    {"names compare without case when descending", "src/*.TXT", -1,
     {"src/a.txt", "src/sub/b.txt", "src/z.txt", "rc=18"}},
    {"a pattern for subdirectories", "src/s*", -1,
     {"src/sub", "rc=18"}},
};
// clang-format on

TEST_F(FmfTest, Descent) {
    make({"src/", "src/a.txt", "src/empty/", "src/sub/", "src/sub/b.txt", "src/sub/c.log",
          "src/z.txt"});
    for (const DescentCase& c : DESCENT_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fmf_init(c.argument, c.flags, 1), FMF_OK);
        EXPECT_EQ(next_all(), c.outcomes);
    }
}

TEST_F(FmfTest, DescentPatternAndSearchAllNames) {
    make({"src/", "src/a.txt"});
    ASSERT_EQ(fmf_init("src/*.txt", -1, 1), FMF_OK);
    EXPECT_EQ(level_directory(), "src");
    EXPECT_STREQ(fmf_search_pattern, "*.*");
    EXPECT_STREQ(fmf_match_pattern, "*.txt");
}

TEST_F(FmfTest, DescentOpensWhenOnlySubdirectoriesMatch) {
    make({"only/", "only/sub/", "only/sub/x.txt", "only/y.log"});
    ASSERT_EQ(::chdir("only"), 0);
    ASSERT_EQ(fmf_init("*.txt", -1, 1), FMF_OK);
    EXPECT_EQ(next_all(), (Outcomes{"sub/x.txt", "rc=18"}));
    // Without descent the same argument matches nothing.
    EXPECT_EQ(fmf_init("*.txt", -1, 0), FMF_NO_MORE_FILES);
}

// ---------------------------------------------------------------------------------------
// Heap exhaustion at each of the library's allocations, and at the directory search's own.

struct HeapCase {
    const char* name;
    const char* argument;
    std::int32_t descend;
    int fail_after; // allocations that succeed before the one that fails
    int init_rc;
    Outcomes outcomes; // of fmf_next until it first fails
    long blocks_held;  // blocks the library holds after the failure
    const char* err;
    Outcomes rest; // of fmf_next afterwards, with the heap working again
};

const char* const NO_CONTEXT =
    "vorn (fmf_init) rc=8 (malloc of context): Not enough memory for malloc\n";
const char* const NO_PATH = "vorn (fmf_init) rc=8 (malloc of path): Not enough memory for malloc\n";
const char* const NO_LISTING =
    "vorn (fmf_next) rc=8 (DosFindFirst): Not enough memory for malloc\n";
const char* const NO_LEVEL =
    "vorn (fmf_process) rc=8 (malloc of context): Not enough memory for malloc\n";
const char* const NO_LEVEL_PATH =
    "vorn (fmf_process) rc=8 (malloc of path): Not enough memory for malloc\n";

// clang-format off
const HeapCase HEAP_CASES[] = {
    {"the bottom level", "src/sub/*.txt", 0, 0, -2, {"rc=18"}, 0, NO_CONTEXT, {"rc=18"}},
    {"the copy of the name part", "src/sub/*.txt", 0, 1, -2, {"rc=18"}, 0, NO_PATH, {"rc=18"}},
    // The copy of the name part was taken first and is released as well.
    {"the directory text", "src/sub/*.txt", 0, 2, -2, {"rc=18"}, 0, NO_PATH, {"rc=18"}},
    // "src" names a directory: the bottom level and its directory text, then the listing.
    // The search had not started, so the next call starts it again.
    {"the listing of the directory search", "src", 1, 2, 0, {"rc=8"}, 2, NO_LISTING,
     {"src/sub", "src/sub/b.txt", "rc=18"}},
    // The subdirectory is neither entered nor written; the search goes on after it.
    {"a new level", "src", 1, 3, 0, {"rc=-2"}, 3, NO_LEVEL, {"rc=18"}},
    {"a new level's directory text", "src", 1, 4, 0, {"rc=-2"}, 3, NO_LEVEL_PATH, {"rc=18"}},
};
// clang-format on

TEST_F(FmfTest, HeapExhaustion) {
    make({"src/", "src/sub/", "src/sub/b.txt"});
    for (const HeapCase& c : HEAP_CASES) {
        SCOPED_TRACE(c.name);
        Outcomes outcomes;
        int rc = 0;
        std::string err = capture_error([&] {
            countdown_fail_after(c.fail_after);
            rc = fmf_init(c.argument, -1, c.descend);
            outcomes = next_all();
            countdown_fail_after(-1);
        });
        EXPECT_EQ(rc, c.init_rc);
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(countdown_live_blocks() - baseline_blocks, c.blocks_held);
        EXPECT_EQ(next_all(), c.rest);
        fmf_close();
        EXPECT_EQ(countdown_live_blocks(), baseline_blocks);
    }
}

// ---------------------------------------------------------------------------------------
// Texts that do not fit the host's path length.

std::string repeated(const char* text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

struct LongCase {
    const char* name;
    std::string argument;
    std::int32_t descend;
};

TEST_F(FmfTest, ArgumentsTooLongForTheHost) {
    make({"a.txt"});
    // Each argument below names something real or fits the host itself; only a text the
    // library builds from it would not fit FMF_PATH_MAX (4096 bytes with the NUL).
    const LongCase cases[] = {
        {"the argument itself", std::string(4096, 'a'), 0},
        {"the separator's added pattern", repeated("./", 2047), 0},
        {"a directory joined with the pattern", repeated("./", 2046) + ".", 0},
        {"the second trial's pattern", repeated("./", 2045) + ".//x", 1},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        int rc = 0;
        std::string err = capture_error([&] { rc = fmf_init(c.argument.c_str(), -1, c.descend); });
        EXPECT_EQ(rc, FMF_NAME_TOO_LONG);
        EXPECT_EQ(err, "");
        EXPECT_EQ(fmf_top, nullptr);
        EXPECT_EQ(next_all(), Outcomes{"rc=18"});
    }
}

TEST_F(FmfTest, PathRightAtTheLimit) {
    make({"a.txt"});
    std::string argument = repeated("./", 2045) + "a.txt";
    ASSERT_EQ(argument.size(), 4095u);
    ASSERT_EQ(fmf_init(argument.c_str(), 0x8001, 0), FMF_OK);
    EXPECT_EQ(next_all(), (Outcomes{argument, "rc=18"}));
}

// A tree deeper than any path the host accepts, made and removed one directory at a time.
class FmfDeepTreeTest : public FmfTest {
  protected:
    static constexpr int LEVELS = 16;
    static std::string long_name() {
        return std::string(250, 'd');
    }

    void SetUp() override {
        FmfTest::SetUp();
        ASSERT_EQ(::mkdir("deep", 0755), 0);
        int fd = ::open("deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
        for (int level = 1; level <= LEVELS; ++level) {
            ASSERT_EQ(::mkdirat(fds.back(), long_name().c_str(), 0755), 0);
            fd = ::openat(fds.back(), long_name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            fds.push_back(fd);
        }
        for (const std::string& file : bottom_files()) {
            int file_fd = ::openat(fds.back(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(file_fd, 0);
            ::close(file_fd);
        }
        ASSERT_EQ(::mkdirat(fds.back(), bottom_directory().c_str(), 0755), 0);
    }

    void TearDown() override {
        if (fds.size() == LEVELS + 1) {
            for (const std::string& file : bottom_files()) {
                EXPECT_EQ(::unlinkat(fds.back(), file.c_str(), 0), 0);
            }
            EXPECT_EQ(::unlinkat(fds.back(), bottom_directory().c_str(), AT_REMOVEDIR), 0);
        }
        while (!fds.empty()) {
            ::close(fds.back());
            fds.pop_back();
            if (!fds.empty()) {
                EXPECT_EQ(::unlinkat(fds.back(), long_name().c_str(), AT_REMOVEDIR), 0);
            }
        }
        FmfTest::TearDown();
    }

    // In the deepest directory, whose text is 4 + 16 * 251 = 4020 bytes long: a short file;
    // a file whose path is 4095 bytes, the longest that fits; a file whose path would be 4121
    // bytes; and a directory whose path fits (4093) but whose search text would not
    // (4097).
    static std::vector<std::string> bottom_files() {
        return {"s.txt", std::string(100, 'w'), std::string(74, 'x')};
    }
    static std::string bottom_directory() {
        return std::string(72, 'v');
    }

    std::vector<int> fds;
};

TEST_F(FmfDeepTreeTest, DescentRefusesWhatDoesNotFit) {
    ASSERT_EQ(fds.size(), static_cast<std::size_t>(LEVELS + 1));
    Outcomes expected;
    std::string level = "deep";
    for (int i = 1; i <= LEVELS; ++i) {
        level += "/" + long_name();
        expected.push_back(level);
    }
    expected.push_back(level + "/s.txt");
    expected.push_back("rc=206"); // the directory vvv...
    expected.push_back("rc=206"); // the file www...
    expected.push_back(level + "/" + std::string(74, 'x'));
    expected.push_back("rc=18");
    ASSERT_EQ(expected[expected.size() - 2].size(), 4095u);

    ASSERT_EQ(fmf_init("deep", -1, 1), FMF_OK);
    Outcomes outcomes;
    std::string err = capture_error([&] { outcomes = next_all(100, false); });
    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(err, "vorn (fmf_next) rc=206 (DosFindFirst): File name too big\n"
                   "vorn (fmf_next) rc=206 (DosFindFirst): File name too big\n");
}

} // namespace
