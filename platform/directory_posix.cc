// The directory search over opendir, readdir and fstatat. A search reads and sorts the names
// that match when it starts, so that it can deliver them in byte order; it keeps the
// directory open and describes each entry only when it is delivered, relative to that
// directory, so a long directory text is never joined to a name here.
#include "platform/directory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>

#include "platform/allocate.h"
#include "platform/platform.h"

static_assert(PLATFORM_PATH_MAX == PATH_MAX, "the path buffers must match the host's limit");
static_assert(PLATFORM_NAME_MAX == NAME_MAX, "an entry's name must fit PlatformEntry::name");

struct PlatformSearch {
    DIR* directory = nullptr;     // the directory read; null for a direct look-up
    std::size_t count = 0;        // names in the listing, or 1 for a direct look-up
    std::size_t next = 0;         // index of the next name to deliver
    const char** names = nullptr; // the matching names, sorted; in the same heap block
    PlatformEntry direct_entry{}; // the one entry of a direct look-up
};

namespace {

// Not a code of the table: an entry that was listed but is gone when it is described.
constexpr int ENTRY_VANISHED = -1;

bool wildcard_match(std::string_view pattern, std::string_view name) {
    // One pass with a single backtrack point: on a mismatch, the last * takes one more byte.
    // That is enough because a later * can always take over whatever an earlier one would.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool has_wildcards(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

// The code for a directory that cannot be opened or looked into.
int directory_code(int error_number) {
    return error_number == ENOENT ? PLATFORM_PATH_NOT_FOUND : platform_code_for_errno(error_number);
}

// Splits a search text at its last "/": the directory part goes into directory ("." when
// there is none, "/" for the root) and last is pointed at the last component.
int split_search_text(const char* search_text, char (&directory)[PLATFORM_PATH_MAX],
                      const char*& last) {
    std::size_t length = ::strnlen(search_text, PLATFORM_PATH_MAX);
    if (length == PLATFORM_PATH_MAX) {
        return PLATFORM_NAME_TOO_LONG;
    }
    const char* slash = std::strrchr(search_text, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
        last = search_text;
        return PLATFORM_OK;
    }
    std::size_t directory_length =
        slash == search_text ? 1 : static_cast<std::size_t>(slash - search_text);
    std::memcpy(directory, search_text, directory_length);
    directory[directory_length] = '\0';
    last = slash + 1;
    return PLATFORM_OK;
}

std::uint32_t attributes_of(const struct stat& info, const char* name) {
    std::uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) {
        attributes |= PLATFORM_ATTR_DIRECTORY;
    } else if (!S_ISREG(info.st_mode)) {
        attributes |= PLATFORM_ATTR_SYSTEM;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= PLATFORM_ATTR_READONLY;
    }
    if (name[0] == '.') {
        attributes |= PLATFORM_ATTR_HIDDEN;
    }
    return attributes;
}

// Describes name, relative to the directory descriptor at (or AT_FDCWD), into entry, under
// the given entry name. A link whose target is missing or loops is described as the link, so
// that it is still listed (and then fails to open, like any unreadable match).
int describe(int at, const char* path, const char* name, PlatformEntry& entry) {
    std::size_t name_length = std::strlen(name);
    if (name_length > PLATFORM_NAME_MAX) {
        return PLATFORM_NAME_TOO_LONG;
    }
    struct stat info;
    if (::fstatat(at, path, &info, 0) != 0) {
        int error_number = errno;
        if (error_number != ENOENT && error_number != ELOOP) {
            return platform_code_for_errno(error_number);
        }
        if (::fstatat(at, path, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? ENTRY_VANISHED : platform_code_for_errno(errno);
        }
    }
    entry.attributes = attributes_of(info, name);
    std::memcpy(entry.name, name, name_length + 1);
    return PLATFORM_OK;
}

// A last component without wildcards names one entry: look it up directly, without reading
// the directory, which then needs only search permission.
int look_up(const char* search_text, const char* directory, const char* last,
            PlatformEntry& entry) {
    if (*last == '\0') {
        // No entry has an empty name.
        return PLATFORM_NO_MORE_FILES;
    }
    int rc = describe(AT_FDCWD, search_text, last, entry);
    if (rc != ENTRY_VANISHED) {
        return rc;
    }
    // The name is missing: the directory part decides between no match and no such path.
    struct stat info;
    if (::stat(directory, &info) != 0) {
        return directory_code(errno);
    }
    return S_ISDIR(info.st_mode) ? PLATFORM_NO_MORE_FILES : PLATFORM_PATH_NOT_FOUND;
}

// The next name of an open directory that matches pattern, or null at the end of the
// directory or on a failure (then rc holds its code). Longer names than an entry holds are
// not listed.
const char* next_matching_name(DIR* directory, const char* pattern, int& rc) {
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(directory);
        if (found == nullptr) {
            rc = errno == 0 ? PLATFORM_OK : platform_code_for_errno(errno);
            return nullptr;
        }
        if (std::strlen(found->d_name) <= PLATFORM_NAME_MAX &&
            platform_name_matches(pattern, found->d_name)) {
            return found->d_name;
        }
    }
}

// Reads the matching names of directory into one heap block: the search record, then the
// name pointers, then the names. The directory is read twice, once to size the block and once
// to fill it, so that a search costs one allocation; entries that appear in between are left
// out, as they would be had they come a moment later.
int read_listing(DIR* directory, const char* pattern, PlatformSearch*& search) {
    std::size_t count = 0;
    std::size_t name_bytes = 0;
    int rc = PLATFORM_OK;
    while (const char* name = next_matching_name(directory, pattern, rc)) {
        ++count;
        name_bytes += std::strlen(name) + 1;
    }
    if (rc != PLATFORM_OK) {
        return rc;
    }

    // The record's size is a multiple of its alignment, which covers the pointers after it.
    std::size_t block_size = sizeof(PlatformSearch) + count * sizeof(const char*) + name_bytes;
    void* block = platform_allocate(block_size);
    if (block == nullptr) {
        return PLATFORM_NOT_ENOUGH_MEMORY;
    }
    PlatformSearch* listing = new (block) PlatformSearch{};
    listing->directory = directory;
    listing->names =
        reinterpret_cast<const char**>(static_cast<char*>(block) + sizeof(PlatformSearch));
    char* text = reinterpret_cast<char*>(listing->names + count);
    std::size_t text_left = name_bytes;

    ::rewinddir(directory);
    std::size_t filled = 0;
    while (filled < count) {
        const char* name = next_matching_name(directory, pattern, rc);
        if (name == nullptr) {
            break;
        }
        std::size_t size = std::strlen(name) + 1;
        if (size > text_left) {
            continue;
        }
        std::memcpy(text, name, size);
        listing->names[filled++] = text;
        text += size;
        text_left -= size;
    }
    if (rc != PLATFORM_OK) {
        platform_release(block);
        return rc;
    }
    listing->count = filled;
    std::sort(listing->names, listing->names + filled,
              [](const char* left, const char* right) { return std::strcmp(left, right) < 0; });
    search = listing;
    return PLATFORM_OK;
}

} // namespace

