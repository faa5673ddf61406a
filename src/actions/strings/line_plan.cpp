#include "actions/strings/line_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ov::strings::detail {

namespace {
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
    plan.find = pick_kernel(level, table != nullptr, plan.first.kind, plan.second.kind);
    plan.skip = plan.second_rarer ? pick_skip(level, plan.second.kind, plan.first.kind, pass)
                                  : pick_skip(level, plan.first.kind, plan.second.kind, pass);
    return true;
}

}  // namespace ov::strings::detail
