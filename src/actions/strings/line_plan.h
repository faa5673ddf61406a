// The line search's match plan: which offsets of the needle its filter tests, chosen from
// how often their bytes (or the bytes the upper-casing table makes them) stand in the text,
// and which of the loops (line_kernels.h) runs it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "actions/strings/line_kernels.h"

namespace ov::strings::detail {

// How often each byte stands in a sample of the text.
using ByteCounts = std::array<std::uint32_t, 256>;
// Adds the bytes of [b, e) to counts.
void count_bytes(const char* b, const char* e, ByteCounts& counts);
// The plan for a needle (which must outlive it): the offsets whose bytes, or the bytes the
// table upper-cases to them, are the rarest in counts (without counts: in ordinary text),
// the second of them the one that lets fewest starts of the stretch through with the first.
// False when no offset can be filtered (a table that upper-cases too many bytes to one).
bool plan_match(std::string_view needle, const std::array<char, 256>* table, const ByteCounts* counts,
                std::string_view stretch, Isa level, MatchPlan& plan);

}  // namespace ov::strings::detail
