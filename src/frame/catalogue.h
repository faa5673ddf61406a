// The catalogue: every heading and action in announcement order, from catalogue.def.
#pragma once

#include <cstdint>
#include <span>

#include "call.h"

namespace ov {

constexpr int kActionCount = 135;
constexpr int kHeadingCount = 16;
constexpr int kMaxParams = 8;

struct Entry {
    int number;             // 0 for a heading
    int heading;            // heading number 1..16 (for a heading row: its own)
    Executor executor;      // null for a heading, and for actions not in this build
    std::uint8_t codes[kMaxParams];
    int count;
};

// All 151 rows in the order they are announced.
std::span<const Entry> catalogue();
// The action row for number 1..135, or null.
const Entry* action_entry(int number);

// Announce the whole catalogue through HostAddAction.
void announce_catalogue();

// Dispatch one call: number outside 1..135 or an executor not in this build answer false.
bool dispatch(int number, const char* const* params);

}  // namespace ov
