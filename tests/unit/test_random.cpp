// The module's random generator: the sequence from seed 0.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/random.h"
#include "sys.h"
#include "sys_plain.h"

using namespace ov;

TEST(RandomPick, SameSequenceFromSeedZero) {
    // The generator restarted from seed 0, the one the module starts with.
    const auto from_zero = [] {
        sys::plain_set_reseed_value(0);
        random_reseed();
    };
    from_zero();
    // seed 1, then 134775814, ...; the pick is the high half of seed * n.
    std::uint32_t s = 0;
    for (int i = 0; i < 5; ++i) {
        s = s * 134775813u + 1u;
        EXPECT_EQ(random_pick(1000), static_cast<std::uint32_t>((std::uint64_t(s) * 1000) >> 32));
    }
    from_zero();
    std::uint32_t first = random_pick(7);
    from_zero();
    EXPECT_EQ(random_pick(7), first);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(random_pick(1), 0u);
}
