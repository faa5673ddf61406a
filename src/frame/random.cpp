#include "frame/random.h"

#include "frame/sys.h"

namespace ov {

namespace {
std::uint32_t& random_seed() {
    static std::uint32_t seed = 0;
    return seed;
}
}  // namespace

std::uint32_t random_pick(std::uint32_t n) {
    std::uint32_t& seed = random_seed();
    seed = seed * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
}

void random_reseed() { random_seed() = sys::reseed_value(); }

}  // namespace ov
