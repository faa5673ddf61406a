// The calendar arithmetic of the date actions, all on whole day numbers: no loop over days.
#include "support/datetime.h"

#include <string>

namespace ov {

namespace {
// Floor division, for day numbers and month counts that may be negative.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Days of 1 January of year 1 counted from 1 March of year 0 in 400-year cycles (below).
constexpr std::int64_t kEpochShift = 306;
}  // namespace

std::string to_string(const Date& date) {
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

int days_in_month(std::int64_t year, int month) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

bool is_calendar_day(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) return false;
    return day >= 1 && day <= days_in_month(year, static_cast<int>(month));
}

// Years begin on 1 March here, so that the leap day is the last day of a year and the
// months March..February have lengths given by one linear formula.
std::int64_t day_number(const Date& date) {
    std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    std::int64_t era = floor_div(y, 400);
    std::int64_t year_of_era = y - era * 400;                                   // 0..399
    std::int64_t m = date.month > 2 ? date.month - 3 : date.month + 9;          // March = 0
    std::int64_t day_of_era_year = (153 * m + 2) / 5 + date.day - 1;            // 0..365
    std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_era_year;
    return era * 146097 + day_of_era - kEpochShift;
}

Date date_of_day(std::int64_t number) {
    std::int64_t z = number + kEpochShift;
    std::int64_t era = floor_div(z, 146097);
    std::int64_t day_of_era = z - era * 146097;                                                  // 0..146096
    std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    std::int64_t day_of_era_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    std::int64_t mp = (5 * day_of_era_year + 2) / 153;                                            // March = 0
    Date d;
    d.day = static_cast<int>(day_of_era_year - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(year_of_era + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

// Day 0, 1 January of year 1, is a Monday.
int day_of_week(std::int64_t number) { return static_cast<int>(floor_mod(number, 7)) + 1; }

int day_of_year(const Date& date) {
    return static_cast<int>(day_number(date) - day_number(Date{date.year, 1, 1})) + 1;
}

int week_of_year(const Date& date) {
    int s = day_of_week(day_number(Date{date.year, 1, 1}));
    int n = day_of_year(date);
    // Days before the year's first Monday-based week that holds a Thursday belong to the last
    // week of the year before.
    n = s >= 5 ? n - (8 - s) : n + (s - 1);
    if (n <= 0) return week_of_year(Date{date.year - 1, 12, 31});
    int week = n / 7 + (n % 7 != 0 ? 1 : 0);
    if (week > 52) {
        int last = is_leap_year(date.year) ? s % 7 + 1 : s;  // the weekday of 31 December
        if (last <= 3) week = 1;
    }
    return week;
}

int weeks_in_year(int year) {
    int s = day_of_week(day_number(Date{year, 1, 1}));
    return s == 4 || (s == 3 && is_leap_year(year)) ? 53 : 52;
}

void count_weekdays(std::int64_t first, std::int64_t last, std::int64_t counts[7]) {
    std::int64_t total = last - first + 1;
    std::int64_t whole = total / 7, rest = total % 7;
    int start = day_of_week(first) - 1;
    for (int i = 0; i < 7; ++i) counts[i] = whole;
    // The days after the whole weeks begin on the first day's weekday.
    for (std::int64_t k = 0; k < rest; ++k) ++counts[(start + k) % 7];
}

ShiftedDay shift_months(const Date& date, std::int64_t months) {
    std::int64_t total = static_cast<std::int64_t>(date.year) * 12 + (date.month - 1) + months;
    ShiftedDay out;
    out.year = floor_div(total, 12);
    out.month = static_cast<int>(floor_mod(total, 12)) + 1;
    int length = days_in_month(out.year, out.month);
    out.day = date.day > length ? length : date.day;
    return out;
}

}  // namespace ov
