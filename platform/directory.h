// The directory search of this host, in the shape the file matching library needs: a trial
// look-up that reports the first entry matching a search text and leaves nothing open, and
// a search that delivers the matching entries one per call, with their names and attributes,
// then PLATFORM_NO_MORE_FILES. A search text is a path whose last component may hold * and
// ?. Entries come in byte order of their names, so every run lists a directory alike. A
// PlatformSearch is owned by whoever started it, until platform_find_close.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest path the host accepts, terminating NUL included.
inline constexpr std::size_t PLATFORM_PATH_MAX = 4096;
// The longest name of one directory entry, terminating NUL excluded.
inline constexpr std::size_t PLATFORM_NAME_MAX = 255;

// Attribute bits of an entry. Symbolic links are followed, except for one whose target cannot
// be reached, which is reported as the link itself.
inline constexpr std::uint32_t PLATFORM_ATTR_READONLY = 0x01;  // the owner's write bit is clear
inline constexpr std::uint32_t PLATFORM_ATTR_HIDDEN = 0x02;    // the name begins with "."
inline constexpr std::uint32_t PLATFORM_ATTR_SYSTEM = 0x04;    // not a regular file nor a directory
inline constexpr std::uint32_t PLATFORM_ATTR_DIRECTORY = 0x10; // a directory

// One entry, as a look-up or a search step delivers it.
struct PlatformEntry {
    std::uint32_t attributes = 0;          // PLATFORM_ATTR_ bits
    char name[PLATFORM_NAME_MAX + 1] = {}; // the entry's name without its directory
};

// A started search: the sorted names of the matching entries and the open directory.
struct PlatformSearch;

// How the last component of a search text selects names: * matches any run of bytes, dots
// included, and the empty one; ? exactly one byte; every other byte only itself, case kept. A
// pattern that ends in ".*" also matches a name that lacks that last dot, so "*.*" matches
// every name. Names beginning with "." match like any other. Returns whether name matches.
[[nodiscard]] bool platform_name_matches(const char* pattern, const char* name);

// Looks up the first entry that matches search_text and writes it to entry. A last
// component without wildcards is looked up directly; otherwise the directory is read and "."
// and ".." take part. Returns 0; or PLATFORM_NO_MORE_FILES when nothing matches;
// PLATFORM_PATH_NOT_FOUND when the directory part is missing or no directory;
// PLATFORM_ACCESS_DENIED, PLATFORM_NAME_TOO_LONG, PLATFORM_OUT_OF_HANDLES or
// PLATFORM_NOT_ENOUGH_MEMORY as the cause; another code of platform.h for anything else.
// Nothing stays open, and entry is written only on 0.
[[nodiscard]] int platform_find_trial(const char* search_text, PlatformEntry& entry);

// Starts a search over search_text and delivers its first entry as platform_find_next
// does. Reading the directory takes one block of the heap (PLATFORM_NOT_ENOUGH_MEMORY when it
// cannot be had). Returns the codes of platform_find_trial. When the search could be started,
// search is set, whatever the result, and must be ended with platform_find_close; otherwise
// it is null and nothing is open.
[[nodiscard]] int platform_find_first(const char* search_text, PlatformSearch*& search,
                                      PlatformEntry& entry);

// Delivers the next entry of a started search into entry. Returns 0; PLATFORM_NO_MORE_FILES
// after the last one (and again on every later call); or the code of a failure to describe
// this entry, which is then passed over, so the next call goes on with the one after it. An
// entry that vanished since the search started is passed over silently.
[[nodiscard]] int platform_find_next(PlatformSearch& search, PlatformEntry& entry);

// Ends a search and releases it. Null is accepted and ignored.
void platform_find_close(PlatformSearch* search);
