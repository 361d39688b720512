// The option scan. Options come first, each an argument that begins with "-" or "+"; the first
// argument that does not (an empty one too) and every later one are file arguments. There is
// no end-of-options marker and no help option: anything not understood is a usage error, and
// the usage text goes to standard output.
#include "front/options.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

Settings settings;

namespace {

constexpr const char USAGE_TEXT[] =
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

// Larger Numbers are taken as this, so that count never wraps or turns negative.
constexpr std::int64_t COUNT_LIMIT = 2147483647;

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A Number option: digits from option[1] on, then an optional suffix letter. Returns false
// for a usage error.
bool take_number(const char* option) {
    std::int64_t value = 0;
    const char* p = option + 1;
    for (; is_digit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > COUNT_LIMIT) {
            value = COUNT_LIMIT;
        }
    }
    settings.count = static_cast<std::int32_t>(value);

    // Whatever follows a suffix letter is ignored: -5lines is -5l.
    switch (*p) {
    case '\0':
        break;
    case 'l':
        settings.unit = Unit::Lines;
        break;
    case 'b':
        settings.unit = Unit::Blocks512;
        break;
    case 'k':
        settings.unit = Unit::Blocks1024;
        break;
    case 'c':
        settings.unit = Unit::Chars;
        break;
    default:
        return false;
    }
    settings.from_end = option[0] == '-' ? 1 : 0;
    return true;
}

// One option, judged by its second character. Returns false for a usage error.
bool take_option(const char* option) {
    char second = option[1];
    if (is_digit(second)) {
        return take_number(option);
    }
    if (second == 'f') {
        if (settings.reverse) {
            return false;
        }
        settings.follow = 1;
        return true;
    }
    if (second == 'r') {
        if (settings.follow) {
            return false;
        }
        settings.reverse = 1;
        return true;
    }
    return false;
}

} // namespace

int parse_options(int argc, const char* const* argv) {
    settings = Settings{};

    int index = 1;
    for (; index < argc; ++index) {
        const char* argument = argv[index];
        if (argument[0] != '-' && argument[0] != '+') {
            break;
        }
        if (!take_option(argument)) {
            show_usage();
            return USAGE_ERROR;
        }
    }

    // Defaults: the last 10 lines; with -r and no Number, everything, last line first.
    if (settings.count == -1 && settings.reverse == 0) {
        settings.count = 10;
    }
    if (settings.reverse == 1 && settings.count == -1) {
        settings.from_end = 1;
        settings.count = 0;
    }
    settings.mode = static_cast<Mode>((settings.from_end ? MODE_FROM_END_BIT : 0) |
                                      (settings.reverse ? MODE_REVERSE_BIT : 0));

    return index < argc ? index : 0;
}

void show_usage() {
    platform_write(USAGE_TEXT, sizeof USAGE_TEXT - 1);
}
