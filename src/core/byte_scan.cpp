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
#else
bool haveSse2() {
    return false;
}
const char* findByteSse2(const char*, std::size_t, char) {
    return nullptr;
}
std::size_t asciiRunSse2(const char*, std::size_t) {
    return 0;
}
#endif

} // namespace

const char* findByte(const char* p, std::size_t n, char c) {
    if (haveSse2()) return findByteSse2(p, n, c);
    return static_cast<const char*>(std::memchr(p, c, n));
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

} // namespace core
