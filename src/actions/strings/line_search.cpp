#include "line_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "ansi_chars.h"
#include "sys.h"
#include "text.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define OV_HAVE_VECTOR_PATHS 1
#define OV_SSE2 __attribute__((target("sse2")))
#define OV_AVX2 __attribute__((target("avx2")))
#define OV_AVX2_POPCNT __attribute__((target("avx2,popcnt")))
#endif

namespace ov::strings {

namespace detail {
namespace {

bool is_break(char c) { return c == '\r' || c == '\n'; }

std::uint64_t count_breaks_plain(const char* b, const char* e) {
    std::uint64_t n = 0;
    for (const char* p = b; p < e; ++p) {
        if (*p == '\n')
            ++n;
        else if (*p == '\r' && !(p + 1 < e && p[1] == '\n'))
            ++n;
    }
    return n;
}

const char* find_break_plain(const char* b, const char* e) {
    while (b < e && !is_break(*b)) ++b;
    return b;
}

const char* find_zero_plain(const char* b, const char* e) {
    const void* z = std::memchr(b, 0, static_cast<std::size_t>(e - b));
    return z ? static_cast<const char*>(z) : e;
}

const char* find_bytes_plain(const char* b, const char* e, const char* needle, std::size_t m) {
    if (static_cast<std::size_t>(e - b) < m) return nullptr;
    const char* last = e - m;
    for (const char* p = b; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, needle, m) == 0) return p;
    }
    return nullptr;
}

// The whole needle at p, as it stands or through the upper-casing table.
template <bool Folded>
inline bool matches_at(const char* p, const MatchPlan& plan) {
    if constexpr (Folded) {
        for (std::size_t j = 0; j < plan.size; ++j)
            if (plan.upper[static_cast<unsigned char>(p[j])] != plan.needle[j]) return false;
        return true;
    } else {
        return std::memcmp(p, plan.needle, plan.size) == 0;
    }
}

// The first of the starts a mask marks (bit k: the start at p + k) where the whole needle is.
template <bool Folded, class Mask>
inline const char* first_match(const char* p, Mask mask, const MatchPlan& plan) {
    for (; mask; mask &= mask - 1) {
        const char* at = p + std::countr_zero(mask);
        ++plan.probes;
        if (matches_at<Folded>(at, plan)) return at;
    }
    return nullptr;
}

// Every start in [b, e - size] in turn: for the ends of the vector loops, and machines without.
template <bool Folded>
const char* find_match_plain(const char* b, const char* e, const MatchPlan& plan) {
    if (static_cast<std::size_t>(e - b) < plan.size) return nullptr;
    const char* last = e - plan.size;
    const unsigned char first = static_cast<unsigned char>(plan.needle[plan.second_offset]);
    for (const char* p = b; p <= last; ++p) {
        const unsigned char c = static_cast<unsigned char>(p[plan.second_offset]);
        if ((Folded ? static_cast<unsigned char>(plan.upper[c]) : c) == first && matches_at<Folded>(p, plan)) return p;
    }
    return nullptr;
}

#ifdef OV_HAVE_VECTOR_PATHS
// Every x86 that runs a current Windows has SSE2; the AVX2 level also takes POPCNT, and needs
// the system to keep the wide registers across thread switches (XGETBV).
Isa detect_isa() {
    if (!cpu_has_sse2()) return Isa::plain;
    unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    if (!__get_cpuid(1, &a1, &b1, &c1, &d1) || !(c1 & bit_OSXSAVE) || !(c1 & bit_AVX) || !(c1 & bit_POPCNT))
        return Isa::sse2;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6) return Isa::sse2;
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (!__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) || !(b7 & bit_AVX2)) return Isa::sse2;
    return Isa::avx2;
}
#else
Isa detect_isa() { return Isa::plain; }
#endif

// What the processor offers does not change while the module is loaded.
const Isa g_best = detect_isa();

#ifdef OV_HAVE_VECTOR_PATHS
OV_SSE2 inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
OV_AVX2 inline __m256i load32(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

OV_SSE2 std::uint64_t count_breaks_sse2(const char* b, const char* e) {
    const std::size_t n = static_cast<std::size_t>(e - b);
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    std::uint64_t total = 0;
    std::size_t i = 0;
    // Each block also looks at the byte after it (a CR followed by an LF is one break).
    while (i + 17 <= n) {
        __m128i acc = zero;
        for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
            __m128i v = load16(b + i), w = load16(b + i + 1);
            __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(v, cr));
            acc = _mm_sub_epi8(acc, _mm_or_si128(_mm_cmpeq_epi8(v, lf), lone_cr));
        }
        __m128i sums = _mm_sad_epu8(acc, zero);
        total += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return total + count_breaks_plain(b + i, e);
}

OV_AVX2 inline __m256i breaks_at(const char* p, __m256i lf, __m256i cr) {
    __m256i v = load32(p), w = load32(p + 1);
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_andnot_si256(_mm256_cmpeq_epi8(w, lf), _mm256_cmpeq_epi8(v, cr)));
}

OV_AVX2 std::uint64_t sum_bytes(__m256i acc) {
    __m256i sums = _mm256_sad_epu8(acc, _mm256_setzero_si256());
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(half)) +
           static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
}

OV_AVX2 std::uint64_t count_breaks_avx2(const char* b, const char* e) {
    const std::size_t n = static_cast<std::size_t>(e - b);
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    std::uint64_t total = 0;
    std::size_t i = 0;
    // 64 bytes a round, each block with the byte after it; a byte counter holds 255 rounds.
    while (i + 65 <= n) {
        const std::size_t rounds = std::min<std::size_t>((n - 1 - i) / 64, 255);
        __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
        for (const char *p = b + i, *stop = b + i + rounds * 64; p != stop; p += 64) {
            acc0 = _mm256_sub_epi8(acc0, breaks_at(p, lf, cr));
            acc1 = _mm256_sub_epi8(acc1, breaks_at(p + 32, lf, cr));
        }
        i += rounds * 64;
        total += sum_bytes(acc0) + sum_bytes(acc1);
    }
    if (i + 33 <= n) {
        total += sum_bytes(_mm256_sub_epi8(_mm256_setzero_si256(), breaks_at(b + i, lf, cr)));
        i += 32;
    }
    return total + count_breaks_plain(b + i, e);
}

// The breaks before the first zero byte, in the same pass; *zero: where it is, or e.
OV_AVX2 std::uint64_t count_breaks_to_zero_avx2(const char* b, const char* e, const char** zero);

OV_SSE2 const char* find_break_sse2(const char* b, const char* e) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; e - b >= 16; b += 16) {
        __m128i v = load16(b);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        if (mask) return b + __builtin_ctz(mask);
    }
    return find_break_plain(b, e);
}

OV_AVX2 const char* find_break_avx2(const char* b, const char* e) {
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    for (; e - b >= 32; b += 32) {
        __m256i v = load32(b);
        unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr))));
        if (mask) return b + __builtin_ctz(mask);
    }
    return find_break_plain(b, e);
}

