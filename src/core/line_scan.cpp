#include "core/line_scan.h"

#include <array>
#include <cstring>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define MORVANE_LINE_SCAN 1
#endif

namespace core {
namespace {
// The values of AsciiRows::splat, in order.
constexpr std::uint8_t splatValues[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xFF,
                                          0x09, 0xF0, 0xC0, 0xE0, 0xFE, 0xED, 0xA0, 0x9F};
} // namespace

AsciiRows makeAsciiRows(const int* widths) {
    AsciiRows out;
    for (std::size_t b = 0; b < 128; ++b)
        if (widths[b] < 0 || widths[b] > 0xFF) return out;
    for (std::size_t b = 0; b < 128; ++b) {
        const auto entry = static_cast<std::uint8_t>(widths[b] ^ (b >= 16 ? widths[b - 16] : 0));
        out.rows[(b >> 4) * 32 + (b & 15)] = out.rows[(b >> 4) * 32 + 16 + (b & 15)] = entry;
    }
    for (std::size_t i = 0; i < out.splat.size(); ++i)
        out.splat[i].fill(splatValues[i]);
    out.ok = true;
    return out;
}

namespace {

#ifdef MORVANE_LINE_SCAN
#define MORVANE_AVX2 __attribute__((target("avx2,popcnt")))

// For each set of up to eight 16-bit lanes, the byte shuffle that moves them
// to the front in order: the compress AVX2 lacks.
struct Compress {
    alignas(16) std::uint8_t shuffle[256][16];
};
constexpr Compress makeCompress() {
    Compress t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
            if (m >> lane & 1) {
                t.shuffle[m][2 * k] = static_cast<std::uint8_t>(2 * lane);
                t.shuffle[m][2 * k + 1] = static_cast<std::uint8_t>(2 * lane + 1);
                ++k;
            }
        for (unsigned j = 2 * k; j < 16; ++j)
            t.shuffle[m][j] = 0x80;
    }
    return t;
}
constexpr Compress compress = makeCompress();

// 0xFF for the bytes of 32 from the skip-th on, from later + 32 - skip.
constexpr std::uint8_t later[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct State {
    __m256i sum;    // the ASCII advances, in four 64-bit lanes
    __m256i bad;    // non-zero where the sequences break
    __m256i unsure; // non-zero at a tab or a byte from 0xF0 on
    std::size_t count = 0, room = 0;
};

template <int B> constexpr std::size_t splatIndex() {
    for (std::size_t i = 0; i < 16; ++i)
        if (splatValues[i] == static_cast<std::uint8_t>(B)) return i;
    throw "not among the values"; // a compile-time error
}
template <int B> MORVANE_AVX2 inline __m256i bytes(const AsciiRows& t) {
    constexpr std::size_t i = splatIndex<B>();
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.splat[i].data()));
}
MORVANE_AVX2 inline std::uint32_t bits(__m256i m) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}
MORVANE_AVX2 inline __m256i load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Row j's entry for each byte of v: v - 16 j has its top bit set below the
// row, and names the entry in its four low bits.
template <int J> MORVANE_AVX2 inline __m256i row(const AsciiRows& t, __m256i v) {
    const __m256i entries =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.rows.data() + 32 * J));
    if constexpr (J == 0)
        return _mm256_shuffle_epi8(entries, v);
    else
        return _mm256_shuffle_epi8(entries, _mm256_sub_epi8(v, bytes<16 * J>(t)));
}

// The code point of the character a lead byte starts, in each 16-bit lane:
// w holds the lead byte over the one after it, c the byte after that. The
// bytes' marker bits are taken off as one constant per length (16-bit lanes
// drop what is shifted past them: a three-byte lead's top four bits).
MORVANE_AVX2 inline __m256i points(__m256i w, __m256i c) {
    // lead * 64 + next, which no lead can take past 16 signed bits
    const __m256i raw = _mm256_maddubs_epi16(w, _mm256_set1_epi16(0x4001));
    const __m256i two = _mm256_sub_epi16(raw, _mm256_set1_epi16(0x3080));
    const __m256i three =
        _mm256_add_epi16(_mm256_slli_epi16(raw, 6), _mm256_sub_epi16(c, _mm256_set1_epi16(0x2080)));
    // A lead from 0xE0 on: w from 0xE000, which as a signed lane is above -8193.
    return _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(w, _mm256_set1_epi16(-8193)));
}

MORVANE_AVX2 inline void list(__m128i lanes, unsigned mask, std::uint16_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                 compress.shuffle[mask]))));
}

// The bytes one place on from v's, the last one zero (past the line's end).
MORVANE_AVX2 inline __m256i onePlaceOn(__m256i v) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 1);
}

