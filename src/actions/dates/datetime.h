// Date and time values and the date and time format language, shared by the date actions
// and by the file-time action.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// A calendar day (years 1..9999) with a time of day.
struct DateTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The value written with the format language and the regional settings read at load; an
// empty format writes it as "c" does.
std::string format_date_time(std::string_view format, const DateTime& value);

}  // namespace ov
