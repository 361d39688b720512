// The host's directory search: how the last component of a search text selects names, and
// the codes of a trial look-up that fails.
#include "platform/directory.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/run_vorn.h"

namespace {

struct NameCase {
    const char* pattern;
    const char* name;
    bool expected;
};

const NameCase NAME_CASES[] = {
    {"*", "abc.def", true},         // * crosses dots
    {"a*", "a", true},              // * may be empty
    {"a*c", "a.b.c", true},         // * takes any run of bytes
    {"a*c", "a.b.d", false},        //
    {"a?c", "abc", true},           // ? is one byte
    {"a?c", "ac", false},           // ... never none
    {"a?c", "abbc", false},         // ... never two
    {"*.txt", "a.TXT", false},      // case is kept
    {"*.txt", ".hidden.txt", true}, // hidden names match like any other
    {"*", ".", true},               // "." and ".." are listed
    {"*.*", "noext", true},         // a final ".*" also takes a name without that dot
    {"a.*", "a", true},             //
    {"a.*", "ab", false},           // ... but only without it
    {"*.t*", "a", false},           // only a final ".*" has that rule
    {"*a*b", "xaybzb", true},       // a later * takes over after a mismatch
    {"*a*b", "xaybzc", false},      //
    {"\xe4*", "\xe4x", true},       // bytes above 127 are ordinary bytes
};

TEST(PlatformDirectory, NameMatching) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " | " + c.name);
        EXPECT_EQ(platform_name_matches(c.pattern, c.name), c.expected);
    }
}

TEST(PlatformDirectory, SearchDeliversNamesInByteOrderThenEnds) {
    TempDir dir;
    for (const char* name : {"b", "B", "a.txt", "_x", "\xe4"}) {
        write_file(dir.file(name), "");
    }
    PlatformSearch* search = nullptr;
    PlatformEntry entry;
    std::string search_text = dir.path + "/*";
    std::vector<std::string> names;
    int rc = platform_find_first(search_text.c_str(), search, entry);
    while (rc == PLATFORM_OK) {
        names.push_back(entry.name);
        rc = platform_find_next(*search, entry);
    }
    EXPECT_EQ(rc, PLATFORM_NO_MORE_FILES);
    EXPECT_EQ(platform_find_next(*search, entry), PLATFORM_NO_MORE_FILES);
    platform_find_close(search);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "B", "_x", "a.txt", "b", "\xe4"}));
}

TEST(PlatformDirectory, TrialCodes) {
    TempDir dir;
    write_file(dir.file("file"), "");
    struct Case {
        const char* name;
        std::string search_text;
        int expected;
    };
    const Case cases[] = {
        {"a plain name that exists", dir.file("file"), PLATFORM_OK},
        {"no match for a pattern", dir.file("*.none"), PLATFORM_NO_MORE_FILES},
        {"no match for a plain name", dir.file("none"), PLATFORM_NO_MORE_FILES},
        {"missing directory part", dir.file("missing/*"), PLATFORM_PATH_NOT_FOUND},
        {"a file as directory part", dir.file("file/x"), PLATFORM_PATH_NOT_FOUND},
        {"a name too long for the host", dir.file(std::string(256, 'n')), PLATFORM_NAME_TOO_LONG},
        {"a path too long for the host", std::string(4096, 'p'), PLATFORM_NAME_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformEntry entry;
        EXPECT_EQ(platform_find_trial(c.search_text.c_str(), entry), c.expected);
    }
}

} // namespace