template <int B>
MORVANE_AVX2 inline __m256i atLeast(const AsciiRows& t, __m256i v) { // 0xFF where v >= B, unsigned
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, bytes<B>(t)), v);
}

// The sum of four 64-bit lanes.
MORVANE_AVX2 inline std::uint32_t total(__m256i v) {
    const __m128i x = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_add_epi64(x, _mm_unpackhi_epi64(x, x))));
}

// One block: v its 32 bytes, next1 and next2 the bytes one and two places on
// (zero past the line's end). skip: its first bytes were looked at already
// (the last block of a line is its last 32 bytes).
MORVANE_AVX2 __attribute__((always_inline)) inline void block(__m256i v, __m256i next1,
                                                              __m256i next2, unsigned skip,
                                                              const AsciiRows& t,
                                                              std::uint16_t* out, State& s) {
    const __m256i w =
        _mm256_xor_si256(_mm256_xor_si256(_mm256_xor_si256(row<0>(t, v), row<1>(t, v)),
                                          _mm256_xor_si256(row<2>(t, v), row<3>(t, v))),
                         _mm256_xor_si256(_mm256_xor_si256(row<4>(t, v), row<5>(t, v)),
                                          _mm256_xor_si256(row<6>(t, v), row<7>(t, v))));
    __m256i counted = _mm256_cmpgt_epi8(v, bytes<-1>(t)); // ASCII
    if (skip) counted = _mm256_and_si256(counted, load(later + 32 - skip));
    s.sum = _mm256_add_epi64(s.sum,
                             _mm256_sad_epu8(_mm256_and_si256(w, counted), _mm256_setzero_si256()));
    s.unsure = _mm256_or_si256(s.unsure, _mm256_cmpeq_epi8(v, bytes<'\t'>(t)));
    // The checks below look at each byte and the two after it, so they can
    // be left out only where those are ASCII too (in the last block, its
    // new bytes: the ones after them are new too, or past the end).
    if ((skip ? bits(v) & (~0u << skip) : bits(_mm256_or_si256(v, next2))) == 0) return;
    s.unsure = _mm256_or_si256(s.unsure, atLeast<0xF0>(t, v));
    // The byte two places on is a continuation byte exactly when the one
    // before it is a lead byte or this one leads three bytes. (The line's
    // first two bytes are the caller's.) Bytes looked at already are
    // looked at again, with the same outcome.
    const __m256i cont2 = _mm256_cmpgt_epi8(bytes<-64>(t), next2); // 0x80-0xBF
    const __m256i owed2 = _mm256_or_si256(atLeast<0xC0>(t, next1), atLeast<0xE0>(t, v));
    // C0 and C1 (overlong); after E0 a byte below A0 (overlong), after ED one
    // from A0 on (surrogates).
    const __m256i overlong = _mm256_cmpeq_epi8(_mm256_and_si256(v, bytes<0xFE>(t)), bytes<0xC0>(t));
    const __m256i afterE0 = _mm256_and_si256(_mm256_cmpeq_epi8(v, bytes<0xE0>(t)),
                                             _mm256_cmpgt_epi8(bytes<-96>(t), next1));
    const __m256i afterED = _mm256_and_si256(_mm256_cmpeq_epi8(v, bytes<0xED>(t)),
                                             _mm256_cmpgt_epi8(next1, bytes<-97>(t)));
    s.bad = _mm256_or_si256(
        s.bad, _mm256_or_si256(_mm256_xor_si256(cont2, owed2),
                               _mm256_or_si256(overlong, _mm256_or_si256(afterE0, afterED))));

    // A line with more leads than room is not well formed: the list stops.
    const std::uint32_t lead = bits(atLeast<0xC0>(t, v)) & (~0u << skip);
    if (lead == 0 || s.count > s.room) return;
    const __m256i zero = _mm256_setzero_si256();
    // Lanes of the low unpack: bytes 0-7 and 16-23; of the high one: 8-15 and 24-31.
    const __m256i low = points(_mm256_unpacklo_epi8(next1, v), _mm256_unpacklo_epi8(next2, zero));
    const __m256i highLanes =
        points(_mm256_unpackhi_epi8(next1, v), _mm256_unpackhi_epi8(next2, zero));
    // Each set's place counted from the leads before it, not from the set
    // before's count: the four stores do not wait on one another.
    std::uint16_t* at = out + s.count;
    list(_mm256_castsi256_si128(low), lead & 0xFF, at);
    list(_mm256_castsi256_si128(highLanes), lead >> 8 & 0xFF, at + __builtin_popcount(lead & 0xFF));
    list(_mm256_extracti128_si256(low, 1), lead >> 16 & 0xFF,
         at + __builtin_popcount(lead & 0xFFFF));
    list(_mm256_extracti128_si256(highLanes, 1), lead >> 24,
         at + __builtin_popcount(lead & 0xFFFFFF));
    s.count += static_cast<std::size_t>(__builtin_popcount(lead));
}

