#include "core/byte_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || (defined(__GNUC__) && defined(__i386__))
#include <emmintrin.h>
#define MORVANE_SCAN_SSE2 1
#endif

namespace core {
namespace {

// 0x7F where a byte is summed: the first n of 64 from firstSeven + 64 - n.
constexpr unsigned char firstSeven[128] = {
    0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
    0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
    0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
    0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};

#ifdef MORVANE_SCAN_SSE2
#ifdef __SSE2__
constexpr bool checkSse2 = false; // every processor the build targets has it
#define MORVANE_SSE2_FUNCTION
#else
// The 32-bit build targets processors older than SSE2 too: asked once at run time.
constexpr bool checkSse2 = true;
#define MORVANE_SSE2_FUNCTION __attribute__((target("sse2")))
#endif

bool haveSse2() {
    if constexpr (!checkSse2) {
        return true;
    } else {
        static const bool have = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("sse2") != 0;
        }();
        return have;
    }
}

MORVANE_SSE2_FUNCTION const char* findByteSse2(const char* p, std::size_t n, char c) {
    const __m128i needle = _mm_set1_epi8(c);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, needle));
        if (hits) return p + i + __builtin_ctz(static_cast<unsigned>(hits));
    }
    for (; i < n; ++i)
        if (p[i] == c) return p + i;
    return nullptr;
}

MORVANE_SSE2_FUNCTION const char* findEitherByteSse2(const char* p, std::size_t n, char a, char b) {
    const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)));
        if (hits) return p + i + __builtin_ctz(static_cast<unsigned>(hits));
    }
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b) return p + i;
    return nullptr;
}

MORVANE_SSE2_FUNCTION std::size_t asciiRunSse2(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int high = _mm_movemask_epi8(v); // the top bit of each byte
        if (high) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}
MORVANE_SSE2_FUNCTION std::size_t asciiRunNoTabSse2(const char* p, std::size_t n) {
    const __m128i tab = _mm_set1_epi8('\t');
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int stop = _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, tab)));
        if (stop) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80 && p[i] != '\t')
        ++i;
    return i;
}

MORVANE_SSE2_FUNCTION std::size_t lowSevenSum64Sse2(const unsigned char* p, std::size_t n) {
    const unsigned char* mask = firstSeven + 64 - n;
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (std::size_t k = 0; k < 64; k += 16) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + k)));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(v, zero));
    }
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sum) +
                                    _mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
}

// Helpers of the function below (a lambda would not inherit its target).
MORVANE_SSE2_FUNCTION inline __m128i set(int b) {
    return _mm_set1_epi8(static_cast<char>(b));
}
MORVANE_SSE2_FUNCTION inline __m128i gt(__m128i a, __m128i b) {
    return _mm_cmpgt_epi8(a, b);
}
MORVANE_SSE2_FUNCTION inline __m128i eq(__m128i a, __m128i b) {
    return _mm_cmpeq_epi8(a, b);
}
MORVANE_SSE2_FUNCTION inline __m128i load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
MORVANE_SSE2_FUNCTION inline unsigned bits(__m128i m) {
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// Offsets 0-7 of the bits set in a byte, in order, and how many: lead bytes
// listed without a branch per block (its count of them is different each time).
struct BitOffsets {
    alignas(16) std::uint16_t at[256][8];
    unsigned char count[256];
};
constexpr BitOffsets makeBitOffsets() {
    BitOffsets t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned c = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (b >> i & 1) t.at[b][c++] = static_cast<std::uint16_t>(i);
        t.count[b] = static_cast<unsigned char>(c);
    }
    return t;
}
constexpr BitOffsets bitOffsets = makeBitOffsets();

// What the blocks of a line have shown so far.
struct Utf8State {
    __m128i other;   // bytes from 0xF0 on left non-zero, tabs as 0xFF
    __m128i broken;  // 0xFF at an overlong form or a surrogate
    __m128i zeroed;  // per byte place, how many bytes the ASCII sum took as NUL
    __m128i base;    // the offset of the block, in each 16-bit lane
    unsigned due;    // continuation bytes owed to the block after, bit 0 its first
    unsigned bad;    // a byte where the shape of the sequences breaks
    std::uint32_t sum;
    std::size_t count, room;
};

