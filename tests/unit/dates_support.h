// Shared pieces of the native date tests: regional settings chosen per test and restored
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/datetime.h"
#include "sys.h"
#include "sys_plain.h"

namespace ov {
inline void PrintTo(const Date& d, std::ostream* os) { *os << to_string(d); }
}  // namespace ov

namespace datetest {

// Sets the regional settings (and the clock's year) for one scope.
class Regional {
public:
    explicit Regional(const ov::sys::RegionalSettings& settings, int current_year = 2012) {
        ov::sys::plain_set_regional(settings);
        ov::sys::plain_set_current_year(current_year);
    }
    ~Regional() {
        ov::sys::plain_set_regional(ov::sys::RegionalSettings{});
        ov::sys::plain_set_current_year(0);
    }
    Regional(const Regional&) = delete;
    Regional& operator=(const Regional&) = delete;
};

inline ov::sys::RegionalSettings with_short_date(std::string pattern, char separator) {
    ov::sys::RegionalSettings r;
    r.short_date = std::move(pattern);
    r.date_separator = separator;
    return r;
}

}  // namespace datetest
