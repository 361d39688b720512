// The scan compares sixty-four bytes at a time against LF and CR and works on the bit masks.
// Between two LFs of one block there are fewer than sixty-four bytes, so only the gap before
// the first LF of a block can make a piece too long.
#include "engine/scan.h"

#include <cstring>

#include "engine/window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
constexpr std::size_t BLOCK = 64;

// Bit k of the result is set when byte k of the block equals the byte in pattern.
std::uint64_t match_mask(const __m128i (&block)[4], __m128i pattern) {
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        auto bits =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[part], pattern)));
        mask |= std::uint64_t{bits} << (16 * part);
    }
    return mask;
}

bool has_byte(const __m128i (&block)[4], __m128i pattern) {
    __m128i any = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block[0], pattern), _mm_cmpeq_epi8(block[1], pattern)),
        _mm_or_si128(_mm_cmpeq_epi8(block[2], pattern), _mm_cmpeq_epi8(block[3], pattern)));
    return _mm_movemask_epi8(any) != 0;
}

unsigned lowest_bit(std::uint64_t mask) {
    return static_cast<unsigned>(__builtin_ctzll(mask));
}

unsigned highest_bit(std::uint64_t mask) {
    return 63u - static_cast<unsigned>(__builtin_clzll(mask));
}
#endif

} // namespace

std::size_t plain_run(const char* bytes, std::size_t n, std::size_t carried) {
    // Everything before the first CR may pass; the CR itself needs the cutting of pieces.
    const void* cr = std::memchr(bytes, '\r', n);
    std::size_t limit =
        cr == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(cr) - bytes);

    // Every line between two look-ups fits a piece when the last LF within a piece's length
    // plus its terminator is found; the search from the back finds it after a line or so.
    std::size_t run = 0;
    std::size_t room = carried >= STREAM_PIECE_MAX ? 0 : STREAM_PIECE_MAX - carried;
    while (run < limit) {
        std::size_t span = limit - run < room + 1 ? limit - run : room + 1;
        const void* lf = memrchr(bytes + run, '\n', span);
        if (lf == nullptr) {
            break;
        }
        run = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) + 1;
        room = STREAM_PIECE_MAX;
    }
    return run;
}

PlainRun plain_lines(const char* bytes, std::size_t n, std::size_t carried,
                     std::uint64_t max_lines) {
    PlainRun run{0, 0};
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::size_t gap = carried; // content bytes since the last LF of the run
    for (std::size_t i = 0; i + BLOCK <= n && run.lf_count < max_lines; i += BLOCK) {
        const __m128i block[4] = {
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 32)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 48)),
        };
        std::uint64_t lf_mask = match_mask(block, lf);
        bool stop = false;
        if (has_byte(block, cr)) {
            // Only the LFs before the first CR belong to the run.
            std::uint64_t cr_mask = match_mask(block, cr);
            lf_mask &= (cr_mask & (0 - cr_mask)) - 1;
            stop = true;
        }
        if (lf_mask == 0) {
            gap += BLOCK;
            if (stop || gap > STREAM_PIECE_MAX) {
                return run;
            }
            continue;
        }
        if (gap + lowest_bit(lf_mask) > STREAM_PIECE_MAX) {
            return run;
        }
        auto lines = static_cast<std::uint64_t>(__builtin_popcountll(lf_mask));
        while (lines > max_lines - run.lf_count) {
            // Keep just the wanted number of lines: drop the highest LFs.
            lf_mask &= ~(std::uint64_t{1} << highest_bit(lf_mask));
            --lines;
            stop = true;
        }
        unsigned last = highest_bit(lf_mask);
        run.length = i + last + 1;
        run.lf_count += lines;
        gap = BLOCK - 1 - last;
        if (stop) {
            return run;
        }
    }
#else
    // Without vector compares every byte goes through the exact cutting of pieces.
    (void)bytes;
    (void)n;
    (void)carried;
    (void)max_lines;
#endif
    return run;
}
