// The module's random generator, shared by the actions that pick at random: seed 0 at load,
// a linear congruential step per pick.
#pragma once

#include <cstdint>

namespace ov {

// 0 .. n-1, n >= 1.
std::uint32_t random_pick(std::uint32_t n);
// Starts the sequence again from a seed the system gives.
void random_reseed();

}  // namespace ov
