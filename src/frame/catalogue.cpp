#include "frame/catalogue.h"

#include <array>

#include "frame/host.h"
#include "frame/string_ids.h"
#include "frame/sys.h"

namespace ov {

// Every executor, declared once. Actions that exist only in the Windows build resolve to
// null in the native one.
#define OV_HEADING(n, text)
#define OV_ACTION(n, name, kind, hint, ...) bool name(Call&);
#include "frame/catalogue.def"
#undef OV_ACTION
#undef OV_HEADING

#define PORT(name) &name
#ifdef _WIN32
#define WIN(name) &name
#else
#define WIN(name) nullptr
#endif

namespace {
constexpr std::array<Entry, kActionCount + kHeadingCount> kCatalogue = [] {
    std::array<Entry, kActionCount + kHeadingCount> rows{};
    int row = 0, heading = 0;
#define OV_HEADING(n, text) rows[row++] = Entry{0, (heading = n), nullptr, {0}, 0};
#define OV_ACTION(n, name, kind, hint, ...) \
    rows[row++] = Entry{n, heading, kind(name), {__VA_ARGS__}, std::size(std::initializer_list<int>{__VA_ARGS__})};
#include "frame/catalogue.def"
#undef OV_ACTION
#undef OV_HEADING
    return rows;
}();

// The numbers are the host's and typed in the list: they must run 1, 2, ... in its order,
// headings and actions each, for a count to be the highest number too.
static_assert([] {
    int heading = 0, action = 0;
    for (const Entry& e : kCatalogue)
        if (e.number == 0 ? e.heading != ++heading : e.number != ++action) return false;
    return true;
}());
// Each kind of catalogue text has its own range of string ids.
static_assert(IdsHeadingBase + kHeadingCount < IdsActionNameBase && IdsActionNameBase + kActionCount < IdsActionHintBase);

constexpr std::array<const Entry*, kActionCount + 1> kByNumber = [] {
    std::array<const Entry*, kActionCount + 1> by{};
    for (const Entry& e : kCatalogue)
        if (e.number > 0) by[e.number] = &e;
    return by;
}();
}  // namespace

std::span<const Entry> catalogue() { return kCatalogue; }

const Entry* action_entry(int number) {
    if (number < 1 || number > kActionCount) return nullptr;
    return kByNumber[number];
}

void announce_catalogue() {
    if (!g_host.add_action) return;
    static const std::uint8_t kNone[1] = {kParamNone};
    for (const Entry& e : kCatalogue) {
        std::string name, hint;
        if (e.number == 0) {
            name = sys::load_string(IdsHeadingBase + e.heading);
        } else {
            name = sys::load_string(IdsActionNameBase + e.number);
            hint = sys::load_string(IdsActionHintBase + e.number);
        }
        const std::uint8_t* codes = e.count > 0 ? e.codes : kNone;
        int high = e.count > 0 ? e.count - 1 : 0;
        g_host.add_action(e.number, name.c_str(), hint.c_str(), e.count, high, codes);
    }
}

bool dispatch(int number, const char* const* params) {
    const Entry* e = action_entry(number);
    if (!e || !e->executor) return false;
    Call call(number, params, e->count);
    return e->executor(call);
}

}  // namespace ov
