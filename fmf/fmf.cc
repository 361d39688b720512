// The directory search of the library: one search at a time, as a stack of levels, each
// reading one directory through the platform's directory search. fmf_init checks by a trial
// look-up that the argument can be searched and sets up the bottom level; fmf_next reads the
// top level one entry at a time, pushing a level for each subdirectory when descending and
// popping it at its end. Every text built here is checked against FMF_PATH_MAX before it is
// written, so an argument or a tree too deep for the host gives FMF_NAME_TOO_LONG instead.
#include <cstring>
#include <new>

#include "fmf/fmf.h"
#include "fmf/fmf_state.h"

const char FMF_ALL_NAMES[] = "*.*";

SearchLevel fmf_top;
char fmf_drive[FMF_DRIVE_MAX + 1] = "";
const char* fmf_search_pattern = nullptr;
const char* fmf_match_pattern = nullptr;
FmfText fmf_pattern_copy;
std::int32_t fmf_descend = 0;
std::int32_t fmf_attr_flags = 0;
char fmf_spec[FMF_PATH_MAX] = "";
PlatformEntry fmf_found;

void FmfReleaseLevel::operator()(SearchContext* level) const {
    level->~SearchContext();
    platform_release(level);
}

namespace {

// Path rules of this host, kept together so that a build for another host changes only
// these: names are joined with "/", the root directory is "/" alone, and there are no drive
// letters, so a colon is an ordinary character of a name and no argument has a drive prefix.
constexpr char FMF_SEPARATOR = '/';

// Returns the length of the drive prefix at the start of name, at most FMF_DRIVE_MAX.
std::size_t fmf_drive_length(const char* name) {
    (void)name;
    return 0;
}

bool fmf_is_root(const char* directory) {
    return directory[0] == FMF_SEPARATOR && directory[1] == '\0';
}

// The flags argument as the filter reads it: -1 lets everything pass, 0 only plain files.
std::int32_t fmf_map_flags(std::int32_t flags) {
    if (flags == FMF_FLAGS_EVERYTHING) {
        return FMF_ANY_ATTRIBUTES | FMF_DIRECTORIES | FMF_FILES;
    }
    if (flags == FMF_FLAGS_PLAIN) {
        return FMF_FILES;
    }
    return flags;
}

// ASCII case folding: only the 26 letters change.
unsigned char fmf_fold(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool fmf_same_ignoring_case(const char* first, const char* second) {
    for (; *first != '\0' && *second != '\0'; ++first, ++second) {
        if (fmf_fold(*first) != fmf_fold(*second)) {
            return false;
        }
    }
    return *first == *second;
}

SearchLevel fmf_new_level() {
    void* block = platform_allocate(sizeof(SearchContext));
    if (block == nullptr) {
        return nullptr;
    }
    return SearchLevel(new (block) SearchContext{});
}

FmfText fmf_copy_text(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(platform_allocate(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return FmfText(copy);
}

// Appends text to buffer, which holds length bytes before its NUL. Returns false, and leaves
// the buffer's first length bytes as they were, when the text and a NUL would not fit.
bool fmf_append(char (&buffer)[FMF_PATH_MAX], std::size_t& length, const char* text) {
    std::size_t size = std::strlen(text);
    if (size >= FMF_PATH_MAX - length) {
        return false;
    }
    std::memcpy(buffer + length, text, size + 1);
    length += size;
    return true;
}

// Writes the drive prefix and the level's directory into buffer, and their length to length.
// Returns 0, or FMF_NAME_TOO_LONG when they do not fit.
int fmf_dir_prefix(char (&buffer)[FMF_PATH_MAX], std::size_t& length, const SearchContext& level) {
    length = 0;
    buffer[0] = '\0';
    if (!fmf_append(buffer, length, fmf_drive)) {
        return FMF_NAME_TOO_LONG;
    }
    if (level.directory != nullptr && !fmf_append(buffer, length, level.directory.get())) {
        return FMF_NAME_TOO_LONG;
    }
    return FMF_OK;
}

// Writes the drive prefix and the level's directory joined with name into buffer: the name
// alone when the level has no directory, and never a doubled separator after the root.
// Returns 0, or FMF_NAME_TOO_LONG when the text does not fit.
int fmf_join(char (&buffer)[FMF_PATH_MAX], const SearchContext& level, const char* name) {
    std::size_t length = 0;
    if (fmf_dir_prefix(buffer, length, level) != FMF_OK) {
        return FMF_NAME_TOO_LONG;
    }
    const char separator[] = {FMF_SEPARATOR, '\0'};
    if (level.directory != nullptr && !fmf_is_root(level.directory.get()) &&
        !fmf_append(buffer, length, separator)) {
        return FMF_NAME_TOO_LONG;
    }
    return fmf_append(buffer, length, name) ? FMF_OK : FMF_NAME_TOO_LONG;
}

// Builds the search text of the top level in fmf_spec.
int fmf_search_spec() {
    return fmf_join(fmf_spec, *fmf_top, fmf_search_pattern);
}

// Whether an entry with these attributes passes the filter flags in force.
bool fmf_passes(std::uint32_t attributes) {
    bool both_kinds = (fmf_attr_flags & FMF_FILES) != 0 && (fmf_attr_flags & FMF_DIRECTORIES) != 0;
    bool is_directory = (attributes & FMF_ATTR_DIRECTORY) != 0;
    if (!both_kinds && is_directory != ((fmf_attr_flags & FMF_DIRECTORIES) != 0)) {
        return false;
    }
    if ((fmf_attr_flags & FMF_ANY_ATTRIBUTES) != 0) {
        return true;
    }
    struct Pair {
        std::uint32_t attribute;
        std::int32_t flag;
    };
    constexpr Pair PAIRS[] = {{FMF_ATTR_READONLY, FMF_READONLY},
                              {FMF_ATTR_HIDDEN, FMF_HIDDEN},
                              {FMF_ATTR_SYSTEM, FMF_SYSTEM}};
    for (const Pair& pair : PAIRS) {
        if (((attributes & pair.attribute) != 0) != ((fmf_attr_flags & pair.flag) != 0)) {
            return false;
        }
    }
    return true;
}

// Pushes a level for the subdirectory name of the top level. Returns 0, or with a diagnostic
// FMF_NO_MEMORY, or FMF_NAME_TOO_LONG when the subdirectory's search text would not
// fit; on failure the stack is as it was.
int fmf_push(const char* name) {
    // The longest text the new level needs at once is its search text: its
    // directory, a separator (it is never the root) and the pattern. Refusing it here keeps
    // a level that could never be searched off the stack.
    char joined[FMF_PATH_MAX];
    if (fmf_join(joined, *fmf_top, name) != FMF_OK ||
        std::strlen(joined) + 1 + std::strlen(fmf_search_pattern) >= FMF_PATH_MAX) {
        report_error(FMF_NAME_TOO_LONG, "fmf_next", "DosFindFirst");
        return FMF_NAME_TOO_LONG;
    }

    SearchLevel level = fmf_new_level();
    if (level == nullptr) {
        report_error(FMF_NO_MEMORY_CODE, "fmf_process", "malloc of context");
        return FMF_NO_MEMORY;
    }
    // The level's directory is the joined text without the drive prefix.
    level->directory = fmf_copy_text(joined + std::strlen(fmf_drive));
    if (level->directory == nullptr) {
        report_error(FMF_NO_MEMORY_CODE, "fmf_process", "malloc of path");
        return FMF_NO_MEMORY;
    }
    level->parent = std::move(fmf_top);
    fmf_top = std::move(level);
    return FMF_OK;
}

// Judges the outcome rc of one directory-search call at the top level, and may change rc.
// Returns false when fmf_next must make another call, true when it must return rc.
bool fmf_process(int& rc, char (&path)[FMF_PATH_MAX], std::uint32_t& attributes) {
    SearchContext& top = *fmf_top;
    if (rc == FMF_NO_MORE_FILES) {
        platform_find_close(top.handle);
        top.handle = nullptr;
        if (top.parent != nullptr) {
            // The subdirectory is done: its parent goes on with its next entry.
            fmf_top = std::move(top.parent);
            rc = FMF_OK;
            return false;
        }
        // At the bottom the search is ended; a further fmf_next starts it again.
        return true;
    }
    if (rc != FMF_OK) {
        // One text for a failure starting or continuing a search.
        report_error(rc, "fmf_next", "DosFindFirst");
        return true;
    }

    const char* name = fmf_found.name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    // The entry is joined to the level it was found in, which stays in place below a pushed one.
    const SearchContext& found_in = top;
    if ((fmf_found.attributes & FMF_ATTR_DIRECTORY) != 0 && fmf_descend == 1) {
        // Every subdirectory is entered, whatever its name and whatever the filter says.
        rc = fmf_push(name);
        if (rc != FMF_OK) {
            return true;
        }
    }
    if (fmf_descend == 1 && fmf_match(fmf_match_pattern, name) == 0) {
        return false;
    }
    if (!fmf_passes(fmf_found.attributes)) {
        return false;
    }

    char joined[FMF_PATH_MAX];
    if (fmf_join(joined, found_in, name) != FMF_OK) {
        report_error(FMF_NAME_TOO_LONG, "fmf_next", "DosFindFirst");
        rc = FMF_NAME_TOO_LONG;
        return true;
    }
    std::memcpy(path, joined, std::strlen(joined) + 1);
    attributes = fmf_found.attributes;
    return true;
}

} // namespace

int fmf_init(const char* name, std::int32_t flags, std::int32_t descend) {
    // 1-2. Any earlier search ends, in whatever state it is.
    fmf_close();
    fmf_descend = 0;
    fmf_attr_flags = 0;

    // 3-4. The bottom level stays a local owner until the search is open, so that every
    // failure below releases it and leaves no search.
    SearchLevel level = fmf_new_level();
    if (level == nullptr) {
        report_error(FMF_NO_MEMORY_CODE, "fmf_init", "malloc of context");
        return FMF_NO_MEMORY;
    }
    fmf_descend = descend != 0 ? 1 : 0;
    fmf_attr_flags = fmf_map_flags(flags);

    // 5-8. The argument, made into a search text: nothing names the current directory, a
    // final separator all of a directory's entries.
    std::size_t length = 0;
    fmf_spec[0] = '\0';
    if (!fmf_append(fmf_spec, length, name)) {
        return FMF_NAME_TOO_LONG;
    }
    std::size_t drive_length = fmf_drive_length(fmf_spec);
    char* rest = fmf_spec + drive_length;
    if (*rest == '\0' && !fmf_append(fmf_spec, length, ".")) {
        return FMF_NAME_TOO_LONG;
    }
    if (fmf_spec[length - 1] == FMF_SEPARATOR && !fmf_append(fmf_spec, length, FMF_ALL_NAMES)) {
        return FMF_NAME_TOO_LONG;
    }
    char* slash = std::strrchr(rest, FMF_SEPARATOR);
    char* name_part = slash != nullptr ? slash + 1 : rest;

    // 9-11. The trial. When descending, an argument whose name part matches nothing here may
    // still match in a subdirectory: try once more for every entry of the directory.
    int rc = platform_find_trial(fmf_spec, fmf_found);
    if (rc != FMF_OK && fmf_descend == 1) {
        char second[FMF_PATH_MAX];
        std::size_t kept = static_cast<std::size_t>(name_part - fmf_spec);
        std::memcpy(second, fmf_spec, kept);
        second[kept] = '\0';
        rc = fmf_append(second, kept, FMF_ALL_NAMES) ? platform_find_trial(second, fmf_found)
                                                     : FMF_NAME_TOO_LONG;
    }
    if (rc != FMF_OK) {
        return rc;
    }

    // 12-13. The patterns. An argument that names a directory, or whose name part begins
    // with "." (".", "..", "sub/.."), stands for all entries of that directory.
    const char* search_pattern = FMF_ALL_NAMES;
    const char* match_pattern = FMF_ALL_NAMES;
    FmfText copy;
    bool cut = true;
    if ((fmf_found.attributes & FMF_ATTR_DIRECTORY) != 0 &&
        fmf_same_ignoring_case(fmf_found.name, name_part)) {
        cut = false;
    } else if (name_part[0] == '.') {
        cut = false;
    } else if (std::strcmp(name_part, FMF_ALL_NAMES) != 0) {
        copy = fmf_copy_text(name_part);
        if (copy == nullptr) {
            report_error(FMF_NO_MEMORY_CODE, "fmf_init", "malloc of path");
            return FMF_NO_MEMORY;
        }
        if (fmf_descend == 1) {
            // The search asks for every entry, and names are compared here.
            match_pattern = copy.get();
        } else {
            search_pattern = copy.get();
            match_pattern = nullptr;
        }
    }

    // 14. The name part is cut off, leaving the directory: a/b/*.txt leaves a/b, /*.txt the
    // root, and *.txt nothing.
    if (cut) {
        std::size_t offset = static_cast<std::size_t>(name_part - rest);
        if (offset > 1) {
            rest[offset - 1] = '\0';
        } else if (offset == 1) {
            rest[1] = '\0';
        } else {
            rest[0] = '\0';
        }
    }

    // 15. The level's directory.
    if (*rest != '\0') {
        level->directory = fmf_copy_text(rest);
        if (level->directory == nullptr) {
            report_error(FMF_NO_MEMORY_CODE, "fmf_init", "malloc of path");
            return FMF_NO_MEMORY;
        }
    }

    // A directory argument that fits the host may still be too long once the pattern is
    // joined to it: refuse it now, silently like any other argument that cannot be searched.
    char first_search[FMF_PATH_MAX];
    if (fmf_join(first_search, *level, search_pattern) != FMF_OK) {
        return FMF_NAME_TOO_LONG;
    }

    // 16. The search is open; its first fmf_next starts reading.
    std::memcpy(fmf_drive, fmf_spec, drive_length);
    fmf_drive[drive_length] = '\0';
    fmf_top = std::move(level);
    fmf_pattern_copy = std::move(copy);
    fmf_search_pattern = search_pattern;
    fmf_match_pattern = match_pattern;
    return FMF_OK;
}

int fmf_next(char (&path)[FMF_PATH_MAX], std::uint32_t& attributes) {
    if (fmf_top == nullptr) {
        // Nothing to search: 0 would claim that a path was written.
        return FMF_NO_MORE_FILES;
    }
    for (;;) {
        SearchContext& top = *fmf_top;
        int rc;
        if (top.handle == nullptr) {
            rc = fmf_search_spec();
            if (rc == FMF_OK) {
                rc = platform_find_first(fmf_spec, top.handle, fmf_found);
            }
        } else {
            rc = platform_find_next(*top.handle, fmf_found);
        }
        if (fmf_process(rc, path, attributes)) {
            return rc;
        }
    }
}

void fmf_close() {
    // Top down, each level's search ends before its memory goes, as the levels were entered.
    while (fmf_top != nullptr) {
        // Ending a search that was only read cannot fail in a way that matters.
        platform_find_close(fmf_top->handle);
        fmf_top->handle = nullptr;
        fmf_top = std::move(fmf_top->parent);
    }
    fmf_pattern_copy.reset();
    fmf_search_pattern = nullptr;
    fmf_match_pattern = nullptr;
    fmf_drive[0] = '\0';
}
