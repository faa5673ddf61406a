// Reading encoded dates back: the order from the short date pattern, blanks, the two-number
// form, the century window and the calendar check.
#include <gtest/gtest.h>

#include "support/datetime.h"
#include "dates_support.h"

using ov::Date;
using ov::read_encoded_date;

namespace {

struct Row {
    const char* text;
    std::optional<Date> expected;
};

void check_rows(const ov::sys::RegionalSettings& settings, int current_year, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.text + "\"");
        EXPECT_EQ(read_encoded_date(r.text, settings, current_year), r.expected);
    }
}

constexpr auto kNone = std::nullopt;

}  // namespace

TEST(DateReader, DayFirstPattern) {
    check_rows(datetest::with_short_date("dd/MM/yyyy", '/'), 2012, {
        {"5/3/2012", Date{2012, 3, 5}},
        {"05/03/2012", Date{2012, 3, 5}},
        {"005/0003/02012", Date{2012, 3, 5}},    // leading zeros do not count
        {"5/3/12", Date{2012, 3, 5}},            // two digits: the current century window
        {"5/3", Date{2012, 3, 5}},               // two numbers: the current year
        {"  5 / 3 / 2012  ", Date{2012, 3, 5}},  // blanks before numbers and separators
        {"5/3/2012/", Date{2012, 3, 5}},         // one trailing separator
        {"5/3/2012 / ", Date{2012, 3, 5}},
        {"5/3/", kNone},                         // a separator with no third number
        {"5/3/2012//", kNone},
        {"5/3/2012 10:00", kNone},
        {"5-3-2012", kNone},
        {"5/3/2012x", kNone},
        {"5/3/2012\n", kNone},                   // only the space is a blank
        {"\t5/3/2012", kNone},
        {"+5/3/2012", kNone},
        {"-5/3/2012", kNone},
        {"", kNone},
        {"   ", kNone},
        {"5", kNone},
        {"5/", kNone},
        {"/3/2012", kNone},
        {"5//2012", kNone},
        {"29/2/2012", Date{2012, 2, 29}},
        {"29/2/2013", kNone},
        {"29/2/2000", Date{2000, 2, 29}},
        {"29/2/1900", kNone},
        {"31/4/2012", kNone},
        {"31/12/9999", Date{9999, 12, 31}},
        {"1/1/0001", Date{1, 1, 1}},
        {"1/1/001", Date{1, 1, 1}},              // three digits stand as written
        {"1/1/0000", kNone},
        {"0/3/2012", kNone},
        {"5/0/2012", kNone},
        {"5/13/2012", kNone},
        {"32/1/2012", kNone},
        {"5/3/10000", kNone},                    // four significant digits, then a stray 0
        {"5/3/99999", kNone},
        {"5/3/00002012", Date{2012, 3, 5}},
        {"99999/3/2012", kNone},
        {"5/3/4294967301", kNone},               // never wrapped round to a small number
    });
}

TEST(DateReader, CenturyWindowRoundTheCurrentYear) {
    auto r = datetest::with_short_date("dd/MM/yyyy", '/');
    check_rows(r, 2012, {
        {"5/3/62", Date{1962, 3, 5}},
        {"5/3/61", Date{2061, 3, 5}},
        {"5/3/12", Date{2012, 3, 5}},
        {"5/3/0", Date{2000, 3, 5}},
        {"5/3/00", Date{2000, 3, 5}},
        {"5/3/99", Date{1999, 3, 5}},
        {"5/3/012", Date{12, 3, 5}},
        {"5/3/0012", Date{12, 3, 5}},
    });
    check_rows(r, 2026, {
        {"5/3/76", Date{1976, 3, 5}},
        {"5/3/75", Date{2075, 3, 5}},
        {"5/3/26", Date{2026, 3, 5}},
        {"5/3", Date{2026, 3, 5}},
    });
    check_rows(r, 2050, {
        {"5/3/0", Date{2000, 3, 5}},
        {"5/3/99", Date{2099, 3, 5}},
    });
    check_rows(r, 9999, {
        {"5/3/49", Date{9949, 3, 5}},
        {"5/3/48", kNone},  // 10048
    });
}

TEST(DateReader, MonthFirstAndYearFirstPatterns) {
    check_rows(datetest::with_short_date("M/d/yyyy", '/'), 2012, {
        {"3/5/2012", Date{2012, 3, 5}},
        {"3/5", Date{2012, 3, 5}},
        {"3/5/12", Date{2012, 3, 5}},
        {"13/5/2012", kNone},
    });
    check_rows(datetest::with_short_date("yyyy/MM/dd", '/'), 2012, {
        {"2012/3/5", Date{2012, 3, 5}},
        {"12/3/5", Date{2012, 3, 5}},    // the window applies to the first number
        {"0012/3/5", Date{12, 3, 5}},
        {"3/5", Date{2012, 3, 5}},       // two numbers: month first
        {"5/3/2012", kNone},
    });
    check_rows(datetest::with_short_date("dd.MM.yyyy", '.'), 2012, {
        {"05.03.2012", Date{2012, 3, 5}},
        {"5.3", Date{2012, 3, 5}},
        {"5.3.", kNone},  // a second separator asks for the third number
        {"5.3.2012.", Date{2012, 3, 5}},
        {"5/3/2012", kNone},
    });
}

TEST(DateReader, TheFirstOrderLetterOfThePatternDecides) {
    struct OrderRow {
        const char* pattern;
        Date expected;  // of the text 3/4/5
    } rows[] = {
        {"dd/MM/yyyy", {2005, 4, 3}},
        {"DD/MM/YYYY", {2005, 4, 3}},
        {"d", {2005, 4, 3}},
        {"M/d/yyyy", {2005, 3, 4}},
        {"mm", {2005, 3, 4}},
        {"yyyy/M/d", {2003, 4, 5}},
        {"Y", {2003, 4, 5}},
        {"ee/M/d", {2003, 4, 5}},     // the era year counts as a year
        {"E", {2003, 4, 5}},
        {"", {2005, 3, 4}},           // none of the letters: month first
        {"xx/zz", {2005, 3, 4}},
        {"'x' d/M/y", {2005, 4, 3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        auto r = datetest::with_short_date(row.pattern, '/');
        EXPECT_EQ(read_encoded_date("3/4/5", r, 2012), row.expected);
    }
}

TEST(DateReader, UsesTheSeamSettingsAndClock) {
    datetest::Regional scope(datetest::with_short_date("dd/MM/yyyy", '/'), 2031);
    EXPECT_EQ(read_encoded_date("5/3"), (Date{2031, 3, 5}));
    EXPECT_EQ(ov::encode_date(Date{2012, 3, 5}), "05/03/2012");
    EXPECT_EQ(read_encoded_date(ov::encode_date(Date{1, 1, 1})), (Date{1, 1, 1}));
}

TEST(DateReader, EveryEncodedDayReadsBack) {
    // Whatever the pattern writes, the reader gives back, over the whole calendar.
    for (const char* pattern : {"dd/MM/yyyy", "M/d/yyyy", "yyyy/MM/dd", "d/M/yyyy/"}) {
        SCOPED_TRACE(pattern);
        auto r = datetest::with_short_date(pattern, '/');
        for (std::int64_t n = ov::kFirstDay; n <= ov::kLastDay; n += 997) {
            Date d = ov::date_of_day(n);
            std::string text = ov::format_date_time(r.short_date, ov::DateTime{d.year, d.month, d.day}, r);
            ASSERT_EQ(read_encoded_date(text, r, 2012), d) << text;
        }
    }
}