OV_SSE2 const char* find_zero_sse2(const char* b, const char* e) {
    const __m128i zero = _mm_setzero_si128();
    for (; e - b >= 16; b += 16) {
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(b), zero)));
        if (mask) return b + __builtin_ctz(mask);
    }
    while (b < e && *b) ++b;
    return b;
}

OV_AVX2 const char* find_zero_avx2(const char* b, const char* e) {
    const __m256i zero = _mm256_setzero_si256();
    for (; e - b >= 64; b += 64) {
        __m256i v = _mm256_min_epu8(load32(b), load32(b + 32));
        if (!_mm256_testz_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(v, zero))) break;
    }
    for (; e - b >= 32; b += 32) {
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(b), zero)));
        if (mask) return b + __builtin_ctz(mask);
    }
    while (b < e && *b) ++b;
    return b;
}

OV_AVX2 std::uint64_t count_breaks_to_zero_avx2(const char* b, const char* e, const char** zero) {
    const std::size_t n = static_cast<std::size_t>(e - b);
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), nul = _mm256_setzero_si256();
    std::uint64_t total = 0;
    const char* p = b;
    while (static_cast<std::size_t>(p - b) + 65 <= n) {
        const std::size_t rounds = std::min<std::size_t>((n - 1 - static_cast<std::size_t>(p - b)) / 64, 255);
        const char* stop = p + rounds * 64;
        __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
        for (; p != stop; p += 64) {
            __m256i v0 = load32(p), v1 = load32(p + 32);
            __m256i z = _mm256_cmpeq_epi8(_mm256_min_epu8(v0, v1), nul);
            if (!_mm256_testz_si256(z, z)) break;
            acc0 = _mm256_sub_epi8(acc0, breaks_at(p, lf, cr));
            acc1 = _mm256_sub_epi8(acc1, breaks_at(p + 32, lf, cr));
        }
        total += sum_bytes(acc0) + sum_bytes(acc1);
        if (p != stop) break;  // a zero in the next 64 bytes
    }
    *zero = find_zero_avx2(p, e);
    return total + count_breaks_avx2(p, *zero);
}

// Membership of a class, one vector of text bytes at a time.
template <int Kind>
OV_SSE2 inline __m128i in_class_sse2(__m128i v, __m128i fold, __m128i x0, __m128i x1, __m128i x2) {
    if constexpr (Kind == 0) {
        return _mm_cmpeq_epi8(v, x0);
    } else if constexpr (Kind == 1) {
        return _mm_cmpeq_epi8(_mm_or_si128(v, fold), x0);
    } else {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, x0), _mm_cmpeq_epi8(v, x1)), _mm_cmpeq_epi8(v, x2));
    }
}

template <int Kind>
OV_AVX2 inline __m256i in_class_avx2(__m256i v, __m256i fold, __m256i x0, __m256i x1, __m256i x2) {
    if constexpr (Kind == 0) {
        return _mm256_cmpeq_epi8(v, x0);
    } else if constexpr (Kind == 1) {
        return _mm256_cmpeq_epi8(_mm256_or_si256(v, fold), x0);
    } else {
        return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, x0), _mm256_cmpeq_epi8(v, x1)),
                               _mm256_cmpeq_epi8(v, x2));
    }
}

inline char value(const ByteClass& c, int i) { return static_cast<char>(c.values[i]); }

// Candidates are the starts where the text bytes at both filter offsets are in their
// classes; only those are checked in full.
template <int K1, int K2, bool Folded>
OV_SSE2 const char* find_match_sse2(const char* b, const char* e, const MatchPlan& plan) {
    const std::size_t n = static_cast<std::size_t>(e - b), m = plan.size;
    if (n < m) return nullptr;
    const std::size_t starts = n - m + 1;
    const char* p1 = b + plan.first_offset;
    const char* p2 = b + plan.second_offset;
    const ByteClass &c1 = plan.first, &c2 = plan.second;
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(c1.fold)), a0 = _mm_set1_epi8(value(c1, 0)),
                  a1 = _mm_set1_epi8(value(c1, 1)), a2 = _mm_set1_epi8(value(c1, 2));
    const __m128i f2 = _mm_set1_epi8(static_cast<char>(c2.fold)), b0 = _mm_set1_epi8(value(c2, 0)),
                  b1 = _mm_set1_epi8(value(c2, 1)), b2 = _mm_set1_epi8(value(c2, 2));
    auto candidates = [&](std::size_t i) OV_SSE2 {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(in_class_sse2<K1>(load16(p1 + i), f1, a0, a1, a2),
                                                                     in_class_sse2<K2>(load16(p2 + i), f2, b0, b1, b2))));
    };
    std::size_t i = 0;
    for (; i + 16 <= starts; i += 16)
        if (unsigned mask = candidates(i))
            if (const char* p = first_match<Folded>(b + i, mask, plan)) return p;
    // The last starts as one more block that overlaps starts already found wanting.
    if (i < starts && starts >= 16) return first_match<Folded>(b + starts - 16, candidates(starts - 16), plan);
    return find_match_plain<Folded>(b + i, e, plan);
}

// As above, 64 starts a round: the rare candidate costs one branch per round.
template <int K1, int K2, bool Folded>
OV_AVX2 const char* find_match_avx2(const char* b, const char* e, const MatchPlan& plan) {
    const std::size_t n = static_cast<std::size_t>(e - b), m = plan.size;
    if (n < m) return nullptr;
    const std::size_t starts = n - m + 1;
    const char* p1 = b + plan.first_offset;
    const char* p2 = b + plan.second_offset;
    const ByteClass &c1 = plan.first, &c2 = plan.second;
    const __m256i f1 = _mm256_set1_epi8(static_cast<char>(c1.fold)), a0 = _mm256_set1_epi8(value(c1, 0)),
                  a1 = _mm256_set1_epi8(value(c1, 1)), a2 = _mm256_set1_epi8(value(c1, 2));
    const __m256i f2 = _mm256_set1_epi8(static_cast<char>(c2.fold)), b0 = _mm256_set1_epi8(value(c2, 0)),
                  b1 = _mm256_set1_epi8(value(c2, 1)), b2 = _mm256_set1_epi8(value(c2, 2));
    auto candidates = [&](std::size_t i) OV_AVX2 {
        return _mm256_and_si256(in_class_avx2<K1>(load32(p1 + i), f1, a0, a1, a2),
                                in_class_avx2<K2>(load32(p2 + i), f2, b0, b1, b2));
    };
    std::size_t i = 0;
    for (; i + 64 <= starts; i += 64) {
        __m256i lo = candidates(i), hi = candidates(i + 32);
        if (_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi))) continue;
        const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
        if (const char* p = first_match<Folded>(b + i, mask, plan)) return p;
    }
    // Then blocks of 32, the last one overlapping starts already found wanting.
    while (i < starts && starts >= 32) {
        if (i + 32 > starts) i = starts - 32;
        if (const char* p = first_match<Folded>(b + i, static_cast<unsigned>(_mm256_movemask_epi8(candidates(i))), plan))
            return p;
        i += 32;
    }
    return i < starts ? find_match_plain<Folded>(b + i, e, plan) : nullptr;
}