// One block v of 16 bytes, before the same bytes one place later (the byte
// before the block first). The tail block is the line's last 16 bytes: its
// first skip ones were looked at already and are marked in drop.
MORVANE_SSE2_FUNCTION __attribute__((always_inline)) inline void
utf8Block(__m128i v, __m128i before, unsigned skip, __m128i drop, std::uint16_t* leads,
          const std::uint16_t* pairs, Utf8State& s) {
    const __m128i shifted2 = _mm_slli_epi16(v, 2); // bit 5 of each byte in its top bit
    const unsigned high = bits(v) >> skip, lead = high & (bits(_mm_slli_epi16(v, 1)) >> skip),
                   three = lead & (bits(shifted2) >> skip);
    s.other = _mm_or_si128(s.other, _mm_or_si128(_mm_subs_epu8(v, set(0xEF)), eq(v, set('\t'))));
    // A lead byte owes one continuation byte, from 0xE0 two.
    const unsigned owed = lead << 1 | three << 2 | s.due;
    s.bad |= (owed ^ (high & ~lead)) & 0xFFFF;
    s.due = owed >> 16;
    // C0 and C1 (overlong); after E0 a byte below A0 (overlong), after ED one
    // from A0 on (surrogates): those are the bytes where the one before, with
    // 0x0D flipped in when bit 5 is set, is E0.
    const __m128i flip = _mm_and_si128(gt(_mm_setzero_si128(), shifted2), set(0x0D));
    s.broken = _mm_or_si128(s.broken,
                            _mm_or_si128(eq(_mm_and_si128(v, set(0xFE)), set(0xC0)),
                                         eq(_mm_xor_si128(before, flip), set(0xE0))));
    // The ASCII summed two bytes a load, the others (and the dropped) as NUL.
    const __m128i nul = _mm_or_si128(gt(_mm_setzero_si128(), v), drop);
    s.zeroed = _mm_sub_epi8(s.zeroed, nul);
    const __m128i ascii = _mm_andnot_si128(nul, v);
    // first | second << 7 from first | second << 8
    const __m128i pair =
        _mm_sub_epi16(ascii, _mm_and_si128(_mm_srli_epi16(ascii, 1), _mm_set1_epi16(0x3F80)));
    s.sum += static_cast<std::uint32_t>(pairs[_mm_extract_epi16(pair, 0)]) +
             pairs[_mm_extract_epi16(pair, 1)] + pairs[_mm_extract_epi16(pair, 2)] +
             pairs[_mm_extract_epi16(pair, 3)] + pairs[_mm_extract_epi16(pair, 4)] +
             pairs[_mm_extract_epi16(pair, 5)] + pairs[_mm_extract_epi16(pair, 6)] +
             pairs[_mm_extract_epi16(pair, 7)];
    // A line with more leads than it has room for is not well formed (the
    // shape check says so): the list stops growing.
    if (s.count <= s.room) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(leads + s.count),
                         _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(
                                           bitOffsets.at[lead & 0xFF])),
                                       s.base));
        s.count += bitOffsets.count[lead & 0xFF];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(leads + s.count),
                         _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(
                                           bitOffsets.at[lead >> 8])),
                                       _mm_add_epi16(s.base, _mm_set1_epi16(8))));
        s.count += bitOffsets.count[lead >> 8];
    }
    s.base = _mm_add_epi16(s.base, _mm_set1_epi16(16));
}

