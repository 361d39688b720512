// Starting a search over arbitrary argument texts, flags and descent, on a small real tree
// made at start-up in a temporary directory that becomes the working directory; each search
// is then read for a few results. Any one allocation can be made to fail. Results must come
// from the codes of the platform layer and the library, every written path must fit its
// buffer and name an entry that exists, the filter must hold, every diagnostic must be one
// whole line, and once the search is closed no block of the heap may be left.
//
// Input layout: byte 0 chooses the flags, byte 1 the descent (low bits) and the allocation
// that fails (the rest, 0 for none); the rest, up to its first NUL, is the argument.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fmf/fmf.h"
#include "fuzz/capture.h"
#include "tests/allocate_countdown.h"

namespace {

// Enough to walk the small tree; a search of a large directory is cut off here.
constexpr int MAX_RESULTS = 40;

constexpr std::int32_t FLAGS[] = {
    0x8001,
    -1,
    0,
    FMF_FILES,
    FMF_DIRECTORIES,
    FMF_FILES | FMF_DIRECTORIES,
    FMF_ANY_ATTRIBUTES | FMF_DIRECTORIES,
    FMF_READONLY,
    FMF_HIDDEN,
    FMF_SYSTEM,
    FMF_READONLY | FMF_HIDDEN | FMF_SYSTEM | FMF_FILES,
};

constexpr int ALLOWED_CODES[] = {
    FMF_OK,
    FMF_NO_MEMORY,
    PLATFORM_UNEXPECTED,
    PLATFORM_FILE_NOT_FOUND,
    PLATFORM_PATH_NOT_FOUND,
    PLATFORM_ACCESS_DENIED,
    PLATFORM_BAD_HANDLE,
    PLATFORM_NOT_ENOUGH_MEMORY,
    PLATFORM_INVALID_DRIVE,
    PLATFORM_NO_MORE_FILES,
    PLATFORM_SHARING_VIOLATION,
    PLATFORM_INVALID_PARAMETER,
    PLATFORM_CANNOT_ACCESS_DISK,
    PLATFORM_OUT_OF_HANDLES,
    PLATFORM_NAME_TOO_LONG,
};

std::string tree;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool allowed(int rc) {
    for (int code : ALLOWED_CODES) {
        if (rc == code) {
            return true;
        }
    }
    return false;
}

void make_file(const char* path, mode_t mode = 0644) {
    FILE* file = std::fopen(path, "w");
    check(file != nullptr);
    std::fputs("x\n", file);
    std::fclose(file);
    check(chmod(path, mode) == 0);
}

int remove_entry(const char* path, const struct stat*, int, FTW*) {
    return std::remove(path);
}

void remove_tree() {
    (void)nftw(tree.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// a.txt, b.TXT, readme, .hidden, a read-only file, names with dots and a blank, and two
// levels of subdirectories, one of them empty; no links out of the tree.
void make_tree() {
    char pattern[] = "/tmp/vorn-fmf-fuzz-XXXXXX";
    check(mkdtemp(pattern) != nullptr);
    tree = pattern;
    check(chdir(pattern) == 0);
    for (const char* name : {"a.txt", "b.TXT", "readme", ".hidden", "x.y.z", "noext.", "sp ace"}) {
        make_file(name);
    }
    make_file("ro.txt", 0444);
    check(mkdir("sub", 0755) == 0 && mkdir("sub/deeper", 0755) == 0 && mkdir("empty", 0755) == 0);
    make_file("sub/x.txt");
    make_file("sub/deeper/y.c");
    std::atexit(remove_tree);
}

// A descending search from the root or above the tree would walk the whole machine.
bool stays_in_tree(const std::string& name) {
    return !name.empty() ? name[0] != '/' && name.find("..") == std::string::npos : true;
}

// Diagnostics are whole lines of the documented form; program_name is not set here.
void check_diagnostics() {
    const std::string& err = captured_error();
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        check(end != std::string::npos);
        check(err.compare(at, 5, "(fmf_") == 0);
        at = end + 1;
    }
}

// A path found in the tree names an entry of the kind its attributes say, which the filter
// lets pass.
void check_path(const char (&path)[FMF_PATH_MAX], std::uint32_t attributes, std::int32_t flags) {
    struct stat info;
    check(stat(path, &info) == 0 || lstat(path, &info) == 0);
    check(((attributes & FMF_ATTR_DIRECTORY) != 0) == S_ISDIR(info.st_mode));
    std::int32_t mapped = flags == -1 ? 0x8003 : flags == 0 ? FMF_FILES : flags;
    bool both = (mapped & FMF_FILES) != 0 && (mapped & FMF_DIRECTORIES) != 0;
    if (!both) {
        check(((attributes & FMF_ATTR_DIRECTORY) != 0) == ((mapped & FMF_DIRECTORIES) != 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_tree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    constexpr std::size_t listed = sizeof FLAGS / sizeof FLAGS[0];
    std::int32_t flags = data[0] < listed ? FLAGS[data[0]] : static_cast<std::int8_t>(data[0]);
    std::int32_t descend = data[1] & 1;
    int fail_at = data[1] >> 1; // the allocation that fails, counted from 1; 0 for none
    const char* text = reinterpret_cast<const char*>(data) + 2;
    std::string name(text, strnlen(text, size - 2));
    if (descend == 1 && !stays_in_tree(name)) {
        return 0;
    }

    reset_capture();
    countdown_fail_after(fail_at - 1);
    char* argument = static_cast<char*>(std::malloc(name.size() + 1));
    std::memcpy(argument, name.c_str(), name.size() + 1);
    int rc = fmf_init(argument, flags, descend);
    std::free(argument);
    check(allowed(rc));
    check(fail_at != 0 || rc != FMF_NO_MEMORY);
    if (rc != FMF_OK) {
        // A failed start leaves nothing open and nothing held.
        check(countdown_live_blocks() == 0);
    }

    char path[FMF_PATH_MAX];
    std::uint32_t attributes = 0;
    for (int k = 0; k < MAX_RESULTS && rc == FMF_OK; ++k) {
        std::memset(path, 'z', sizeof path);
        rc = fmf_next(path, attributes);
        check(allowed(rc));
        check(fail_at != 0 || rc != FMF_NO_MEMORY);
        if (rc == FMF_OK) {
            // Outside the tree entries may come and go (other processes, /proc).
            check(std::memchr(path, '\0', FMF_PATH_MAX) != nullptr);
            if (stays_in_tree(name)) {
                check_path(path, attributes, flags);
            }
        }
    }
    fmf_close();
    countdown_fail_after(-1);
    check(countdown_live_blocks() == 0);
    check_diagnostics();
    check(captured_output().empty());
    return 0;
}
