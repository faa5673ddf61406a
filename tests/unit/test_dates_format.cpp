// The date and time format language, with regional settings chosen by the test.
#include <gtest/gtest.h>

#include "support/datetime.h"
#include "dates_support.h"
#include "sys_plain.h"

using ov::DateTime;
using ov::format_date_time;

namespace {

// Settings whose every part is recognisable in the output.
ov::sys::RegionalSettings sample_settings() {
    ov::sys::RegionalSettings r;
    r.short_date = "dd/MM/yyyy";
    r.long_date = "dddd d MMMM yyyy";
    r.date_separator = '-';
    r.time_separator = '.';
    r.am = "vorm";
    r.pm = "nachm";
    r.short_time = "h:mm";
    r.long_time = "hh:mm:ss";
    return r;
}

const DateTime kAfternoon{2012, 3, 5, 14, 7, 9, 45};  // a Monday
const DateTime kMidnight{2012, 3, 5, 0, 0, 0, 0};
const DateTime kMorning{2012, 3, 5, 9, 5, 3, 7};
const DateTime kNoon{2012, 3, 5, 12, 0, 0, 0};
const DateTime kLateNight{2012, 3, 5, 23, 59, 59, 999};
const DateTime kEarlyYear{12, 1, 2, 0, 30, 0, 0};    // 2 January 0012, a Monday

struct Row {
    const char* format;
    DateTime value;
    const char* expected;
};

void check_rows(const ov::sys::RegionalSettings& settings, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(format_date_time(r.format, r.value, settings), r.expected);
    }
}

}  // namespace

TEST(DateFormat, DayMonthYearFields) {
    check_rows(sample_settings(), {
        {"yyyy-mm-dd hh:nn:ss", kAfternoon, "2012-03-05 14.07.09"},
        {"d/m/y", kAfternoon, "5-3-12"},
        {"dd/mm/yy", kAfternoon, "05-03-12"},
        {"YYYY MM DD", kAfternoon, "2012 03 05"},  // letters in either case
        {"yyy", kAfternoon, "2012"},
        {"yyyyyy", kAfternoon, "2012"},
        {"y", kEarlyYear, "12"},
        {"yyyy", kEarlyYear, "0012"},
        {"yy", DateTime{2005, 1, 1}, "05"},
        {"yy", DateTime{2000, 1, 1}, "00"},
        {"yyyy", DateTime{9999, 12, 31}, "9999"},
        {"ddd", kAfternoon, "Mon"},
        {"dddd", kAfternoon, "Monday"},
        {"dddd", DateTime{2012, 3, 18}, "Sunday"},
        {"ddd", kEarlyYear, "Mon"},
        {"ddd", DateTime{1, 1, 1}, "Mon"},      // 1 January of year 1 was a Monday
        {"ddddd", kAfternoon, "05-03-2012"},  // the short date pattern in place
        {"dddddd", kAfternoon, "Monday 5 March 2012"},
        {"ddddddddd", kAfternoon, "Monday 5 March 2012"},
        {"mmm", kAfternoon, "Mar"},
        {"mmmm", kAfternoon, "March"},
        {"mmmmmmm", DateTime{2012, 12, 1}, "December"},
        {"dD", kAfternoon, "55"},    // a field is a run of one character in one case
        {"mMm", kAfternoon, "333"},
    });
}

TEST(DateFormat, TimeFieldsAndMinutesAfterHours) {
    check_rows(sample_settings(), {
        {"h:m", kAfternoon, "14.7"},
        {"hh:mm", kAfternoon, "14.07"},
        {"h m", kAfternoon, "14 7"},
        {"hh:mmm", kAfternoon, "14.07"},    // after h even a long run is minutes
        {"hh:mmmm", kAfternoon, "14.07"},
        {"Hm", kAfternoon, "147"},
        {"h'x'm", kAfternoon, "14x7"},      // a quoted letter is no letter of the format
        {"m h", kAfternoon, "3 14"},        // before h: month
        {"hdm", kAfternoon, "1453"},        // the letter before m was d
        {"hm m", kAfternoon, "147 3"},      // only the m right after h
        {"h:mm:ss", kMorning, "9.05.03"},
        {"hhh:nnn:sss", kMorning, "09.05.03"},
        {"n s", kMorning, "5 3"},
        {"z", kMorning, "7"},
        {"zz", kMorning, "07"},
        {"zzz", kMorning, "007"},
        {"zzzzz", kMorning, "007"},
        {"z", kAfternoon, "45"},
        {"zzz", kLateNight, "999"},
        {"hh:nn:ss.zzz", kAfternoon, "14.07.09.045"},
    });
}

