// The wildcard comparison: every row holds in both argument orders.
#include "fmf/fmf.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* first;
    const char* second;
    int expected;
};

const MatchCase MATCH_CASES[] = {
    {"*.h", "MAIN.H", 1},
    {"*.h", "main.hpp", 0},
    {"*.h", "a.b.h", 0},
    {"a?c", "abc", 1},
    {"a?c", "a.c", 1},
    {"abc?", "abc", 0},
    {"ab*", "abcdef", 1},
    {"ab*", "abc.txt", 0},
    {"a*b.txt", "aXYc.txt", 1},
    {"*x", "abc", 1},
    {"*x", "abc.def", 0},
    {"x*.*", "xfile", 0},
    {"x*.*", "xfile.h", 1},
    {"*.*", "noext", 1},
    {"*", "x.y", 1},
    {"abc", "a*", 1},
    {"abc*", "abc", 1},
    {"abc*.x", "abc", 0},
    {"a.*", "a", 0},
    {"a.*", "a.b", 1},
    {"*.", "abc", 0},
    {"*.", "abc.", 1},
    {"*.h?", "x.hh", 1},
    {"*.h?", "x.h", 0},
    {"read.me", "READ.ME", 1},
    {"", "", 1},
    {"", "a", 0},
    {"?", "", 0},
    // Bytes above 127 are never folded: only the identical byte matches.
    {"\xe4.txt", "\xe4.TXT", 1},
    {"\xe4.txt", "\xc4.txt", 0},
    // Only the 26 letters fold: the bytes just outside them keep their distance of 0x20.
    {"@", "`", 0},
    {"[", "{", 0},
};

TEST(FmfMatch, TableInBothOrders) {
    for (const MatchCase& c : MATCH_CASES) {
        SCOPED_TRACE(std::string(c.first) + " | " + c.second);
        EXPECT_EQ(fmf_match(c.first, c.second), c.expected);
        EXPECT_EQ(fmf_match(c.second, c.first), c.expected);
    }
}

} // namespace
