#include "core/byte_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || (defined(__GNUC__) && defined(__i386__))
#include <emmintrin.h>
#define MORVANE_SCAN_SSE2 1
#endif

namespace core {
namespace {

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

MORVANE_SSE2_FUNCTION void utf8BlocksSse2(const char* p, std::size_t n, std::uint16_t* leads,
                                          Utf8Blocks& out) {
    // The last block from a copy with zeros after the line, so a sequence cut
    // by its end owes a continuation byte there. A line of 16 bytes or more
    // gives it in one move of its last 16, put where its block starts.
    const std::size_t full = n / 16, rest = n % 16;
    alignas(16) char tail[32] = {};
    if (full > 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + rest),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            tail[16 + i] = p[i];
    }
    // Signed comparisons: the high bytes are the negative ones.
    const __m128i zero = _mm_setzero_si128();
    __m128i last = zero;
    unsigned due = 0; // continuation bytes owed to the block after, bit 0 its first
    unsigned bad = 0, other = 0;
    std::size_t count = 0;
    const std::size_t room = n / 2 + 1; // leads a well-formed line can hold
    for (std::size_t k = 0; k <= full; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
            k < full ? p + 16 * k : static_cast<const char*>(tail + 16)));
        const unsigned high = bits(v), lead = high & bits(gt(v, set(0xBF))),
                       three = high & bits(gt(v, set(0xDF)));
        other |= (high & bits(gt(v, set(0xEF)))) | bits(eq(v, set('\t')));
        // A lead byte owes one continuation byte, from 0xE0 two.
        const unsigned owed = lead << 1 | three << 2 | due;
        bad |= (owed ^ (high & ~lead)) & 0xFFFF;
        due = owed >> 16;
        // The second byte's range after C0/C1 (overlong), E0 (overlong), ED (surrogates).
        const __m128i before = _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(last, 15));
        const __m128i broken =
            _mm_or_si128(_mm_or_si128(eq(v, set(0xC0)), eq(v, set(0xC1))),
                         _mm_or_si128(_mm_and_si128(eq(before, set(0xE0)), gt(set(0xA0), v)),
                                      _mm_and_si128(eq(before, set(0xED)), gt(v, set(0x9F)))));
        bad |= bits(broken);
        last = v;
        // A line with more leads than it has room for is not well formed.
        if (count > room) {
            bad |= 1;
            continue;
        }
        const auto base = static_cast<std::uint16_t>(16 * k);
        const __m128i at0 =
            _mm_load_si128(reinterpret_cast<const __m128i*>(bitOffsets.at[lead & 0xFF]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(leads + count),
                         _mm_add_epi16(at0, _mm_set1_epi16(static_cast<short>(base))));
        count += bitOffsets.count[lead & 0xFF];
        const __m128i at1 =
            _mm_load_si128(reinterpret_cast<const __m128i*>(bitOffsets.at[lead >> 8]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(leads + count),
                         _mm_add_epi16(at1, _mm_set1_epi16(static_cast<short>(base + 8))));
        count += bitOffsets.count[lead >> 8];
    }
    out.unsure = other != 0;
    out.wellFormed = (bad | due) == 0;
    out.leads = count;
}
#else
bool haveSse2() {
    return false;
}
void utf8BlocksSse2(const char*, std::size_t, std::uint16_t*, Utf8Blocks&) {}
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

Utf8Blocks utf8Blocks(const char* p, std::size_t n, std::uint16_t* leads) {
    Utf8Blocks out;
    out.available = haveSse2();
    if (out.available) utf8BlocksSse2(p, n, leads, out);
    return out;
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
