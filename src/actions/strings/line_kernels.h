// The byte loops under the line search, each at every level of vector instructions the
// processor may have, all levels giving the same answers: line breaks counted and found, zero
// bytes found, a match plan's candidates found and checked in full, the pass over quiet text
// that counts breaks while it checks candidates, and the table upper-casing of a window. The
// plan (line_plan.h) says what they look for; the finder (line_search.h) runs them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ov::strings::detail {

// The vector instructions the loops use.
enum class Isa { plain, sse2, avx2 };
// The best this processor has (and the system keeps across thread switches).
Isa best_isa();

inline bool is_break(char c) { return c == '\r' || c == '\n'; }

struct MatchPlan;
using MatchFn = const char* (*)(const char* b, const char* e, const MatchPlan& plan);
// From b, whole blocks of starts that hold no candidate and no zero byte, their line breaks
// added to *breaks: the first start not passed over (b when none is). Starts lie before
// starts_end; no byte at or after bytes_end is read.
using SkipFn = const char* (*)(const char* b, const char* starts_end, const char* bytes_end, const MatchPlan& plan,
                               std::uint64_t* breaks);

// Bytes that may stand at one offset of a match: up to three values (a value repeated when
// fewer), or one value that the text byte must equal once ORed with fold.
struct ByteClass {
    int kind = 0;  // 0: one value, 1: one value after the fold, 3: any of three values
    unsigned char fold = 0;
    unsigned char values[3] = {};
};

// How to find the next match of a needle: a filter on two offsets of it, then a check of
// every byte (as they stand, or through the upper-casing table).
struct MatchPlan {
    const char* needle = nullptr;
    std::size_t size = 0;
    const char* upper = nullptr;  // the upper-casing table, or null for an exact match
    std::size_t first_offset = 0, second_offset = 0;
    ByteClass first, second;
    bool second_rarer = false;  // the byte at the second offset is the less common one
    // Further offsets that the pass over quiet text tests where the first two let a start
    // through (classes of kind 0 or 1 only).
    static constexpr int kMostExtras = 4;
    int extras = 0;
    std::size_t extra_offsets[kMostExtras] = {};
    ByteClass extra[kMostExtras];
    MatchFn find = nullptr;
    SkipFn skip = nullptr;  // null where the level has none
    // Starts the filter let through to the check of every byte, since the finder last looked.
    mutable std::uint32_t probes = 0;
};

// How the pass over quiet text goes: for a text where blocks without the rarer filter byte
// or a control byte are the rule; where most blocks hold the rarer byte and breaks are
// everywhere; where they hold the rarer byte but few hold a break.
enum class Pass { quiet, dense, dense_long_lines };

// The loop that finds the next match for filter classes of these kinds (0, 1, 3), through
// the upper-casing table when folded.
MatchFn pick_kernel(Isa level, bool folded, int k1, int k2);
// The pass over quiet text for the kinds of the rarer filter byte and the other, as dense as
// the text; null where the level has none.
SkipFn pick_skip(Isa level, int k1, int k2, Pass pass);

// Each of these works at the level it is given, which must be at most best_isa().
// Line breaks in [b, e): every LF, and every CR not followed by an LF. No CR LF pair may
// straddle b or e.
std::uint64_t count_breaks(const char* b, const char* e, Isa level);
// The first CR or LF in [b, e), or e.
const char* find_break(const char* b, const char* e, Isa level);
// The first zero byte in [b, e), or e.
const char* find_zero(const char* b, const char* e, Isa level);
// count_breaks up to the first zero byte in [b, e), which *zero is set to (e when none).
std::uint64_t count_breaks_to_zero(const char* b, const char* e, const char** zero, Isa level);
// The first CR, LF or zero byte in [b, e), or e.
const char* find_break_or_zero(const char* b, const char* e, Isa level);
// The first occurrence of needle (m >= 1 bytes) in [b, e), or null.
const char* find_bytes(const char* b, const char* e, const char* needle, std::size_t m, Isa level);
// The n bytes at p upper-cased through the table.
void upper_with_table(char* p, std::size_t n, const std::array<char, 256>& table, Isa level);

}  // namespace ov::strings::detail
