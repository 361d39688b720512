// The wildcard comparison of two names made of dot-separated components. It is symmetric:
// either name may hold the wildcards. A * covers the rest of one component, never the whole
// name, so only the two exact patterns "*.*" and "*" take every name. Letters compare in
// plain ASCII without regard to case; every other byte only equals itself.
#include <cstring>

#include "fmf/fmf.h"

namespace {

unsigned char fold(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool takes_every_name(const char* name) {
    return std::strcmp(name, "*.*") == 0 || std::strcmp(name, "*") == 0;
}

// Moves cursor to the next "." or to the end of its name; a cursor on a "." stays.
const char* to_component_end(const char* cursor) {
    while (*cursor != '\0' && *cursor != '.') {
        ++cursor;
    }
    return cursor;
}

} // namespace

int fmf_match(const char* first, const char* second) {
    if (takes_every_name(first) || takes_every_name(second)) {
        return 1;
    }
    const char* a = first;
    const char* b = second;
    while (*a != '\0' && *b != '\0') {
        if (*a == '?' || *b == '?') {
            // A ? pairs with any one byte, a "." included.
            ++a;
            ++b;
        } else if (*a == '*' || *b == '*') {
            // Both sides skip to the end of the component: what follows a * in it is ignored.
            a = to_component_end(a);
            b = to_component_end(b);
            if (*a == '\0' || *b == '\0') {
                return *a == *b ? 1 : 0;
            }
            ++a;
            ++b;
        } else if (fold(*a) != fold(*b)) {
            return 0;
        } else {
            ++a;
            ++b;
        }
    }
    if (*a == *b) {
        return 1;
    }
    // One name is left over: only a * in its last component may match an empty remainder.
    const char* rest = *a != '\0' ? a : b;
    return *rest == '*' && *to_component_end(rest) == '\0' ? 1 : 0;
}