// Line breaks in [b, e), the byte at e looked at for a CR's LF.
inline std::uint32_t breaks_before(const char* b, const char* e) {
    std::uint32_t n = 0;
    for (const char* p = b; p < e; ++p) n += *p == '\n' || (*p == '\r' && p[1] != '\n');
    return n;
}

// Whether a start that the filter let through in a block of the quiet pass (bit k of mask:
// the start at p + k) holds the whole needle, or may: one whose bytes run past bytes_end is
// left to the slower search.
inline bool block_may_match(const char* p, std::uint32_t mask, const char* bytes_end, const MatchPlan& plan) {
    for (; mask; mask &= mask - 1) {
        const char* at = p + std::countr_zero(mask);
        if (static_cast<std::size_t>(bytes_end - at) < plan.size) return true;
        ++plan.probes;
        if (plan.upper ? matches_at<true>(at, plan) : matches_at<false>(at, plan)) return true;
    }
    return false;
}

// The plan's further offsets narrow the candidates of the block at q (for the starts from
// q less the rarer byte's offset; extra: the offsets from there). Inlined, so that the
// candidates stay in registers.
OV_AVX2 __attribute__((always_inline)) inline void narrow(const char* q, const std::ptrdiff_t* extra, int extras,
                                                          const MatchPlan& plan, __m256i& h0, __m256i& h1) {
    for (int k = 0; k < extras; ++k) {
        const ByteClass& c = plan.extra[k];
        const __m256i f = _mm256_set1_epi8(static_cast<char>(c.fold)), x = _mm256_set1_epi8(value(c, 0));
        h0 = _mm256_and_si256(h0, _mm256_cmpeq_epi8(_mm256_or_si256(load32(q + extra[k]), f), x));
        h1 = _mm256_and_si256(h1, _mm256_cmpeq_epi8(_mm256_or_si256(load32(q + extra[k] + 32), f), x));
    }
}

// The pass over quiet text. It goes by blocks of 64 bytes at q, the rarer filter byte's
// places for the 64 starts from q - orare, so that one pair of loads serves every test: for
// the rarer filter byte and for a byte below 14. Only a block with either is looked at again:
// its starts that the other filter bytes also let through are checked in full, and one that
// holds the needle, or a zero byte, ends the pass; otherwise the block has its breaks
// counted. A break at p is an LF at p, or a CR at p not followed by an LF; in a
// block [q, q + 64) that is the number of bytes at which a CR stands or the next byte is an
// LF, plus an LF at q, less an LF at q + 64. The count goes through bit masks into a general
// register: in 32-bit code a vector counter would not stay in one.
// Dense: for a text where most blocks have the rarer byte, so that the question whether a
// block is quiet would be answered wrongly half the time: every block has every filter offset
// tested, and only a candidate or a zero byte branches; its breaks are counted in every block
// too, or (Sparse, for long lines) only in one that holds a byte below 14.
// KR, KS: the class kinds of the rarer filter byte and of the other.
template <int KR, int KS, bool Dense, bool Sparse>
OV_AVX2_POPCNT const char* skip_quiet_avx2(const char* b, const char* starts_end, const char* bytes_end,
                                           const MatchPlan& plan, std::uint64_t* breaks) {
    const bool second_rarer = plan.second_rarer;
    const std::size_t orare = second_rarer ? plan.second_offset : plan.first_offset;
    const std::size_t oother = second_rarer ? plan.first_offset : plan.second_offset;
    const std::ptrdiff_t other = static_cast<std::ptrdiff_t>(oother) - static_cast<std::ptrdiff_t>(orare);
    // A block reads 64 bytes at q and at each other filter offset, and the byte after its own 64.
    std::ptrdiff_t ahead = std::max<std::ptrdiff_t>(other, 1);
    std::ptrdiff_t extra[MatchPlan::kMostExtras] = {};
    const int extras = plan.extras;
    for (int k = 0; k < extras; ++k) {
        extra[k] = static_cast<std::ptrdiff_t>(plan.extra_offsets[k]) - static_cast<std::ptrdiff_t>(orare);
        ahead = std::max(ahead, extra[k]);
    }
    const std::ptrdiff_t reach = 64 + ahead;
    const char* q = b + orare;
    if (starts_end - b < 64 || bytes_end - q < reach) return b;
    const char* last = std::min(starts_end - 64 + orare, bytes_end - reach);
    const ByteClass &cr_ = second_rarer ? plan.second : plan.first, &cs_ = second_rarer ? plan.first : plan.second;
    const __m256i f1 = _mm256_set1_epi8(static_cast<char>(cr_.fold)), a0 = _mm256_set1_epi8(value(cr_, 0)),
                  a1 = _mm256_set1_epi8(value(cr_, 1)), a2 = _mm256_set1_epi8(value(cr_, 2));
    const __m256i f2 = _mm256_set1_epi8(static_cast<char>(cs_.fold)), b0 = _mm256_set1_epi8(value(cs_, 0)),
                  b1 = _mm256_set1_epi8(value(cs_, 1)), b2 = _mm256_set1_epi8(value(cs_, 2));
    __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), low = _mm256_set1_epi8(14);
    // Opaque to the compiler, so that it keeps them (in a register or on the stack) rather
    // than building them afresh in every round.
    __asm__("" : "+x"(lf), "+x"(cr), "+x"(low));
    // The bytes before the first block are tested one by one: a zero byte among them ends the
    // pass before it starts.
    for (const char* p = b; p < q; ++p)
        if (*p == '\0') return b;
    // Breaks from b on; a stretch lies within one text of less than 4 GiB.
    std::uint32_t total = breaks_before(b, q);
    for (; q <= last; q += 64) {
        const __m256i v0 = load32(q), v1 = load32(q + 32);
        const __m256i r0 = in_class_avx2<KR>(v0, f1, a0, a1, a2), r1 = in_class_avx2<KR>(v1, f1, a0, a1, a2);
        const __m256i least = _mm256_min_epu8(v0, v1);
        if constexpr (!Dense) {
            const __m256i any = _mm256_or_si256(_mm256_or_si256(r0, r1), _mm256_subs_epu8(low, least));  // below 14
            if (_mm256_testz_si256(any, any)) continue;
        }
        __m256i h0 = _mm256_and_si256(r0, in_class_avx2<KS>(load32(q + other), f2, b0, b1, b2));
        __m256i h1 = _mm256_and_si256(r1, in_class_avx2<KS>(load32(q + other + 32), f2, b0, b1, b2));
        if constexpr (Dense) narrow(q, extra, extras, plan, h0, h1);
        const __m256i zeros = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
        const __m256i stops = _mm256_or_si256(_mm256_or_si256(h0, h1), zeros);
        if (!_mm256_testz_si256(stops, stops)) {
            if constexpr (!Dense) narrow(q, extra, extras, plan, h0, h1);
            const char* s = q - orare;
            if (block_may_match(s, static_cast<std::uint32_t>(_mm256_movemask_epi8(h0)), bytes_end, plan) ||
                block_may_match(s + 32, static_cast<std::uint32_t>(_mm256_movemask_epi8(h1)), bytes_end, plan))
                break;
            if (!_mm256_testz_si256(zeros, zeros)) break;
        }
        if constexpr (Sparse) {
            const __m256i below = _mm256_subs_epu8(low, least);
            if (_mm256_testz_si256(below, below)) continue;
        }
        const auto g0 = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(load32(q + 1), lf), _mm256_cmpeq_epi8(v0, cr))));
        const auto g1 = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(load32(q + 33), lf), _mm256_cmpeq_epi8(v1, cr))));
        total += static_cast<std::uint32_t>(__builtin_popcount(g0) + __builtin_popcount(g1) + (q[0] == '\n'));
        total -= q[64] == '\n';
    }
    // The starts from q - orare on are not passed over: their breaks are taken back.
    const char* stop = q - orare;
    *breaks += total - breaks_before(stop, q);
    return stop;
}