TEST(DateFormat, TwelveHourClock) {
    check_rows(sample_settings(), {
        {"h am/pm", kAfternoon, "2 pm"},
        {"h AM/PM", kAfternoon, "2 PM"},
        {"h Am/pM", kAfternoon, "2 pM"},     // the letters as written
        {"h am/pm", kMorning, "9 am"},
        {"hh AM/PM", kMidnight, "12 AM"},    // 0 is written 12
        {"h am/pm", kNoon, "12 pm"},
        {"h a/p", kAfternoon, "2 p"},
        {"h A/P", kMorning, "9 A"},
        {"h ampm", kAfternoon, "2 nachm"},   // the regional markers
        {"h AMPM", kMidnight, "12 vorm"},
        {"h:nn ampm", kLateNight, "11.59 nachm"},
        {"am/pm h", kAfternoon, "pm 2"},     // a marker met earlier
        {"a/p h", kMidnight, "a 12"},
        {"h h am/pm", kAfternoon, "14 2 pm"},  // an h before the marker ends the look-ahead
        {"h aaa am/pm", kAfternoon, "14 Mon pm"},  // the first a is no marker
        {"h 'a' am/pm", kAfternoon, "2 a pm"},     // quoted letters do not count
        {"h \"h\" a/p", kAfternoon, "2 h p"},
        {"h", kAfternoon, "14"},
        {"hh", kMidnight, "00"},
    });
}

TEST(DateFormat, PatternsInPlaceAndTheLetterA) {
    check_rows(sample_settings(), {
        {"t", kAfternoon, "14.07"},
        {"tt", kAfternoon, "14.07.09"},
        {"ttt", kMorning, "09.05.03"},
        {"c", kAfternoon, "05-03-2012 14.07.09"},
        {"c", kMidnight, "05-03-2012"},
        {"cc", kMidnight, "05-03-2012"},
        {"c", DateTime{2012, 3, 5, 0, 0, 0, 500}, "05-03-2012 00.00.00"},  // not midnight
        {"", kAfternoon, "05-03-2012 14.07.09"},                          // empty counts as c
        {"", kMidnight, "05-03-2012"},
        {"aaaa", kAfternoon, "Monday"},
        {"aaa", kAfternoon, "Mon"},
        {"aa", kAfternoon, "aa"},
        {"a", kAfternoon, "a"},
        {"aaaaa", kAfternoon, "Mondaya"},
        {"AAAA", DateTime{2012, 3, 10}, "Saturday"},
    });
}

// A day name is a run of one letter in one case; a run that mixes a and A is single letters,
// each copied. The am/pm markers alone are read in any mix of case.
TEST(DateFormat, DayNamesAreRunsOfOneCaseOnly) {
    const DateTime saturday{2012, 3, 10, 14, 7, 9, 45};
    check_rows(sample_settings(), {
        {"aaaa", saturday, "Saturday"},
        {"AAAA", saturday, "Saturday"},
        {"aaa", saturday, "Sat"},
        {"AAA", saturday, "Sat"},
        {"aAa", saturday, "aAa"},
        {"AaA", saturday, "AaA"},
        {"aaA", saturday, "aaA"},
        {"Aaa", saturday, "Aaa"},
        {"AaAa", saturday, "AaAa"},
        {"aAAA", saturday, "aSat"},        // a lone a, then a run of three A
        {"aaaA", saturday, "SatA"},        // a run of three, then a lone A
        {"AAAAa", saturday, "Saturdaya"},
        {"AAAAA", saturday, "SaturdayA"},  // a run of five: the full name and one letter
        {"aaaaaaa", saturday, "SaturdaySat"},
        {"aaaa AAA aAaA", saturday, "Saturday Sat aAaA"},
        {"'aaaa'aaaa", saturday, "aaaaSaturday"},
        // The markers keep reading in any case, also beside a run of a.
        {"h aM/Pm", saturday, "2 Pm"},
        {"h Am/pM", kMorning, "9 Am"},
        {"h A/p", saturday, "2 p"},
        {"h a/P", kMorning, "9 a"},
        {"h aMpM", saturday, "2 nachm"},
        {"h AmPm", kMorning, "9 vorm"},
        {"h aaaam/pm", saturday, "14 Saturday3-p3"},  // the run comes first: no marker, m a month
        {"h aAm/pm", saturday, "14 apm"},             // a lone a (no marker after h), then one
        {"h aAa am/pm", saturday, "14 aAa pm"},       // the first a begins no marker
    });
}

TEST(DateFormat, SeparatorsQuotesAndOtherCharacters) {
    check_rows(sample_settings(), {
        {"'yyyy'", kAfternoon, "yyyy"},
        {"\"d\"d", kAfternoon, "d5"},
        {"'abc", kAfternoon, "abc"},         // an unclosed quote copies the rest
        {"\"a'b\"", kAfternoon, "a'b"},
        {"'it''s'", kAfternoon, "its"},
        {"''", kAfternoon, ""},
        {"/:", kAfternoon, "-."},
        {"%s%n%d%x", kAfternoon, "%9%7%5%x"},  // nothing is a printf format
        {"qgEw", kAfternoon, "qgEw"},
        {"\\d", kAfternoon, "\\5"},
    });
}

