#include "actions/strings/line_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "frame/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define OV_HAVE_VECTOR_PATHS 1
#define OV_SSE2 __attribute__((target("sse2")))
#define OV_AVX2 __attribute__((target("avx2")))
#define OV_AVX2_POPCNT __attribute__((target("avx2,popcnt")))
#endif

namespace ov::strings::detail {

namespace {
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

inline char value(const ByteClass& c, int i) { return static_cast<char>(c.values[i]); }

// A class's fold and values, each in every byte of a vector of 16 or of 32.
struct Spread16 {
    __m128i fold, x0, x1, x2;
};
struct Spread32 {
    __m256i fold, x0, x1, x2;
};

OV_SSE2 inline Spread16 spread_sse2(const ByteClass& c) {
    return {_mm_set1_epi8(static_cast<char>(c.fold)), _mm_set1_epi8(value(c, 0)), _mm_set1_epi8(value(c, 1)),
            _mm_set1_epi8(value(c, 2))};
}

OV_AVX2 inline Spread32 spread_avx2(const ByteClass& c) {
    return {_mm256_set1_epi8(static_cast<char>(c.fold)), _mm256_set1_epi8(value(c, 0)), _mm256_set1_epi8(value(c, 1)),
            _mm256_set1_epi8(value(c, 2))};
}

// Membership of a class, one vector of text bytes at a time.
template <int Kind>
OV_SSE2 inline __m128i in_class_sse2(__m128i v, const Spread16& c) {
    if constexpr (Kind == 0) {
        return _mm_cmpeq_epi8(v, c.x0);
    } else if constexpr (Kind == 1) {
        return _mm_cmpeq_epi8(_mm_or_si128(v, c.fold), c.x0);
    } else {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, c.x0), _mm_cmpeq_epi8(v, c.x1)), _mm_cmpeq_epi8(v, c.x2));
    }
}

template <int Kind>
OV_AVX2 inline __m256i in_class_avx2(__m256i v, const Spread32& c) {
    if constexpr (Kind == 0) {
        return _mm256_cmpeq_epi8(v, c.x0);
    } else if constexpr (Kind == 1) {
        return _mm256_cmpeq_epi8(_mm256_or_si256(v, c.fold), c.x0);
    } else {
        return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, c.x0), _mm256_cmpeq_epi8(v, c.x1)),
                               _mm256_cmpeq_epi8(v, c.x2));
    }
}

// How many starts [b, e) has for the plan's needle: none when it is shorter.
inline std::size_t starts_in(const char* b, const char* e, const MatchPlan& plan) {
    const auto n = static_cast<std::size_t>(e - b);
    return n < plan.size ? 0 : n - plan.size + 1;
}

// Candidates are the starts where the text bytes at both filter offsets are in their
// classes; only those are checked in full.
template <int K1, int K2, bool Folded>
OV_SSE2 const char* find_match_sse2(const char* b, const char* e, const MatchPlan& plan) {
    const std::size_t starts = starts_in(b, e, plan);
    if (starts == 0) return nullptr;
    const char *p1 = b + plan.first_offset, *p2 = b + plan.second_offset;
    const auto c1 = spread_sse2(plan.first), c2 = spread_sse2(plan.second);
    auto candidates = [&](std::size_t i) OV_SSE2 {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(in_class_sse2<K1>(load16(p1 + i), c1), in_class_sse2<K2>(load16(p2 + i), c2))));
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
    const std::size_t starts = starts_in(b, e, plan);
    if (starts == 0) return nullptr;
    const char *p1 = b + plan.first_offset, *p2 = b + plan.second_offset;
    const auto c1 = spread_avx2(plan.first), c2 = spread_avx2(plan.second);
    auto candidates = [&](std::size_t i) OV_AVX2 {
        return _mm256_and_si256(in_class_avx2<K1>(load32(p1 + i), c1), in_class_avx2<K2>(load32(p2 + i), c2));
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
    const auto rarer_class = spread_avx2(second_rarer ? plan.second : plan.first);
    const auto other_class = spread_avx2(second_rarer ? plan.first : plan.second);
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
        const __m256i r0 = in_class_avx2<KR>(v0, rarer_class), r1 = in_class_avx2<KR>(v1, rarer_class);
        const __m256i least = _mm256_min_epu8(v0, v1);
        if constexpr (!Dense) {
            const __m256i any = _mm256_or_si256(_mm256_or_si256(r0, r1), _mm256_subs_epu8(low, least));  // below 14
            if (_mm256_testz_si256(any, any)) continue;
        }
        __m256i h0 = _mm256_and_si256(r0, in_class_avx2<KS>(load32(q + other), other_class));
        __m256i h1 = _mm256_and_si256(r1, in_class_avx2<KS>(load32(q + other + 32), other_class));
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

bool maps_ascii_plainly(const std::array<char, 256>& table) {
    for (int c = 0; c < 128; ++c) {
        int want = c >= 'a' && c <= 'z' ? c - 32 : c;
        if (static_cast<unsigned char>(table[static_cast<std::size_t>(c)]) != want) return false;
    }
    return true;
}

// The kernels for each pair of class kinds (0, 1, 3) and each level.
template <bool Folded>
MatchFn kernel_for(Isa level, int k1, int k2) {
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

}  // namespace

// The processor seam answers once; a build for another processor has the plain loops alone.
Isa best_isa() {
#ifdef OV_HAVE_VECTOR_PATHS
    if (cpu_has_avx2()) return Isa::avx2;
    if (cpu_has_sse2()) return Isa::sse2;
#endif
    return Isa::plain;
}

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
        return kernel_for<false>(level, 0, 0)(b, e, plan);
    }
#endif
    return find_bytes_plain(b, e, needle, m);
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

MatchFn pick_kernel(Isa level, bool folded, int k1, int k2) {
    return folded ? kernel_for<true>(level, k1, k2) : kernel_for<false>(level, k1, k2);
}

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

}  // namespace ov::strings::detail
