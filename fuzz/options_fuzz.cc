// The option scan over arbitrary argument vectors. The input is split at NUL bytes into at
// most MAX_ARGUMENTS arguments. Besides the invariants of the Settings, the result must agree
// with a small model of the scan written here from the documented rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/options.h"
#include "fuzz/capture.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MAX_ARGUMENTS = 16;

struct Expected {
    int result;
    std::int32_t count;
    Unit unit;
    bool reverse;
    bool follow;
    int mode;
};

// The scan, as documented: options first, each judged by its second character.
Expected model_scan(const std::vector<std::string>& args) {
    Expected e{0, -1, Unit::Lines, false, false, 0};
    int from_end = 1;
    std::size_t i = 1;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty() || (a[0] != '-' && a[0] != '+')) {
            break;
        }
        char second = a.size() > 1 ? a[1] : '\0';
        if (second >= '0' && second <= '9') {
            std::int64_t value = 0;
            std::size_t k = 1;
            for (; k < a.size() && a[k] >= '0' && a[k] <= '9'; ++k) {
                value = std::min<std::int64_t>(value * 10 + (a[k] - '0'), 2147483647);
            }
            char suffix = k < a.size() ? a[k] : '\0';
            if (suffix == 'l') {
                e.unit = Unit::Lines;
            } else if (suffix == 'b') {
                e.unit = Unit::Blocks512;
            } else if (suffix == 'k') {
                e.unit = Unit::Blocks1024;
            } else if (suffix == 'c') {
                e.unit = Unit::Chars;
            } else if (suffix != '\0') {
                e.result = -1;
                return e;
            }
            e.count = static_cast<std::int32_t>(value);
            from_end = a[0] == '-' ? 1 : 0;
        } else if (second == 'f' && !e.reverse) {
            e.follow = true;
        } else if (second == 'r' && !e.follow) {
            e.reverse = true;
        } else {
            e.result = -1;
            return e;
        }
    }
    if (e.count == -1 && !e.reverse) {
        e.count = 10;
    }
    if (e.reverse && e.count == -1) {
        from_end = 1;
        e.count = 0;
    }
    e.mode = 2 * from_end + (e.reverse ? 1 : 0);
    e.result = i < args.size() ? static_cast<int>(i) : 0;
    return e;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string first_usage; // the usage text as first written; it never changes

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"vorn"};
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < MAX_ARGUMENTS; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (args.size() < MAX_ARGUMENTS) {
        args.push_back(current);
    }
    // Each argument its own allocation, so that a read past its end is caught.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        char* copy = static_cast<char*>(std::malloc(a.size() + 1));
        std::memcpy(copy, a.c_str(), a.size() + 1);
        argv.push_back(copy);
    }

    reset_capture();
    int result = parse_options(static_cast<int>(argv.size()), argv.data());
    check(platform_flush() == PLATFORM_OK);
    Expected e = model_scan(args);

    check(result == e.result);
    check(result == USAGE_ERROR || result == 0 ||
          (result >= 1 && result < static_cast<int>(argv.size())));
    if (result == USAGE_ERROR) {
        // Only the usage text, the same every time.
        check(!captured_output().empty());
        if (first_usage.empty()) {
            first_usage = captured_output();
        }
        check(captured_output() == first_usage);
    } else {
        check(captured_output().empty());
        check(settings.count >= 0);
        check(!(settings.follow && settings.reverse));
        check(settings.mode == 2 * settings.from_end + settings.reverse);
        check(settings.count == e.count && settings.unit == e.unit);
        check((settings.reverse != 0) == e.reverse && (settings.follow != 0) == e.follow);
        check(settings.mode == e.mode);
    }
    check(captured_error().empty());

    for (char* copy : argv) {
        std::free(copy);
    }
    return 0;
}