TEST(DateFormat, TheExamplesOfEncodedDates) {
    ov::sys::RegionalSettings r = datetest::with_short_date("dd/MM/yyyy", '/');
    EXPECT_EQ(format_date_time(r.short_date, DateTime{2012, 3, 5}, r), "05/03/2012");
    r = datetest::with_short_date("M/d/yyyy", '/');
    EXPECT_EQ(format_date_time(r.short_date, DateTime{2012, 3, 5}, r), "3/5/2012");
    r = datetest::with_short_date("dd.MM.yyyy", '.');
    EXPECT_EQ(format_date_time(r.short_date, DateTime{2012, 3, 5}, r), "05.03.2012");
    EXPECT_EQ(format_date_time("yyyy-mm-dd hh:nn:ss", kAfternoon, ov::sys::RegionalSettings{}), "2012-03-05 14:07:09");
}

TEST(DateFormat, NoSeparatorWhenTheSettingIsEmpty) {
    ov::sys::RegionalSettings r = sample_settings();
    r.date_separator = '\0';
    r.time_separator = '\0';
    EXPECT_EQ(format_date_time("d/m h:n", kAfternoon, r), "53 147");
}

TEST(DateFormat, PatternsNestOnlyOnceMore) {
    ov::sys::RegionalSettings r = sample_settings();
    // The format applies the pattern, the pattern itself once more, and no deeper.
    r.short_date = "[ddddd]";
    EXPECT_EQ(format_date_time("ddddd", kAfternoon, r), "[[]]");
    EXPECT_EQ(format_date_time("c", kMidnight, r), "[[]]");
    r.long_time = "<tt>";
    EXPECT_EQ(format_date_time("tt", kAfternoon, r), "<<>>");
    r.short_time = "(dddddd)";
    r.long_date = "{t}";
    EXPECT_EQ(format_date_time("t", kAfternoon, r), "({})");
    EXPECT_EQ(format_date_time("x", kAfternoon, r), "x");
}

TEST(DateFormat, DefaultSettingsAreTheFallbacks) {
    ov::sys::RegionalSettings r;
    EXPECT_EQ(format_date_time("", kAfternoon, r), "3/5/12 2:07:09 pm");
    EXPECT_EQ(format_date_time("ddddddd", kAfternoon, r), "March 5, 2012");
    EXPECT_EQ(format_date_time("t", kMorning, r), "9:05 am");
}

TEST(DateFormat, TheSeamSettingsAreUsed) {
    datetest::Regional scope(sample_settings());
    EXPECT_EQ(format_date_time("ddddd", kAfternoon), "05-03-2012");
    EXPECT_EQ(format_date_time("", kAfternoon), "05-03-2012 14.07.09");
}

TEST(DateFormat, TextIsCutAt256Characters) {
    ov::sys::RegionalSettings r = sample_settings();
    EXPECT_EQ(format_date_time(std::string(300, 'x'), kAfternoon, r), std::string(256, 'x'));
    EXPECT_EQ(format_date_time(std::string(256, 'x'), kAfternoon, r), std::string(256, 'x'));
    std::string names;
    for (int i = 0; i < 100; ++i) names += "aaaa";
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "Monday";
    EXPECT_EQ(format_date_time(names, kAfternoon, r), expected.substr(0, 256));
    // A megabyte of format is no trouble.
    EXPECT_EQ(format_date_time(std::string(1 << 20, 'd'), kAfternoon, r), "Monday 5 March 2012");
    EXPECT_EQ(format_date_time(std::string(1 << 20, 'h'), kAfternoon, r), "14");
    EXPECT_EQ(format_date_time(std::string(1 << 20, '\''), kAfternoon, r), "");
}

TEST(DateFormat, DoubleByteCharactersStayWhole) {
    struct LeadBytes {
        LeadBytes() { ov::sys::plain_set_lead_bytes("\x81\x82"); }
        ~LeadBytes() { ov::sys::plain_set_lead_bytes(""); }
    } lead_bytes;
    ov::sys::RegionalSettings r = sample_settings();
    // The trail byte 'd' of a double-byte character is not a field.
    EXPECT_EQ(format_date_time("\x81" "d d", kAfternoon, r), "\x81" "d 5");
    EXPECT_EQ(format_date_time("'\x82'x' d", kAfternoon, r), "\x82'x 5");
    // The cut never leaves half a character.
    std::string f(255, 'x');
    f += "\x81\x40";
    EXPECT_EQ(format_date_time(f, kAfternoon, r), std::string(255, 'x'));
    // A lead byte at the very end has nothing to take along.
    EXPECT_EQ(format_date_time("d\x81", kAfternoon, r), "5\x81");
}