MORVANE_SSE2_FUNCTION void utf8BlocksSse2(const char* p, std::size_t n, std::uint16_t* leads,
                                          const std::uint16_t* pairs, Utf8Blocks& out) {
    const __m128i zero = _mm_setzero_si128();
    Utf8State s{zero, zero, zero, zero, 0, 0, 0, 0, n / 2 + 1};
    const std::size_t full = n / 16, rest = n % 16;
    if (full > 0) {
        const __m128i v = load(p);
        utf8Block(v, _mm_slli_si128(v, 1), 0, zero, leads, pairs, s);
    }
    for (std::size_t k = 1; k < full; ++k)
        utf8Block(load(p + 16 * k), load(p + 16 * k - 1), 0, zero, leads, pairs, s);
    // Ones where the bytes before the tail are.
    static constexpr unsigned char dropped[32] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (rest > 0) {
        const __m128i drop = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dropped + rest));
        if (full > 0) {
            utf8Block(load(p + n - 16), load(p + n - 17), 16 - static_cast<unsigned>(rest), drop, leads,
                      pairs, s);
        } else {
            // A short line from a copy, at the end of 16 bytes.
            alignas(16) char tail[16] = {};
            std::memcpy(tail + 16 - n, p, n);
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            utf8Block(v, _mm_slli_si128(v, 1), 16 - static_cast<unsigned>(rest), drop, leads,
                      pairs, s);
        }
    }
    const __m128i zeroed = _mm_sad_epu8(s.zeroed, zero);
    const auto nuls = static_cast<std::uint32_t>(_mm_cvtsi128_si32(zeroed) +
                                                 _mm_cvtsi128_si32(_mm_srli_si128(zeroed, 8)));
    out.unsure = bits(eq(s.other, zero)) != 0xFFFF;
    out.wellFormed = (s.bad | s.due | (bits(s.broken))) == 0;
    out.leads = s.count;
    out.ascii = s.sum - nuls * (pairs[0] >> 1u);
}
#else
bool haveSse2() {
    return false;
}
std::size_t lowSevenSum64Sse2(const unsigned char*, std::size_t) {
    return 0;
}
void utf8BlocksSse2(const char*, std::size_t, std::uint16_t*, const std::uint16_t*, Utf8Blocks&) {}
const char* findByteSse2(const char*, std::size_t, char) {
    return nullptr;
}
const char* findEitherByteSse2(const char*, std::size_t, char, char) {
    return nullptr;
}
std::size_t asciiRunSse2(const char*, std::size_t) {
    return 0;
}
std::size_t asciiRunNoTabSse2(const char*, std::size_t) {
    return 0;
}
#endif

} // namespace

Utf8Blocks utf8Blocks(const char* p, std::size_t n, std::uint16_t* leads,
                      const std::uint16_t* pairs) {
    Utf8Blocks out;
    out.available = haveSse2();
    if (out.available) utf8BlocksSse2(p, n, leads, pairs, out);
    return out;
}

std::size_t lowSevenSum64(const unsigned char* p, std::size_t n) {
    if (haveSse2()) return lowSevenSum64Sse2(p, n);
    // Four bytes a word, two 16-bit sums in it (at most 32 * 127 each).
    std::uint32_t pairs = 0;
    for (std::size_t k = 0; k < 64; k += 4) {
        std::uint32_t word, mask;
        std::memcpy(&word, p + k, 4);
        std::memcpy(&mask, firstSeven + 64 - n + k, 4);
        word &= mask;
        pairs += (word & 0x00ff00ffu) + ((word >> 8) & 0x00ff00ffu);
    }
    return (pairs & 0xffffu) + (pairs >> 16);
}

const char* findByte(const char* p, std::size_t n, char c) {
    if (haveSse2()) return findByteSse2(p, n, c);
    return static_cast<const char*>(std::memchr(p, c, n));
}

const char* findEitherByte(const char* p, std::size_t n, char a, char b) {
    if (haveSse2()) return findEitherByteSse2(p, n, a, b);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == a || p[i] == b) return p + i;
    return nullptr;
}

std::size_t asciiRun(const char* p, std::size_t n) {
    if (haveSse2()) return asciiRunSse2(p, n);
    std::size_t i = 0;
    for (std::uint32_t word; i + 4 <= n; i += 4) {
        std::memcpy(&word, p + i, 4);
        if (word & 0x80808080u) break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

std::size_t asciiRunNoTab(const char* p, std::size_t n) {
    if (haveSse2()) return asciiRunNoTabSse2(p, n);
    std::size_t i = 0;
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80 && p[i] != '\t')
        ++i;
    return i;
}

} // namespace core