// The SSE2 shortcut of the table upper-casing: blocks of plain ASCII, when the table maps
// ASCII as a-z to A-Z and nothing else.
OV_SSE2 void upper_ascii_sse2(char* p, std::size_t n, const std::array<char, 256>& table) {
    const __m128i below_a = _mm_set1_epi8('a' - 1), above_z = _mm_set1_epi8('z' + 1), bit = _mm_set1_epi8(0x20);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i v = load16(p + i);
        if (_mm_movemask_epi8(v) == 0) {
            __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, below_a), _mm_cmpgt_epi8(above_z, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_sub_epi8(v, _mm_and_si128(lower, bit)));
        } else {
            for (std::size_t k = i; k < i + 16; ++k) p[k] = table[static_cast<unsigned char>(p[k])];
        }
    }
    for (; i < n; ++i) p[i] = table[static_cast<unsigned char>(p[i])];
}
#endif

// How the pass over quiet text goes: for a text where blocks without the rarer filter byte
// or a control byte are the rule; where most blocks hold the rarer byte and breaks are
// everywhere; where they hold the rarer byte but few hold a break.
enum class Pass { quiet, dense, dense_long_lines };

// The kernels for each pair of class kinds (0, 1, 3) and each level.
template <bool Folded>
MatchFn pick_kernel(Isa level, int k1, int k2) {
#ifdef OV_HAVE_VECTOR_PATHS
    auto index = [](int k) { return k == 0 ? 0 : k == 1 ? 1 : 2; };
    static constexpr MatchFn sse2[3][3] = {
        {find_match_sse2<0, 0, Folded>, find_match_sse2<0, 1, Folded>, find_match_sse2<0, 3, Folded>},
        {find_match_sse2<1, 0, Folded>, find_match_sse2<1, 1, Folded>, find_match_sse2<1, 3, Folded>},
        {find_match_sse2<3, 0, Folded>, find_match_sse2<3, 1, Folded>, find_match_sse2<3, 3, Folded>},
    };
    static constexpr MatchFn avx2[3][3] = {
        {find_match_avx2<0, 0, Folded>, find_match_avx2<0, 1, Folded>, find_match_avx2<0, 3, Folded>},
        {find_match_avx2<1, 0, Folded>, find_match_avx2<1, 1, Folded>, find_match_avx2<1, 3, Folded>},
        {find_match_avx2<3, 0, Folded>, find_match_avx2<3, 1, Folded>, find_match_avx2<3, 3, Folded>},
    };
    if (level == Isa::avx2) return avx2[index(k1)][index(k2)];
    if (level == Isa::sse2) return sse2[index(k1)][index(k2)];
#endif
    (void)level, (void)k1, (void)k2;
    return find_match_plain<Folded>;
}

#ifdef OV_HAVE_VECTOR_PATHS
constexpr SkipFn quiet_skips[3][3] = {
    {skip_quiet_avx2<0, 0, false, false>, skip_quiet_avx2<0, 1, false, false>, skip_quiet_avx2<0, 3, false, false>},
    {skip_quiet_avx2<1, 0, false, false>, skip_quiet_avx2<1, 1, false, false>, skip_quiet_avx2<1, 3, false, false>},
    {skip_quiet_avx2<3, 0, false, false>, skip_quiet_avx2<3, 1, false, false>, skip_quiet_avx2<3, 3, false, false>},
};
template <bool Sparse>
constexpr SkipFn dense_skips[2][2] = {
    {skip_quiet_avx2<0, 0, true, Sparse>, skip_quiet_avx2<0, 1, true, Sparse>},
    {skip_quiet_avx2<1, 0, true, Sparse>, skip_quiet_avx2<1, 1, true, Sparse>},
};
#endif

// The pass for the kinds of the rarer filter byte and the other, as dense as the text. A
// class of three bytes (a table that upper-cases three to one) has the quiet pass only.
SkipFn pick_skip(Isa level, int k1, int k2, Pass pass) {
#ifdef OV_HAVE_VECTOR_PATHS
    auto index = [](int k) { return k == 0 ? 0 : k == 1 ? 1 : 2; };
    if (level == Isa::avx2) {
        if (pass == Pass::quiet || k1 == 3 || k2 == 3) return quiet_skips[index(k1)][index(k2)];
        return (pass == Pass::dense ? dense_skips<false> : dense_skips<true>)[index(k1)][index(k2)];
    }
#endif
    (void)level, (void)k1, (void)k2, (void)pass;
    return nullptr;
}

}  // namespace

Isa best_isa() { return g_best; }

std::uint64_t count_breaks(const char* b, const char* e, Isa level) {
#ifdef OV_HAVE_VECTOR_PATHS
    if (level == Isa::avx2) return count_breaks_avx2(b, e);
    if (level == Isa::sse2) return count_breaks_sse2(b, e);
#endif
    return count_breaks_plain(b, e);
}

const char* find_break(const char* b, const char* e, Isa level) {
#ifdef OV_HAVE_VECTOR_PATHS
    if (level == Isa::avx2) return find_break_avx2(b, e);
    if (level == Isa::sse2) return find_break_sse2(b, e);
#endif
    return find_break_plain(b, e);
}

std::uint64_t count_breaks_to_zero(const char* b, const char* e, const char** zero, Isa level) {
#ifdef OV_HAVE_VECTOR_PATHS
    if (level == Isa::avx2) return count_breaks_to_zero_avx2(b, e, zero);
#endif
    *zero = find_zero(b, e, level);
    return count_breaks(b, *zero, level);
}

const char* find_break_or_zero(const char* b, const char* e, Isa level) {
    const char* br = find_break(b, e, level);
    return find_zero(b, br, level);
}

