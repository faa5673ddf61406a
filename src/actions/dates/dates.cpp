// The "Date and time" actions: calendar arithmetic on encoded dates. Every one works on
// whole days; none keeps state between calls.
#include <cstdlib>

#include "frame/call.h"
#include "frame/string_ids.h"
#include "frame/text.h"
#include "support/datetime.h"

namespace ov {

namespace {

struct Numbers {
    std::int32_t a, b, c;
};

// The first three parameters as numbers, or nothing when one of them does not read.
std::optional<Numbers> read_three(const Call& c) {
    auto a = read_int(c.arg(0)), b = read_int(c.arg(1)), d = read_int(c.arg(2));
    if (!a || !b || !d) return std::nullopt;
    return Numbers{*a, *b, *d};
}

// Two encoded dates from the first two parameters, as day numbers.
bool read_two(const Call& c, std::int64_t& first, std::int64_t& second) {
    auto a = read_encoded_date(c.arg(0));
    if (!a) return false;
    auto b = read_encoded_date(c.arg(1));
    if (!b) return false;
    first = day_number(*a);
    second = day_number(*b);
    return true;
}

// Beyond this many years a shift is not counted at all.
constexpr std::int64_t kMaxYearShift = 65535;

}  // namespace

bool ovEncodeDate(Call& c) {
    auto n = read_three(c);
    if (!n) return c.fail_invalid();
    if (!is_calendar_day(n->a, n->b, n->c)) return c.fail(message(MsgInvalidDate));
    c.set(3, encode_date(Date{n->a, n->b, n->c}));
    return true;
}

bool ovDecodeDate(Call& c) {
    auto d = read_encoded_date(c.arg(0));
    if (!d) return c.fail_invalid(4);
    c.set_int(1, d->year);
    c.set_int(2, d->month);
    c.set_int(3, d->day);
    c.set_bool(4, true);
    return true;
}

bool ovIsValidDate(Call& c) {
    auto n = read_three(c);
    if (!n) return c.fail_invalid();
    c.set_bool(3, is_calendar_day(n->a, n->b, n->c));
    return true;
}

bool ovIsValidTime(Call& c) {
    auto n = read_three(c);
    if (!n) return c.fail_invalid();
    bool within_day = n->a >= 0 && n->a <= 23 && n->b >= 0 && n->b <= 59 && n->c >= 0 && n->c <= 59;
    bool end_of_day = n->a == 24 && n->b == 0 && n->c == 0;
    c.set_bool(3, within_day || end_of_day);
    return true;
}

bool ovIncrementDate(Call& c) {
    auto date = read_encoded_date(c.arg(0));
    if (!date) return c.fail_invalid();
    auto amount = read_int(c.arg(2));
    if (!amount) return c.fail_invalid();
    std::string_view unit = c.arg(1);
    Date result;
    if (unit == "days" || unit == "weeks") {
        std::int64_t days = unit == "days" ? *amount : std::int64_t{7} * *amount;
        std::int64_t target = day_number(*date) + days;
        // No report is defined for a day outside the calendar: the arguments were invalid.
        if (target < kFirstDay || target > kLastDay) return c.fail_invalid();
        result = date_of_day(target);
    } else if (unit == "months" || unit == "years") {
        std::int64_t months = unit == "months" ? *amount : std::int64_t{12} * *amount;
        // An amount too large to count is invalid, never wrapped round into a wrong year.
        if (std::llabs(months / 12) > kMaxYearShift) return c.fail_invalid();
        ShiftedDay s = shift_months(*date, months);
        if (s.year < kMinYear || s.year > kMaxYear) throw Failure(message(MsgDateEncode));
        result = Date{static_cast<int>(s.year), s.month, s.day};
    } else {
        return c.fail_invalid();
    }
    c.set(3, encode_date(result));
    return true;
}

bool ovDaysBetween(Call& c) {
    std::int64_t a, b;
    if (!read_two(c, a, b)) return c.fail_invalid();
    c.set_int(2, std::llabs(a - b));
    return true;
}

bool ovDaysBetweenEx(Call& c) {
    std::int64_t first, last;
    if (!read_two(c, first, last)) return c.fail_invalid();
    if (first >= last) return c.fail(format2(message(MsgNowDateNotLess), c.arg(0), c.arg(1)));
    std::int64_t counts[7];
    count_weekdays(first, last, counts);
    for (int i = 0; i < 7; ++i) c.set_indexed(2, i, decimal(counts[i]));
    return true;
}

bool ovWeeksInAYear(Call& c) {
    auto year = read_int(c.arg(0));
    if (!year || *year < kMinYear || *year > kMaxYear) return c.fail_invalid();
    c.set_int(1, weeks_in_year(*year));
    return true;
}

bool ovWeekOfTheYear(Call& c) {
    auto d = read_encoded_date(c.arg(0));
    if (!d) return c.fail_invalid();
    c.set_int(1, week_of_year(*d));
    return true;
}

bool ovWeeksBetween(Call& c) {
    std::int64_t a, b;
    if (!read_two(c, a, b)) return c.fail_invalid();
    c.set_int(2, std::llabs(a - b) / 7);
    return true;
}

bool ovDayOfTheWeek(Call& c) {
    auto d = read_encoded_date(c.arg(0));
    if (!d) return c.fail_invalid();
    c.set_int(1, day_of_week(day_number(*d)));
    return true;
}

}  // namespace ov
