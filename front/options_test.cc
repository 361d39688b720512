// The option scan over accepted command lines. Usage errors write the usage text and are
// checked end to end, on the built binary.
#include "front/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One accepted command line and the settings it must leave behind. from_end and reverse have no
// column of their own: mode is derived from both, so "-r" alone expects 2 * 1 + 1 = 3,
// MODE_FROM_END_REVERSE.
struct OptionCase {
    const char* name;
    std::vector<const char*> args; // after the command word
    int result;                    // index of the first file argument, or 0
    // The value after defaults are applied, so never the unset -1: without a Number it is 10, or 0
    // when -r was given.
    std::int32_t count;
    Unit unit;
    Mode mode;
    std::int32_t follow;
};

// Options in one row build on each other: in {"-5k", "-3"} the second Number replaces the count,
// but the unit stays Blocks1024 because only a suffix letter assigns it. The limit is applied
// after each digit, so 2147483648 becomes 2147483647, and further digits leave it there.
const OptionCase OPTION_CASES[] = {
    {"no arguments", {}, 0, 10, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"only options read stdin", {"-5", "-f"}, 0, 5, Unit::Lines, MODE_FROM_END_FORWARD, 1},
    {"r alone is everything reversed", {"-r"}, 0, 0, Unit::Lines, MODE_FROM_END_REVERSE, 0},
    {"number then r", {"-5", "-r"}, 0, 5, Unit::Lines, MODE_FROM_END_REVERSE, 0},
    {"r then number", {"-r", "-5"}, 0, 5, Unit::Lines, MODE_FROM_END_REVERSE, 0},
    {"plus number with r", {"+5", "-r"}, 0, 5, Unit::Lines, MODE_FROM_START_REVERSE, 0},
    {"plus number", {"+5"}, 0, 5, Unit::Lines, MODE_FROM_START_FORWARD, 0},
    {"minus zero", {"-0"}, 0, 0, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"leading zeros", {"-007"}, 0, 7, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"suffix survives a later number",
     {"-5k", "-3"},
     0,
     3,
     Unit::Blocks1024,
     MODE_FROM_END_FORWARD,
     0},
    {"last number wins", {"-3", "+2c"}, 0, 2, Unit::Chars, MODE_FROM_START_FORWARD, 0},
    {"suffix b", {"-4b"}, 0, 4, Unit::Blocks512, MODE_FROM_END_FORWARD, 0},
    {"suffix l after another", {"-4c", "-4l"}, 0, 4, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"text after suffix ignored", {"-5lines"}, 0, 5, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"digits after suffix ignored", {"-12k34"}, 0, 12, Unit::Blocks1024, MODE_FROM_END_FORWARD, 0},
    {"plus f is f", {"+f"}, 0, 10, Unit::Lines, MODE_FROM_END_FORWARD, 1},
    {"plus r is r", {"+r"}, 0, 0, Unit::Lines, MODE_FROM_END_REVERSE, 0},
    {"fr sets follow only", {"-fr"}, 0, 10, Unit::Lines, MODE_FROM_END_FORWARD, 1},
    {"rf sets reverse only", {"-rf"}, 0, 0, Unit::Lines, MODE_FROM_END_REVERSE, 0},
    {"f twice", {"-f", "-f"}, 0, 10, Unit::Lines, MODE_FROM_END_FORWARD, 1},
    {"r twice", {"-r", "-r"}, 0, 0, Unit::Lines, MODE_FROM_END_REVERSE, 0},
    {"file argument stops the scan", {"a.txt", "-5"}, 1, 10, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"file after options", {"-5", "x", "-3"}, 2, 5, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"empty argument is a file argument",
     {"-2", "", "-9"},
     2,
     2,
     Unit::Lines,
     MODE_FROM_END_FORWARD,
     0},
    {"largest count", {"-2147483647"}, 0, 2147483647, Unit::Lines, MODE_FROM_END_FORWARD, 0},
    {"count above the limit is the limit",
     {"+2147483648"},
     0,
     2147483647,
     Unit::Lines,
     MODE_FROM_START_FORWARD,
     0},
    {"huge count is the limit",
     {"-99999999999999999999999k"},
     0,
     2147483647,
     Unit::Blocks1024,
     MODE_FROM_END_FORWARD,
     0},
};

// Rows do not affect each other, although settings is process-wide, because parse_options resets
// it before scanning.
TEST(ParseOptions, AcceptedCommandLines) {
    for (const OptionCase& c : OPTION_CASES) {
        // All rows share the same checks below, so a failure is told apart only by this name.
        SCOPED_TRACE(c.name);
        // Entry 0 is skipped by the scan, so results count from 1: for {"-5", "x", "-3"} the
        // expected 2 is "x", which is args[1].
        std::vector<const char*> argv{"vorn"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The vector needs no null entry at its end, since the scan is bounded by argc.
        int result = parse_options(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(settings.count, c.count);
        EXPECT_EQ(settings.unit, c.unit);
        EXPECT_EQ(settings.mode, c.mode);
        EXPECT_EQ(settings.follow, c.follow);
        // Holds for every row, as take_option refuses whichever of the two comes second; "-fr"
        // passes because only its second character is examined.
        EXPECT_FALSE(settings.follow && settings.reverse);
    }
}

} // namespace