const char* find_zero(const char* b, const char* e, Isa level) {
#ifdef OV_HAVE_VECTOR_PATHS
    if (level == Isa::avx2) return find_zero_avx2(b, e);
    if (level == Isa::sse2) return find_zero_sse2(b, e);
#endif
    return find_zero_plain(b, e);
}

const char* find_bytes(const char* b, const char* e, const char* needle, std::size_t m, Isa level) {
    if (m == 0 || static_cast<std::size_t>(e - b) < m) return nullptr;
#ifdef OV_HAVE_VECTOR_PATHS
    if (level != Isa::plain) {
        MatchPlan plan;
        plan.needle = needle;
        plan.size = m;
        plan.second_offset = m - 1;
        plan.first.values[0] = static_cast<unsigned char>(needle[0]);
        plan.second.values[0] = static_cast<unsigned char>(needle[m - 1]);
        return pick_kernel<false>(level, 0, 0)(b, e, plan);
    }
#endif
    return find_bytes_plain(b, e, needle, m);
}

namespace {
// The system's upper-casing of every single byte. Under a single-byte code page each byte
// is a character on its own, so this table upper-cases any text exactly as the system does;
// for the same reason one call upper-cases all 255 bytes as 255 calls of one byte would.
std::array<char, 256> system_upper_table() {
    std::array<char, 256> table{};
    for (int c = 1; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    sys::upper_ansi(table.data() + 1, 255);
    return table;
}

bool maps_ascii_plainly(const std::array<char, 256>& table) {
    for (int c = 0; c < 128; ++c) {
        int want = c >= 'a' && c <= 'z' ? c - 32 : c;
        if (static_cast<unsigned char>(table[static_cast<std::size_t>(c)]) != want) return false;
    }
    return true;
}

void upper_with_table(char* p, std::size_t n, const std::array<char, 256>& table, Isa level) {
#ifdef OV_HAVE_VECTOR_PATHS
    if (level != Isa::plain && maps_ascii_plainly(table)) {
        upper_ascii_sse2(p, n, table);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) p[i] = table[static_cast<unsigned char>(p[i])];
}

// How often a byte stands in ordinary text, roughly (English words, ASCII punctuation): the
// guess the filter goes by before it has seen the text, and between bytes its sample holds
// equally often (none, say).
int frequency(unsigned char c) {
    static const char by_rank[] = "etaoinshrdlcumwfgypbvkjxqz";
    if (c == ' ') return 1000;
    if (c >= 'a' && c <= 'z') return 400 - 10 * static_cast<int>(std::strchr(by_rank, c) - by_rank);
    if (c >= 'A' && c <= 'Z') return 60 - 2 * static_cast<int>(std::strchr(by_rank, c + 32) - by_rank);
    if (c >= '0' && c <= '9') return 40;
    if (c == ',' || c == '.' || c == '\t') return 60;
    if (c == '-' || c == '\'' || c == '"' || c == '(' || c == ')' || c == ':' || c == ';') return 15;
    if (c < 0x20) return 1;
    if (c < 0x80) return 5;
    return 10;
}

// The text bytes the filter accepts for each needle byte: those the table upper-cases to
// it, with how common they are together: in the counted sample, and in ordinary text where
// the sample does not tell them apart.
struct Classes {
    int count[256] = {};
    std::uint64_t seen[256] = {};    // in the sample
    std::uint64_t weight[256] = {};  // seen first, then the guess
    unsigned char members[256][3] = {};
};

void classify(const std::array<char, 256>* table, const ByteCounts* counts, Classes& out) {
    for (int c = 1; c < 256; ++c) {
        const auto up = static_cast<unsigned char>(table ? (*table)[static_cast<std::size_t>(c)] : c);
        if (out.count[up] < 3) out.members[up][out.count[up]] = static_cast<unsigned char>(c);
        ++out.count[up];
        const std::uint64_t n = counts ? (*counts)[static_cast<std::size_t>(c)] : 0;
        out.seen[up] += n;
        out.weight[up] += n * 4096 + static_cast<std::uint64_t>(frequency(static_cast<unsigned char>(c)));
    }
}

// False when too many bytes become this one for the filter to test them.
bool class_of(const Classes& all, unsigned char target, ByteClass& out) {
    const int count = all.count[target];
    const unsigned char* members = all.members[target];
    if (count == 0 || count > 3) return false;
    out = ByteClass{};
    if (count == 1) {
        out.kind = 0;
        out.values[0] = members[0];
    } else if (count == 2 && (members[0] | 0x20) == members[1] && !(members[0] & 0x20)) {
        out.kind = 1;
        out.fold = 0x20;
        out.values[0] = members[1];
    } else {
        out.kind = 3;
        for (int i = 0; i < 3; ++i) out.values[i] = members[i < count ? i : 0];
    }
    return true;
}
}  // namespace

void count_bytes(const char* b, const char* e, ByteCounts& counts) {
    // Four tables, so that a run of one byte does not wait on its own increments.
    std::uint32_t part[4][256] = {};
    const auto* p = reinterpret_cast<const unsigned char*>(b);
    const auto* end = reinterpret_cast<const unsigned char*>(e);
    for (; end - p >= 4; p += 4) {
        ++part[0][p[0]];
        ++part[1][p[1]];
        ++part[2][p[2]];
        ++part[3][p[3]];
    }
    for (; p < end; ++p) ++part[0][*p];
    for (int c = 0; c < 256; ++c) counts[static_cast<std::size_t>(c)] += part[0][c] + part[1][c] + part[2][c] + part[3][c];
}

// The rarest offset is the one the pass over quiet text keys on. The second is the next
// rarest, an offset next to the first counted twice as common (neighbours go together: in
// UTF-8 a lead byte and the byte after it); where a stretch of the text is given, the one of
// the next three that lets fewest of its starts through with the first. Where even those two
// let many starts through (a text of few distinct bytes), up to four more of the remaining
// rarest narrow the filter; and where most blocks of the text hold the rarest byte or a
// control byte, the pass does without its question whether a block is quiet.
bool plan_match(std::string_view needle, const std::array<char, 256>* table, const ByteCounts* counts,
                std::string_view stretch, Isa level, MatchPlan& plan) {
    plan = MatchPlan{};
    plan.needle = needle.data();
    plan.size = needle.size();
    plan.upper = table ? table->data() : nullptr;
    Classes all;
    classify(table, counts, all);
    struct Choice {
        std::size_t offset = 0;
        std::uint64_t weight = 0;
        ByteClass cls;
        bool found = false;
    };
    auto weight_at = [&](std::size_t j) { return all.weight[static_cast<unsigned char>(needle[j])]; };
    // The filterable offset of least weight that `allowed` accepts, a weight scaled by `cost`.
    auto rarest = [&](auto allowed, auto cost) {
        Choice best;
        for (std::size_t j = 0; j < needle.size(); ++j) {
            ByteClass cls;
            if (!allowed(j) || !class_of(all, static_cast<unsigned char>(needle[j]), cls)) continue;
            const std::uint64_t w = weight_at(j) * cost(j);
            if (!best.found || w < best.weight) best = Choice{j, w, cls, true};
        }
        return best;
    };
    auto once = [](std::size_t) { return std::uint64_t{1}; };
    Choice rare = rarest([](std::size_t) { return true; }, once);
    if (!rare.found) return false;
    // The starts of the stretch that the rare offset and another let through.
    auto passes = [&](std::size_t j) {
        if (stretch.size() < needle.size()) return std::size_t{0};
        bool accept[2][256] = {};
        const std::size_t at[2] = {rare.offset, j};
        for (int k = 0; k < 2; ++k)
            for (int c = 1; c < 256; ++c)
                accept[k][c] = static_cast<unsigned char>(table ? (*table)[static_cast<std::size_t>(c)] : c) ==
                               static_cast<unsigned char>(needle[at[k]]);
        const auto* p = reinterpret_cast<const unsigned char*>(stretch.data());
        std::size_t n = 0;
        for (std::size_t i = 0, starts = stretch.size() - needle.size() + 1; i < starts; ++i)
            n += accept[0][p[i + at[0]]] && accept[1][p[i + at[1]]];
        return n;
    };
    // Of the three next rarest, the one that the stretch shows letting fewest starts through
    // with the rare one: bytes of one character go together, as a kanji's first and last.
    Choice other;
    std::size_t other_passes = 0;
    std::size_t tried[3] = {};
    for (int tries = 0; tries < 3; ++tries) {
        const Choice next = rarest(
            [&](std::size_t j) { return j != rare.offset && std::find(tried, tried + tries, j) == tried + tries; },
            [&](std::size_t j) { return std::uint64_t{j + 1 == rare.offset || j == rare.offset + 1 ? 2u : 1u}; });
        if (!next.found) break;
        tried[tries] = next.offset;
        const std::size_t n = passes(next.offset);
        if (!other.found || n < other_passes) {
            other = next;
            other_passes = n;
        }
        if (stretch.size() < needle.size() || n == 0) break;
    }
    if (!other.found) other = rare;
    std::uint64_t sample = 0;
    if (counts)
        for (std::uint32_t n : *counts) sample += n;
    Pass pass = Pass::quiet;
    if (sample > 0 && other.offset != rare.offset) {
        auto share = [&](std::size_t j) {
            return (static_cast<double>(all.seen[static_cast<unsigned char>(needle[j])]) + 1) / static_cast<double>(sample);
        };
        double passed = stretch.size() >= needle.size()
                            ? (static_cast<double>(other_passes) + 1) / static_cast<double>(stretch.size() - needle.size() + 2)
                            : share(rare.offset) * share(other.offset);
        // A further offset costs about as much as a candidate in a thousand starts does.
        while (plan.extras < MatchPlan::kMostExtras && passed > 1.0 / 1024) {
            const Choice more = rarest(
                [&](std::size_t j) {
                    if (j == rare.offset || j == other.offset) return false;
                    for (int k = 0; k < plan.extras; ++k)
                        if (plan.extra_offsets[k] == j) return false;
                    ByteClass cls;
                    return class_of(all, static_cast<unsigned char>(needle[j]), cls) && cls.kind <= 1;
                },
                once);
            if (!more.found) break;
            plan.extra_offsets[plan.extras] = more.offset;
            plan.extra[plan.extras] = more.cls;
            ++plan.extras;
            passed *= share(more.offset);
        }
        // Blocks of 64 bytes that hold the rarer byte or a control byte: most of them, or few.
        std::uint64_t low = 0;
        for (int c = 0; c < 14; ++c) low += (*counts)[static_cast<std::size_t>(c)];
        const double low_share = static_cast<double>(low) / static_cast<double>(sample);
        auto blocks_with = [](double share) { return 1 - std::pow(1 - std::min(share, 1.0), 64); };
        if (blocks_with(share(rare.offset) + low_share) > 0.2)
            pass = blocks_with(low_share) < 0.2 ? Pass::dense_long_lines : Pass::dense;
    }
    // The lower offset first: both loads then move through the text together.
    plan.second_rarer = other.offset < rare.offset;
    const Choice& lo = plan.second_rarer ? other : rare;
    const Choice& hi = plan.second_rarer ? rare : other;
    plan.first_offset = lo.offset;
    plan.first = lo.cls;
    plan.second_offset = hi.offset;
    plan.second = hi.cls;
    plan.find = table ? pick_kernel<true>(level, plan.first.kind, plan.second.kind)
                      : pick_kernel<false>(level, plan.first.kind, plan.second.kind);
    plan.skip = plan.second_rarer ? pick_skip(level, plan.second.kind, plan.first.kind, pass)
                                  : pick_skip(level, plan.first.kind, plan.second.kind, pass);
    return true;
}

namespace {
// The filter sees line breaks as the text has them only when the table keeps CR and LF
// and makes no other byte one.
bool keeps_breaks(const std::array<char, 256>& table) {
    for (int c = 1; c < 256; ++c) {
        char up = table[static_cast<std::size_t>(c)];
        if ((c == '\r' || c == '\n') != is_break(up) || (is_break(up) && up != static_cast<char>(c))) return false;
    }
    return true;
}
}  // namespace

}  // namespace detail

