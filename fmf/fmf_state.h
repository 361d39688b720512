// The library-wide state of the directory search, declared for the library's own files and
// for its tests, which check the texts that a search builds. Nothing outside fmf/ includes
// it. The state is set up by fmf_init, changed by fmf_next and released by fmf_close (called
// by the next fmf_init); the levels and the pattern copy are owned here, through the
// platform's heap, and every owner returns its block there when it lets go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fmf/fmf.h"
#include "platform/allocate.h"
#include "platform/directory.h"

// Returns a block of the library to the platform's heap.
struct FmfRelease {
    void operator()(char* text) const {
        platform_release(text);
    }
};

// An owned, NUL-terminated text on the platform's heap.
using FmfText = std::unique_ptr<char, FmfRelease>;

struct SearchContext;

// Destroys a level, and with it every level below, and returns its block to the heap.
struct FmfReleaseLevel {
    void operator()(SearchContext* level) const;
};

// An owned search level.
using SearchLevel = std::unique_ptr<SearchContext, FmfReleaseLevel>;

// One level of the search: one directory being read. Levels form a stack linked from the top
// down, and each level owns the one below it.
struct SearchContext {
    PlatformSearch* handle = nullptr; // the level's directory search; null while not started,
                                      // and again after the bottom level's search has ended
    FmfText directory;                // the directory as the user wrote it, without a final
                                      // "/"; "/" for the root; null for the current directory
    SearchLevel parent;               // the level below; null at the bottom
};

// The longest drive prefix an argument can have on this host: there are none.
inline constexpr std::size_t FMF_DRIVE_MAX = 0;

// The shared pattern that takes every name; never released. Whether a pattern is this one is
// told by identity, not by its text.
extern const char FMF_ALL_NAMES[];

extern SearchLevel fmf_top;               // the level being read; null when no search is open
extern char fmf_drive[FMF_DRIVE_MAX + 1]; // the argument's drive prefix, always empty here
extern const char* fmf_search_pattern;    // the pattern the directory search applies at every
                                          // level: FMF_ALL_NAMES or fmf_pattern_copy
extern const char* fmf_match_pattern;     // the pattern fmf_match compares with each entry's
                                          // name when descending; else null
extern FmfText fmf_pattern_copy;          // the one owned copy of the argument's name part
extern std::int32_t fmf_descend;          // 1 when subdirectories are searched too, else 0
extern std::int32_t fmf_attr_flags;       // the filter flags in force
extern char fmf_spec[FMF_PATH_MAX];       // the text handed to the directory search: the
                                          // trial search text in fmf_init (cut down to
                                          // its directory there), then the search
                                          // search_text of each level that starts
extern PlatformEntry fmf_found;           // the entry that the last search call delivered
