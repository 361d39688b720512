// The file matching library: expansion of one file argument into matching paths through the
// directory search, the wildcard comparison of two names, and the diagnostic line for a
// failure. All of its state is library-wide (fmf/fmf_state.h): there is one search at a time
// in the process, owned by the library from fmf_init until the next fmf_init or fmf_close.
// program_name is set once by the entry point and only read here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/directory.h"
#include "platform/platform.h"

// The program's name, written at the head of every diagnostic line. Set by main before
// anything else; when null the prefix leaves the name out.
extern const char* program_name;

// Writes one diagnostic line to standard error: the program name, the failed operation, the
// return code in signed decimal, the failed call, and the table's text for the code. Write
// failures are ignored; nothing else changes.
void report_error(std::int32_t rc, const char* operation, const char* what);

// The longest path the library builds or writes, terminating NUL included: the host's limit.
inline constexpr std::size_t FMF_PATH_MAX = PLATFORM_PATH_MAX;

// Filter flags of fmf_init. Without FMF_DIRECTORIES only entries that are not directories
// pass; with it alone only directories; with both, both kinds.
inline constexpr std::int32_t FMF_FILES = 0x0001;
inline constexpr std::int32_t FMF_DIRECTORIES = 0x0002;
// Unless FMF_ANY_ATTRIBUTES is set, an entry passes only if it is read-only, hidden and system
// exactly when the matching flag is set.
inline constexpr std::int32_t FMF_READONLY = 0x0004;
inline constexpr std::int32_t FMF_HIDDEN = 0x0008;
inline constexpr std::int32_t FMF_SYSTEM = 0x0010;
inline constexpr std::int32_t FMF_ANY_ATTRIBUTES = 0x8000;
// The two flags arguments with a meaning of their own: everything, and plain files only.
inline constexpr std::int32_t FMF_FLAGS_EVERYTHING = -1; // taken as 0x8003
inline constexpr std::int32_t FMF_FLAGS_PLAIN = 0;       // taken as FMF_FILES

// Attribute bits written by fmf_next, as the directory search reports them.
inline constexpr std::uint32_t FMF_ATTR_READONLY = PLATFORM_ATTR_READONLY;
inline constexpr std::uint32_t FMF_ATTR_HIDDEN = PLATFORM_ATTR_HIDDEN;
inline constexpr std::uint32_t FMF_ATTR_SYSTEM = PLATFORM_ATTR_SYSTEM;
inline constexpr std::uint32_t FMF_ATTR_DIRECTORY = PLATFORM_ATTR_DIRECTORY;

// Result codes of fmf_init and fmf_next besides the directory search's own.
inline constexpr int FMF_OK = 0;
inline constexpr int FMF_NO_MORE_FILES = PLATFORM_NO_MORE_FILES; // 18: no (further) match
inline constexpr int FMF_NAME_TOO_LONG = PLATFORM_NAME_TOO_LONG; // 206: a text does not fit
inline constexpr int FMF_NO_MEMORY = -2;                         // the heap ran out
// The code that diagnostics print for an exhausted heap.
inline constexpr int FMF_NO_MEMORY_CODE = PLATFORM_NOT_ENOUGH_MEMORY;

// Starts a search for the argument name, ending any earlier one. descend 1 also searches
// every subdirectory. Returns 0 when the search is open; the trial search's code when name
// matches nothing or cannot be searched, FMF_NAME_TOO_LONG when name or a text built from it
// does not fit FMF_PATH_MAX (both without a diagnostic); FMF_NO_MEMORY when the heap ran out
// (with a diagnostic). On failure no search is open and nothing stays allocated.
[[nodiscard]] int fmf_init(const char* name, std::int32_t flags, std::int32_t descend);

// Writes the next matching path, NUL-terminated, to path and its attribute bits to
// attributes, and returns 0. Otherwise neither is written, and the result is
// FMF_NO_MORE_FILES after the last match (the next call starts the search again) or when no
// search is open; FMF_NO_MEMORY when the heap ran out while descending; or the code of a
// failed directory search, FMF_NAME_TOO_LONG for a path or search text that does not fit
// included; each of the last two with a diagnostic. A failure leaves the search open: the
// next call goes on after the entry that failed.
[[nodiscard]] int fmf_next(char (&path)[FMF_PATH_MAX], std::uint32_t& attributes);

// Ends the open search, if any, and releases everything the library holds.
void fmf_close();

// Whether two names match, either or both holding ? and *: ? pairs with one byte, * covers
// the rest of one dot-separated component, and letters compare without regard to case. The
// arguments are treated alike. Returns 1 for a match, 0 for none.
[[nodiscard]] int fmf_match(const char* first, const char* second);
