// The calendar arithmetic against a table of facts produced once with Python's datetime
// (tests/fixtures/dates/make_calendar_table.py): day numbers, ISO weekdays and weeks, day
// differences, month shifts with the day lowered, and weekday counts over ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "support/datetime.h"
#include "dates_support.h"

using ov::Date;

namespace {

struct CalendarDay {
    int year, month, day;
    std::int64_t number;  // days after 1 January 0001
    int weekday;          // ISO: 1 Monday .. 7 Sunday
    int week;             // ISO week
};
struct DayDifference {
    Date first, second;
    std::int64_t days;    // second - first
};
struct MonthShift {
    Date from;
    std::int64_t months;
    int inside;           // 0 when the target year leaves 1..9999
    Date to;
};
struct WeekdayCount {
    Date first, last;
    std::int64_t counts[7];
};

#include "../fixtures/dates/calendar_table.inc"

std::string trace(const Date& d) { return ov::to_string(d); }

}  // namespace

TEST(Calendar, DaysAgreeWithTheOracle) {
    for (const CalendarDay& row : kCalendarDays) {
        Date d{row.year, row.month, row.day};
        SCOPED_TRACE(trace(d));
        EXPECT_TRUE(ov::is_calendar_day(d.year, d.month, d.day));
        EXPECT_EQ(ov::day_number(d), row.number);
        EXPECT_EQ(ov::date_of_day(row.number), d);
        EXPECT_EQ(ov::day_of_week(row.number), row.weekday);
        EXPECT_EQ(ov::week_of_year(d), row.week);
    }
}

TEST(Calendar, WeeksOfEveryYear) {
    for (int year = 1; year <= 9999; ++year) {
        bool long_year = std::binary_search(std::begin(kYearsWith53Weeks), std::end(kYearsWith53Weeks), year);
        ASSERT_EQ(ov::weeks_in_year(year), long_year ? 53 : 52) << year;
        // The last week of the year is that week; 28 December always lies in it.
        ASSERT_EQ(ov::week_of_year(Date{year, 12, 28}), long_year ? 53 : 52) << year;
    }
}

TEST(Calendar, EveryDayNumberRoundTrips) {
    // Walking the whole calendar: day numbers are consecutive and the lengths of months
    // and years are right.
    Date expected{1, 1, 1};
    for (std::int64_t n = ov::kFirstDay; n <= ov::kLastDay; ++n) {
        Date d = ov::date_of_day(n);
        ASSERT_EQ(d, expected) << n;
        ASSERT_EQ(ov::day_number(d), n);
        if (expected.day < ov::days_in_month(expected.year, expected.month)) {
            ++expected.day;
        } else if (expected.month < 12) {
            ++expected.month, expected.day = 1;
        } else {
            ++expected.year, expected.month = 1, expected.day = 1;
        }
    }
    EXPECT_EQ(expected, (Date{10000, 1, 1}));
    EXPECT_EQ(ov::day_number(Date{9999, 12, 31}), ov::kLastDay);
}

TEST(Calendar, DayDifferences) {
    for (const DayDifference& row : kDayDifferences) {
        SCOPED_TRACE(trace(row.first) + " .. " + trace(row.second));
        EXPECT_EQ(ov::day_number(row.second) - ov::day_number(row.first), row.days);
    }
}

TEST(Calendar, MonthShifts) {
    for (const MonthShift& row : kMonthShifts) {
        SCOPED_TRACE(trace(row.from) + " by " + std::to_string(row.months));
        ov::ShiftedDay s = ov::shift_months(row.from, row.months);
        bool inside = s.year >= ov::kMinYear && s.year <= ov::kMaxYear;
        EXPECT_EQ(inside, row.inside != 0);
        if (inside) {
            EXPECT_EQ((Date{static_cast<int>(s.year), s.month, s.day}), row.to);
        }
    }
}

TEST(Calendar, WeekdayCounts) {
    for (const WeekdayCount& row : kWeekdayCounts) {
        SCOPED_TRACE(trace(row.first) + " .. " + trace(row.last));
        std::int64_t counts[7];
        ov::count_weekdays(ov::day_number(row.first), ov::day_number(row.last), counts);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(counts[i], row.counts[i]) << "weekday " << i + 1;
    }
}

TEST(Calendar, CalendarDayChecks) {
    struct Row {
        std::int64_t y, m, d;
        bool valid;
    } rows[] = {
        {2012, 2, 29, true}, {2013, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {1, 1, 1, true},     {9999, 12, 31, true}, {0, 1, 1, false},     {10000, 1, 1, false},
        {2012, 0, 1, false}, {2012, 13, 1, false}, {2012, 1, 0, false},  {2012, 4, 31, false},
        {2012, 4, 30, true}, {-2012, 1, 1, false}, {2012, -1, 1, false}, {2012, 1, -1, false},
        // Beyond 16 bits: out of range as they stand, never taken by their low bits.
        {65536 + 2012, 1, 1, false}, {2012, 65536 + 1, 1, false}, {2012, 1, 65536 + 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.y) + "-" + std::to_string(r.m) + "-" + std::to_string(r.d));
        EXPECT_EQ(ov::is_calendar_day(r.y, r.m, r.d), r.valid);
    }
}

TEST(Calendar, IsoWeekExamples) {
    EXPECT_EQ(ov::week_of_year(Date{2020, 12, 31}), 53);
    EXPECT_EQ(ov::week_of_year(Date{2021, 1, 1}), 53);
    EXPECT_EQ(ov::week_of_year(Date{2024, 12, 30}), 1);
    EXPECT_EQ(ov::week_of_year(Date{2016, 1, 3}), 53);
    EXPECT_EQ(ov::week_of_year(Date{1, 1, 1}), 1);
    EXPECT_EQ(ov::week_of_year(Date{9999, 12, 31}), 52);
}
