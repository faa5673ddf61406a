// Date and time values and the date and time format language, shared by the date actions
// and by the file-time action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/sys.h"

namespace ov {

// A calendar day (years 1..9999) with a time of day.
struct DateTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The value written with the format language and the regional settings read at load; an
// empty format writes it as "c" does.
std::string format_date_time(std::string_view format, const DateTime& value);
// The same with the given settings.
std::string format_date_time(std::string_view format, const DateTime& value, const sys::RegionalSettings& settings);

// The longest text the format language writes; the rest is cut off.
constexpr std::size_t kMaxFormattedLength = 256;

// --- the calendar: Gregorian, carried back to year 1 ------------------------------------

struct Date {
    int year = 1, month = 1, day = 1;
    friend bool operator==(const Date&, const Date&) = default;
};
// year-month-day, for messages.
std::string to_string(const Date& date);

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

constexpr bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// 1..12; 0 for a month outside that.
int days_in_month(std::int64_t year, int month);
// Year 1..9999, month 1..12, day 1..the month's length.
bool is_calendar_day(std::int64_t year, std::int64_t month, std::int64_t day);

// Whole days counted from 1 January of year 1 (day 0), so that adding n moves n days.
std::int64_t day_number(const Date& date);
// The day of a day number; meaningful for the days of years 1..9999.
Date date_of_day(std::int64_t number);
constexpr std::int64_t kFirstDay = 0;         // 1 January 0001
constexpr std::int64_t kLastDay = 3652058;    // 31 December 9999

// 1 Monday .. 7 Sunday.
int day_of_week(std::int64_t number);
// 1 for 1 January.
int day_of_year(const Date& date);
// ISO 8601 week number 1..53 (the week alone, not the year it belongs to).
int week_of_year(const Date& date);
// 52 or 53 ISO 8601 weeks.
int weeks_in_year(int year);

// Days from first through last, both included, counted under their day of the week:
// counts[0] Mondays .. counts[6] Sundays. first <= last.
void count_weekdays(std::int64_t first, std::int64_t last, std::int64_t counts[7]);

// The month moved by `months` across year ends, the day lowered to the target month's last
// day where that is shorter. The year is not checked: it may leave 1..9999.
struct ShiftedDay {
    std::int64_t year;
    int month, day;
};
ShiftedDay shift_months(const Date& date, std::int64_t months);

// --- encoded dates -------------------------------------------------------------------------

// The day written with the short date pattern.
std::string encode_date(const Date& date);
// An encoded date read back with the short date pattern's order, the regional separator and
// the current year of the local clock; nothing when the text names no calendar day.
std::optional<Date> read_encoded_date(std::string_view text);
std::optional<Date> read_encoded_date(std::string_view text, const sys::RegionalSettings& settings, int current_year);

}  // namespace ov
