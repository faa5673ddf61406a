// The catalogue: every heading and action in announcement order, from catalogue.def.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "frame/call.h"

namespace ov {

// The kinds of parameter, as the host's interface codes them in the array each entry
// announces (and as catalogue.def lists them).
enum ParamKind : std::uint8_t {
    kParamNone = 0,       // only the single placeholder of an entry without parameters
    kParamText = 1,
    kParamNumber = 3,
    kParamResultVar = 6,  // the name of the variable (or family of variables) written
};

// What the list holds, counted from it, so that a line added there is the whole change.
struct CatalogueSize {
    int headings = 0;
    int actions = 0;
    int widest = 0;  // the most parameters one action takes
};
inline constexpr CatalogueSize kCatalogueSize = [] {
    CatalogueSize size;
#define OV_HEADING(n, text) ++size.headings;
#define OV_ACTION(n, name, kind, hint, ...) \
    ++size.actions;                         \
    size.widest = std::max(size.widest, static_cast<int>(std::initializer_list<int>{__VA_ARGS__}.size()));
#include "frame/catalogue.def"
#undef OV_ACTION
#undef OV_HEADING
    return size;
}();

// The actions are numbered 1..kActionCount and the headings 1..kHeadingCount, in the
// order of the list.
inline constexpr int kActionCount = kCatalogueSize.actions;
inline constexpr int kHeadingCount = kCatalogueSize.headings;
inline constexpr int kMaxParams = kCatalogueSize.widest;

struct Entry {
    int number;             // 0 for a heading
    int heading;            // heading number 1..kHeadingCount (for a heading row: its own)
    Executor executor;      // null for a heading, and for actions not in this build
    std::uint8_t codes[kMaxParams];  // ParamKind each
    int count;
};

// All kHeadingCount + kActionCount rows in the order they are announced.
std::span<const Entry> catalogue();
// The action row for number 1..kActionCount, or null.
const Entry* action_entry(int number);

// Announce the whole catalogue through HostAddAction.
void announce_catalogue();

// Dispatch one call: number outside 1..kActionCount or an executor not in this build
// answer false.
bool dispatch(int number, const char* const* params);

}  // namespace ov
