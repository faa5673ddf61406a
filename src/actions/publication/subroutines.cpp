// The publication's subroutines, as the host lists them for query code 5.
#include "frame/call.h"
#include "frame/host.h"
#include "frame/sys.h"
#include "frame/text.h"

namespace ov {

namespace {
constexpr std::int32_t kSubroutineQuery = 5;
}

bool ovSubroutineList(Call& c) {
    c.set(1, "0");
    std::vector<std::string> names = host::list_query(kSubroutineQuery);
    if (names.empty()) return true;
    for (std::size_t k = 0; k < names.size(); ++k) c.set_indexed(0, static_cast<std::int32_t>(k), names[k]);
    c.set_int(1, static_cast<std::int64_t>(names.size()));
    return true;
}

bool ovSubroutineExists(Call& c) {
    std::string_view name = trim(c.arg(0));
    bool found = false;
    if (!name.empty()) {
        for (const std::string& s : host::list_query(kSubroutineQuery))
            if (sys::user_equal_ignore_case(s, name)) {
                found = true;
                break;
            }
    }
    c.set_bool(1, found);
    return true;
}

}  // namespace ov