std::size_t MemorySource::read(char* buffer, std::size_t size) {
    std::size_t n = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
}

std::size_t FileSource::read(char* buffer, std::size_t size) { return file_.read(buffer, size); }

TextSource::Lent TextSource::lend(std::uint64_t, std::size_t) noexcept { return {}; }

// The whole text from its start: no span needs to begin later.
TextSource::Lent MemorySource::lend(std::uint64_t from, std::size_t want) noexcept {
    Lent span;
    span.data = text_.data();
    span.size = from + want < text_.size() ? static_cast<std::size_t>(from + want) : text_.size();
    span.last = span.size == text_.size();
    return span;
}

LineFinder::LineFinder(TextSource& source, std::string_view needle, bool case_sensitive, std::size_t window,
                       const Strategy& strategy)
    : source_(source), isa_(std::min(strategy.isa, detail::best_isa())), window_(std::max<std::size_t>(window, 1)) {
    needle_.assign(needle.substr(0, needle.find('\0')));
    double_byte_ = ansi::double_byte();
    if (case_sensitive) {
        mode_ = Mode::exact;
    } else if (sys::ansi_single_byte()) {
        upper_ = strategy.upper_table ? *strategy.upper_table : detail::system_upper_table();
        for (char& ch : needle_) ch = upper_[static_cast<unsigned char>(ch)];
        // A table that makes or moves line breaks changes the lines themselves: the text is
        // then upper-cased as it is read.
        upper_text_ = !detail::keeps_breaks(upper_);
        mode_ = upper_text_ ? Mode::upper_window : Mode::folded;
    } else {
        mode_ = Mode::line_by_line;
        if (!needle_.empty()) sys::upper_ansi(needle_.data(), needle_.size());
    }
    if (needle_.empty() || needle_.find_first_of("\r\n") != std::string::npos) mode_ = Mode::count_only;
    if (mode_ == Mode::exact || mode_ == Mode::upper_window) {
        detail::plan_match(needle_, nullptr, nullptr, {}, isa_, plan_);
    } else if (mode_ == Mode::folded && !detail::plan_match(needle_, &upper_, nullptr, {}, isa_, plan_)) {
        mode_ = Mode::upper_window;
        upper_text_ = true;
        detail::plan_match(needle_, nullptr, nullptr, {}, isa_, plan_);
    }
    choose_ = mode_ == Mode::exact || mode_ == Mode::folded || mode_ == Mode::upper_window;
    lazy_zero_ = mode_ == Mode::exact || mode_ == Mode::folded;
    zeros_in_needle_ = needle_.find('\0') != std::string::npos;
    scratch_.resize(needle_.size());
    // Lent bytes are searched where they lie; the modes that change or gather the text read it.
    lent_ = lazy_zero_ && source_.lends();
    if (lent_) return;
    // A match may start in one window and end in the next: up to size - 1 bytes are carried,
    // and one more for a CR whose LF has not been read yet.
    const std::size_t carried = mode_ == Mode::line_by_line || mode_ == Mode::count_only ? 1 : needle_.size();
    // Fresh bytes go to a page boundary, the carried ones just before it: a file's pages are
    // copied into memory at a third of the speed when the copy's destination lies a few bytes
    // past a page boundary, as it would right after the carried bytes.
    constexpr std::size_t kPage = 4096;
    const std::size_t front = carried + 1;
    buffer_.resize(front + kPage + window_ + carried + 1);
    const auto at = reinterpret_cast<std::uintptr_t>(buffer_.data() + front);
    anchor_ = buffer_.data() + front + (kPage - at % kPage) % kPage;
    end_ = buffer_.data() + buffer_.size();
    base_ = anchor_;
}