bool platform_name_matches(const char* pattern, const char* name) {
    std::string_view whole(pattern);
    if (wildcard_match(whole, name)) {
        return true;
    }
    return whole.ends_with(".*") && wildcard_match(whole.substr(0, whole.size() - 2), name);
}

int platform_find_trial(const char* search_text, PlatformEntry& entry) {
    char directory[PLATFORM_PATH_MAX];
    const char* last = nullptr;
    int rc = split_search_text(search_text, directory, last);
    if (rc != PLATFORM_OK) {
        return rc;
    }
    if (!has_wildcards(last)) {
        return look_up(search_text, directory, last, entry);
    }

    DIR* opened = ::opendir(directory);
    if (opened == nullptr) {
        return directory_code(errno);
    }
    // The first entry a search would deliver is the least matching name: keep only that one,
    // so the trial needs no heap.
    char least[PLATFORM_NAME_MAX + 1];
    bool found = false;
    while (const char* name = next_matching_name(opened, last, rc)) {
        if (!found || std::strcmp(name, least) < 0) {
            std::strcpy(least, name);
            found = true;
        }
    }
    if (rc == PLATFORM_OK) {
        rc = found ? describe(::dirfd(opened), least, least, entry) : PLATFORM_NO_MORE_FILES;
        if (rc == ENTRY_VANISHED) {
            rc = PLATFORM_NO_MORE_FILES;
        }
    }
    // Closing a directory that was only read loses nothing.
    (void)::closedir(opened);
    return rc;
}

int platform_find_first(const char* search_text, PlatformSearch*& search, PlatformEntry& entry) {
    search = nullptr;
    char directory[PLATFORM_PATH_MAX];
    const char* last = nullptr;
    int rc = split_search_text(search_text, directory, last);
    if (rc != PLATFORM_OK) {
        return rc;
    }

    if (!has_wildcards(last)) {
        PlatformEntry found;
        rc = look_up(search_text, directory, last, found);
        if (rc != PLATFORM_OK) {
            return rc;
        }
        void* block = platform_allocate(sizeof(PlatformSearch));
        if (block == nullptr) {
            return PLATFORM_NOT_ENOUGH_MEMORY;
        }
        search = new (block) PlatformSearch{};
        search->count = 1;
        search->direct_entry = found;
        return platform_find_next(*search, entry);
    }

    DIR* opened = ::opendir(directory);
    if (opened == nullptr) {
        return directory_code(errno);
    }
    rc = read_listing(opened, last, search);
    if (rc != PLATFORM_OK) {
        (void)::closedir(opened);
        return rc;
    }
    return platform_find_next(*search, entry);
}

int platform_find_next(PlatformSearch& search, PlatformEntry& entry) {
    if (search.directory == nullptr) {
        if (search.next < search.count) {
            ++search.next;
            entry = search.direct_entry;
            return PLATFORM_OK;
        }
        return PLATFORM_NO_MORE_FILES;
    }
    while (search.next < search.count) {
        const char* name = search.names[search.next++];
        int rc = describe(::dirfd(search.directory), name, name, entry);
        if (rc != ENTRY_VANISHED) {
            return rc;
        }
    }
    return PLATFORM_NO_MORE_FILES;
}

void platform_find_close(PlatformSearch* search) {
    if (search == nullptr) {
        return;
    }
    if (search->directory != nullptr) {
        // Closing a directory that was only read loses nothing.
        (void)::closedir(search->directory);
    }
    search->~PlatformSearch();
    platform_release(search);
}