// The advances of the listed code points, eight at a time: the list is
// made up to a multiple of eight with code point 0, whose entry in the plane's
// table is 0. (A loop a character would end at a different count on most
// lines, a mispredicted branch each.) An unmeasured character's entry alone
// takes the sum to planeUnmeasured, so only a sum from there on has the
// entries' marks looked at (measured characters that wide in one line are
// rare): one sum, which a 32-bit build keeps in a register, and three
// instructions a character. (Two sums did not fit its registers; out of line
// they cost a call and its saved registers a line.)
__attribute__((always_inline)) inline std::uint32_t planeWidths(const std::uint16_t* k,
                                                                std::size_t count,
                                                                const std::uint16_t* plane,
                                                                std::uint32_t& marks) {
    std::uint32_t x = 0;
    const std::uint16_t* const end = k + count;
    for (const std::uint16_t* at = k; at < end; at += 8)
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            x += plane[at[j]];
    marks = 0;
    if (x >= planeUnmeasured)
        for (const std::uint16_t* at = k; at < end; ++at)
            marks |= plane[*at];
    return x;
}

// n at least 32: every load stays within the line.
MORVANE_AVX2 LineKind scanAvx2(const char* p, std::size_t n, const AsciiRows& t,
                               const std::uint16_t* plane, std::uint32_t averageWidth,
                               std::uint32_t& width) {
    // The code points listed (the stores are of eight at a time).
    std::uint16_t out[lineScanLimit / 2 + 48];
    State s;
    s.sum = s.bad = s.unsure = _mm256_setzero_si256();
    s.room = n / 2 + 1;
    std::size_t i = 0;
    const AsciiRows* table = &t;
    for (; i + 34 <= n; i += 32) {
        // The table's address made anew each step: otherwise GCC copies all
        // of it to the stack on every call, to read it from there.
        __asm__("" : "+r"(table));
        block(load(p + i), load(p + i + 1), load(p + i + 2), 0, *table, out, s);
    }
    // Left: at most 33 bytes. Of 33, the first one more block (its byte two
    // places on from the last is past the end).
    if (n - i == 33) {
        const __m256i next1 = load(p + i + 1);
        block(load(p + i), next1, onePlaceOn(next1), 0, t, out, s);
        i += 32;
    }
    if (const std::size_t rest = n - i) {
        const __m256i v = load(p + n - 32), next1 = onePlaceOn(v);
        block(v, next1, onePlaceOn(next1), static_cast<unsigned>(32 - rest), t, out, s);
    }
    if (!_mm256_testz_si256(s.unsure, s.unsure)) return LineKind::unsure;
    const std::uint32_t ascii = total(s.sum);
    // The first byte is no continuation byte, the second one only after a lead byte.
    const auto b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]);
    if ((b0 & 0xC0) == 0x80 || ((b1 & 0xC0) == 0x80) != (b0 >= 0xC0) ||
        !_mm256_testz_si256(s.bad, s.bad))
        return LineKind::notUtf8;
    // Well formed and no lead byte: every byte is ASCII (a continuation
    // byte would have broken a sequence).
    if (s.count == 0) {
        width = ascii;
        return LineKind::ascii;
    }
    if (!plane) {
        width = ascii + static_cast<std::uint32_t>(s.count) * averageWidth;
        return LineKind::utf8;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + s.count), _mm_setzero_si128());
    std::uint32_t marks = 0;
    const std::uint32_t x = ascii + planeWidths(out, s.count, plane, marks);
    if (marks & planeUnmeasured) return LineKind::unsure;
    width = x;
    return LineKind::utf8;
}

bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    }();
    return have;
}
#else
bool haveAvx2() {
    return false;
}
LineKind scanAvx2(const char*, std::size_t, const AsciiRows&, const std::uint16_t*, std::uint32_t,
                  std::uint32_t&) {
    return LineKind::unsure;
}
#endif

} // namespace

namespace detail {
bool lineScanOn = haveAvx2();
}

LineKind scanLine(const char* p, std::size_t n, const AsciiRows& rows, const std::uint16_t* plane,
                  std::uint32_t averageWidth, std::uint32_t& width) {
    return scanAvx2(p, n, rows, plane, averageWidth, width);
}

void useLineScan(bool use) {
    detail::lineScanOn = use && haveAvx2();
}

} // namespace core