// The filter's bytes chosen from the bytes at hand: a sample of up to 64 KiB in pieces spread
// over the next MiB, so that a heading alone does not decide. A choice that keeps the filter
// as it was puts the next question twice as far off.
void LineFinder::choose_filter() {
    choose_ = false;
    const char* b = base_ + pos_;
    const std::size_t span = std::min<std::size_t>(filled_ - pos_, std::size_t{1} << 20);
    constexpr std::size_t kPiece = 4096, kPieces = 16;
    detail::ByteCounts counts{};
    if (span <= kPiece * kPieces) {
        detail::count_bytes(b, b + span, counts);
    } else {
        for (std::size_t i = 0; i < kPieces; ++i) {
            const char* piece = b + span / kPieces * i;
            detail::count_bytes(piece, piece + kPiece, counts);
        }
    }
    const detail::MatchPlan before = plan_;
    const std::string_view stretch(b, std::min<std::size_t>(span, 16384));
    detail::plan_match(needle_, mode_ == Mode::folded ? &upper_ : nullptr, &counts, stretch, isa_, plan_);
    bool same = before.first_offset == plan_.first_offset && before.second_offset == plan_.second_offset &&
                before.extras == plan_.extras;
    for (int k = 0; same && k < plan_.extras; ++k) same = before.extra_offsets[k] == plan_.extra_offsets[k];
    const std::uint64_t first = std::max<std::size_t>(window_, 4096);
    recheck_ = recheck_ && same ? std::min<std::uint64_t>(recheck_ * 2, std::uint64_t{1} << 40) : first;
    scanned_ = 0;
    plan_.probes = 0;
}

bool LineFinder::confirmed(const char* at) const {
    const int m = static_cast<int>(needle_.size());
    return sys::user_equal(at, m, needle_.data(), m);
}

// Whether the byte at `at` starts a character. A byte that is no lead byte ends its
// character, so only the run of lead bytes just before `at` matters: they pair up from the
// run's start. Questions come in increasing order, so no byte is looked at twice.
bool LineFinder::char_start(std::size_t at) {
    const char* base = base_;
    std::size_t k = at;
    while (k > sync_pos_ && sys::is_lead_byte(static_cast<unsigned char>(base[k - 1]))) --k;
    // Past a byte that is no lead byte, or else from the last known position.
    const bool even = (at - k) % 2 == 0;
    const bool start = k > sync_pos_ || sync_start_ ? even : !even;
    sync_pos_ = at;
    sync_start_ = start;
    return start;
}

// Closes the window (its breaks are counted), carries what the next one needs to its front
// and reads more. False once the text is done.
bool LineFinder::advance() {
    if (done_) return false;
    if (counted_ < limit_) {
        const char* base = base_;
        if (lazy_zero_) {
            const char* zero = nullptr;
            breaks_ += detail::count_breaks_to_zero(base + counted_, base + limit_, &zero, isa_);
            if (zero != base + limit_) end_at(static_cast<std::size_t>(zero - base));
        } else {
            breaks_ += detail::count_breaks(base + counted_, base + limit_, isa_);
        }
    }
    if (at_end_) {
        done_ = true;
        return false;
    }
    const bool start = double_byte_ && mode_ != Mode::line_by_line ? char_start(limit_) : true;
    if (limit_ > 0) before_ = base_[limit_ - 1];
    if (lent_) return lend_more(start);
    const std::size_t keep = filled_ - limit_;
    char* base = anchor_ - keep;
    std::memmove(base, base_ + limit_, keep);
    base_ = base;
    filled_ = keep;
    limit_ = pos_ = counted_ = sync_pos_ = 0;
    sync_start_ = start;
    const std::size_t tail = mode_ == Mode::line_by_line || mode_ == Mode::count_only ? 0 : needle_.size() - 1;
    do {
        char* fresh = base + filled_;
        std::size_t got = source_.read(fresh, std::min(window_, static_cast<std::size_t>(end_ - fresh)));
        if (got == 0) {
            at_end_ = true;
        } else if (lazy_zero_) {
            // Found where the breaks are counted.
        } else if (const char* zero = detail::find_zero(fresh, fresh + got, isa_); zero != fresh + got) {
            got = static_cast<std::size_t>(zero - fresh);
            at_end_ = true;
        }
        if (got) {
            if (upper_text_) detail::upper_with_table(fresh, got, upper_, isa_);
            last_byte_ = fresh[got - 1];
        }
        filled_ += got;
        if (at_end_) {
            limit_ = filled_;
        } else {
            limit_ = filled_ > tail ? filled_ - tail : 0;
            // Never between a CR and its LF, nor after a CR whose next byte is unknown.
            if (limit_ > 0 && base[limit_ - 1] == '\r' && (limit_ == filled_ || base[limit_] == '\n')) --limit_;
        }
    } while (limit_ == 0 && !at_end_);
    return true;
}

