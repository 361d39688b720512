// The wildcard comparison over arbitrary pairs of names, split at the first NUL of the input.
// Swapping the names, or changing the case of their letters, never changes the result; a
// name always matches itself; and the result agrees with a small matcher written here from
// the documented steps.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fmf/fmf.h"
#include "fuzz/capture.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::size_t component_end(const std::string& name, std::size_t at) {
    std::size_t dot = name.find('.', at);
    return dot == std::string::npos ? name.size() : dot;
}

// The documented steps, over indices into the two names.
int model_match(const std::string& a, const std::string& b) {
    for (const std::string* name : {&a, &b}) {
        if (*name == "*" || *name == "*.*") {
            return 1;
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == '?' || b[j] == '?') {
            ++i;
            ++j;
            continue;
        }
        if (a[i] == '*' || b[j] == '*') {
            i = component_end(a, i);
            j = component_end(b, j);
            bool a_done = i == a.size();
            bool b_done = j == b.size();
            if (a_done || b_done) {
                return a_done && b_done ? 1 : 0;
            }
            ++i;
            ++j;
            continue;
        }
        if (upper(a[i]) != upper(b[j])) {
            return 0;
        }
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size()) {
        return 1;
    }
    const std::string& rest = i < a.size() ? a : b;
    std::size_t at = i < a.size() ? i : j;
    return rest[at] == '*' && component_end(rest, at) == rest.size() ? 1 : 0;
}

// An exact-size copy on the heap, so that a read past the NUL is caught.
struct HeapText {
    char* text;
    explicit HeapText(const std::string& s) : text(static_cast<char*>(std::malloc(s.size() + 1))) {
        std::memcpy(text, s.c_str(), s.size() + 1);
    }
    ~HeapText() {
        std::free(text);
    }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
};

int match(const std::string& a, const std::string& b) {
    HeapText first(a);
    HeapText second(b);
    int result = fmf_match(first.text, second.text);
    check(result == 0 || result == 1);
    return result;
}

std::string upper_case(std::string s) {
    for (char& c : s) {
        c = upper(c);
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    std::size_t split = nul == nullptr ? size : static_cast<const char*>(nul) - bytes;
    std::string a(bytes, split);
    std::string b;
    if (split < size) {
        const char* rest = bytes + split + 1;
        b.assign(rest, strnlen(rest, size - split - 1));
    }

    int result = match(a, b);
    check(result == model_match(a, b));
    check(match(b, a) == result);
    check(match(upper_case(a), b) == result);
    check(match(a, upper_case(b)) == result);
    check(match(a, a) == 1);
    check(captured_output().empty() && captured_error().empty());
    return 0;
}