// The next span of a lending source, from the first byte not yet searched: the bytes before
// it in the span were the window before's. A span shorter than asked for ends the search
// rather than letting it read past the span.
bool LineFinder::lend_more(bool start) {
    const std::uint64_t from = span_start_ + limit_;
    const std::size_t tail = needle_.size() - 1;
    const TextSource::Lent span = source_.lend(from, std::max(window_, tail + 2));
    if (!span.last && span.size < from - span.start + tail + 2) {
        done_ = true;
        return false;
    }
    base_ = span.data;
    span_start_ = span.start;
    filled_ = span.size;
    const auto at = static_cast<std::size_t>(from - span.start);
    pos_ = counted_ = sync_pos_ = at;
    sync_start_ = start;
    if (filled_ > at) last_byte_ = base_[filled_ - 1];
    if (span.last) {
        at_end_ = true;
        limit_ = filled_;
    } else {
        // As for a read window: the last tail bytes wait for the next span, and never between
        // a CR and its LF.
        limit_ = filled_ - tail;
        if (base_[limit_ - 1] == '\r' && (limit_ == filled_ || base_[limit_] == '\n')) --limit_;
    }
    return true;
}

// A zero byte at `at` in the window ends the text there.
void LineFinder::end_at(std::size_t at) {
    at_end_ = true;
    filled_ = limit_ = pos_ = at;
    last_byte_ = at > 0 ? base_[at - 1] : before_;
}

std::uint64_t LineFinder::next() {
    for (;;) {
        std::uint64_t line = 0;
        switch (mode_) {
        case Mode::count_only:
            pos_ = limit_;
            break;
        case Mode::line_by_line:
            line = next_line_by_line();
            break;
        default:
            line = next_in_window();
        }
        if (line) return line;
        if (!advance()) return 0;
    }
}

std::uint64_t LineFinder::next_in_window() {
    const char* base = base_;
    const std::size_t m = needle_.size();
    // A sixteenth of the window: 16 KiB of a full-sized one, within the first-level cache.
    const std::size_t slice = std::max<std::size_t>(window_ / 16, 2);
    // Matches may start up to limit_ and end up to m - 1 bytes after it.
    std::size_t from = pos_;
    while (pos_ < limit_) {
        // Many candidates over a long stretch: the text may be other than the sample showed.
        scanned_ += pos_ - from;
        from = pos_;
        if (scanned_ >= recheck_) {
            if (plan_.probes > scanned_ / 256) choose_ = true;
            scanned_ = 0;
            plan_.probes = 0;
        }
        if (choose_) choose_filter();
        if (skip_line_) {
            const char* br = lazy_zero_ ? detail::find_break_or_zero(base + pos_, base + limit_, isa_)
                                        : detail::find_break(base + pos_, base + limit_, isa_);
            pos_ = static_cast<std::size_t>(br - base);
            if (pos_ == limit_) break;
            if (*br == '\0') {
                end_at(pos_);
                break;
            }
            skip_line_ = false;
        }
        // Quiet text is passed over in one go, its breaks counted on the way.
        if (plan_.skip) {
            if (counted_ < pos_) breaks_ += detail::count_breaks(base + counted_, base + pos_, isa_);
            // A MiB at most, so that a long span lent whole is looked at again on the way.
            const std::size_t until = limit_ - pos_ > (std::size_t{1} << 20) ? pos_ + (std::size_t{1} << 20) : limit_;
            pos_ = counted_ = static_cast<std::size_t>(
                plan_.skip(base + pos_, base + until, base + filled_, plan_, &breaks_) - base);
            if (pos_ >= limit_) break;
        }
        // Otherwise a slice at a time, whose breaks are counted while it is still in the nearest
        // cache; never between a CR and its LF.
        std::size_t stop = std::min(limit_, pos_ + slice);
        if (stop < limit_ && base[stop - 1] == '\r') --stop;
        const char* hit = plan_.find(base + pos_, base + std::min(stop + m - 1, filled_), plan_);
        // Zero bytes are looked for with the breaks: one ends the text, and no match after it
        // counts (none can hold it: the needle has none, unless the table makes one).
        const char* until = hit ? hit : base + stop;
        const char* zero = until;
        if (lazy_zero_)
            breaks_ += detail::count_breaks_to_zero(base + counted_, until, &zero, isa_);
        else
            breaks_ += detail::count_breaks(base + counted_, until, isa_);
        counted_ = static_cast<std::size_t>(zero - base);
        bool ended = zero != until;
        if (!ended && hit && zeros_in_needle_) {
            if (const void* z = std::memchr(hit, 0, m)) {
                zero = static_cast<const char*>(z);
                ended = true;
            }
        }
        if (ended) {
            end_at(static_cast<std::size_t>(zero - base));
            break;
        }
        if (!hit) {
            pos_ = stop;
            continue;
        }
        const auto at = static_cast<std::size_t>(hit - base);
        if (double_byte_ && !char_start(at)) {
            pos_ = at + 1;
            continue;
        }
        const char* compared = hit;
        if (mode_ == Mode::folded) {
            for (std::size_t j = 0; j < m; ++j) scratch_[j] = upper_[static_cast<unsigned char>(hit[j])];
            compared = scratch_.data();
        }
        if (!confirmed(compared)) {
            pos_ = at + 1;
            continue;
        }
        // The rest of this line needs no search.
        pos_ = at + m;
        skip_line_ = true;
        return breaks_ + 1;
    }
    return 0;
}

std::uint64_t LineFinder::next_line_by_line() {
    const char* base = base_;
    // The last line, when the text ends without a break, may wait in line_ alone.
    while (pos_ < limit_ || (at_end_ && !line_.empty())) {
        const char* lb = base + pos_;
        const char* le = detail::find_break(lb, base + limit_, isa_);
        line_.append(lb, le);
        const bool broken = le < base + limit_;
        if (broken) {
            pos_ = static_cast<std::size_t>(le - base) + ((le[0] == '\r' && le + 1 < base + limit_ && le[1] == '\n') ? 2 : 1);
        } else {
            pos_ = limit_;
            if (!at_end_) {
                counted_ = pos_;
                break;
            }
        }
        counted_ = pos_;
        const std::uint64_t number = breaks_ + 1;
        if (broken) ++breaks_;
        const bool found = line_holds_needle();
        line_.clear();
        if (found) return number;
    }
    return 0;
}

bool LineFinder::line_holds_needle() {
    const std::size_t m = needle_.size();
    if (line_.size() < m) return false;
    sys::upper_ansi(line_.data(), line_.size());
    const char* lbeg = line_.data();
    const char* lend = lbeg + line_.size();
    const char* cursor = lbeg;
    for (const char* from = lbeg; from < lend;) {
        const char* hit = detail::find_bytes(from, lend, needle_.data(), m, isa_);
        if (!hit) break;
        while (cursor < hit) cursor = ansi::next(cursor, lend);
        if (cursor == hit && confirmed(hit)) return true;
        from = hit + 1;
    }
    return false;
}

std::uint64_t LineFinder::line_count() const {
    return breaks_ + (last_byte_ == '\r' || last_byte_ == '\n' ? 0 : 1);
}

}  // namespace ov::strings
