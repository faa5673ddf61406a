// The date actions through the real exports, in the locale the process was started in
// (CTest runs this program in several: OV_TEST_LC_ALL), and the regional settings as the
// module reads them from Windows when it is loaded.
#include <cstdlib>
#include <cstring>

#include "support/datetime.h"
#include "ovtest.h"

using ovtest::Loaded;
using Writes = std::vector<std::pair<std::string, std::string>>;

namespace {

// What each locale the tests run in is known to say, as Wine reports it.
struct LocaleFacts {
    const char* lc_all;
    const char* short_date;  // LOCALE_SSHORTDATE
    char order;              // of the numbers in an encoded date: M, D or Y first
    char separator;
    bool padded;             // two-digit day and month
    // 5 March 2012 at 14:07:09 through "dddddd", "t", "tt"; 9:05:03 through "t".
    const char* long_date;
    const char* short_time;
    const char* long_time;
    // Kept apart from the padded flag, which covers dates only: German writes 5.3.2012 but 09:05.
    const char* morning_short_time;
};

// The first row also serves as the default. Texts are bytes in the locale's own ANSI code page, so
// \xe4 is the a-umlaut in the German one. The Japanese date is split into several literals because
// a hexadecimal escape takes in all the hex digits that follow it: \x4e and 3 written together
// would be read as one escape.
const LocaleFacts kLocales[] = {
    {"en_US.UTF-8", "M/d/yyyy", 'M', '/', false, "Monday, March 5, 2012", "2:07 PM", "2:07:09 PM", "9:05 AM"},
    {"en_GB.UTF-8", "dd/MM/yyyy", 'D', '/', true, "Monday, 5 March 2012", "14:07", "14:07:09", "09:05"},
    {"de_DE.UTF-8", "d.M.yyyy", 'D', '.', false, "Montag, 5. M\xe4rz 2012", "14:07", "14:07:09", "09:05"},
    // Code page 932: the long date holds double-byte characters whose trail bytes look like
    // letters of the format language (the year sign's is 'N').
    {"ja_JP.UTF-8", "yyyy/M/d", 'Y', '/', false,
     "2012\x94\x4e" "3\x8c\x8e" "5\x93\xfa\x8c\x8e\x97\x6a\x93\xfa", "14:07", "14:07:09", "9:05"},
};

// Picks the row for the locale named in the environment; an unset or empty variable means en_US.
// An unknown name is recorded as a failure and the first row returned, so callers still get a
// valid reference and the test runs on.
const LocaleFacts& facts() {
    const char* env = std::getenv("OV_TEST_LC_ALL");
    std::string name = env && *env ? env : "en_US.UTF-8";
    for (const LocaleFacts& f : kLocales)
        if (name == f.lc_all) return f;
    ADD_FAILURE() << "no facts for the locale " << name;
    return kLocales[0];
}

std::string two(int n) { return std::string(n < 10 ? 1 : 0, '0') + std::to_string(n); }

// A date written as this locale's short date pattern writes it.
std::string encoded(int y, int m, int d) {
    // Built from the facts table without asking Windows or the module. 5 March 2012 gives
    // 3/5/2012, 05/03/2012, 5.3.2012 or 2012/3/5, and year 1 is written 0001.
    const LocaleFacts& f = facts();
    std::string ys = std::to_string(y);
    if (ys.size() < 4) ys = std::string(4 - ys.size(), '0') + ys;
    std::string ms = f.padded ? two(m) : std::to_string(m), ds = f.padded ? two(d) : std::to_string(d);
    std::string s(1, f.separator);
    switch (f.order) {
    case 'M': return ms + s + ds + s + ys;
    case 'D': return ds + s + ms + s + ys;
    default: return ys + s + ms + s + ds;
    }
}

// The same date in this locale's order, with no leading zeros, and the year as given.
std::string typed(int y, int m, int d, const std::string& year_text = "") {
    const LocaleFacts& f = facts();
    // When year_text is given, y is ignored. Rows for the years 1 and 62 use it to pass the full
    // four digits, 0001 and 0062.
    std::string ys = year_text.empty() ? std::to_string(y) : year_text, s(1, f.separator);
    switch (f.order) {
    case 'M': return std::to_string(m) + s + std::to_string(d) + s + ys;
    case 'D': return std::to_string(d) + s + std::to_string(m) + s + ys;
    default: return ys + s + std::to_string(m) + s + std::to_string(d);
    }
}

// Day and month alone, in the order the two-number form reads them.
std::string typed_day_and_month(int m, int d) {
    std::string s(1, facts().separator);
    // A year-first locale takes the month-first branch too, so Japanese gives 3/5 for 5 March.
    return facts().order == 'D' ? std::to_string(d) + s + std::to_string(m) : std::to_string(m) + s + std::to_string(d);
}

int current_year() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
}

std::string invalid(const char* action) { return std::string("Invalid \"") + action + "\" action arguments"; }

std::string locale_text(LCID locale, LCTYPE item) {
    char buf[256] = {};
    // GetLocaleInfoA returns 0 on failure and otherwise a length that counts the terminator, so an
    // item that exists but is empty gives 1. Both cases come back as an empty string.
    return GetLocaleInfoA(locale, item, buf, sizeof buf) > 0 ? buf : "";
}

}  // namespace

TEST(DateLocale, TheProcessRunsInTheExpectedLocale) {
    // Every expectation below rests on this: the locale took effect.
    EXPECT_EQ(locale_text(GetThreadLocale(), LOCALE_SSHORTDATE), facts().short_date);
    EXPECT_EQ(locale_text(GetThreadLocale(), LOCALE_SDATE), std::string(1, facts().separator));
}

// A readable number that makes no date and a text that is no number get different messages, but
// both write False to R. 67548 is 65536 + 2012: cut to 16 bits it would pass as the year 2012, so
// that row requires the whole value to be checked.
TEST(DateActions, EncodeDate) {
    Loaded m;
    struct Row {
        std::vector<std::string> params;
        std::int32_t flag;
        Writes writes;
    } rows[] = {
        {{"2012", "3", "5", "R"}, 1, {{"R", encoded(2012, 3, 5)}}},
        {{"2012", "2", "29", "R"}, 1, {{"R", encoded(2012, 2, 29)}}},
        {{"1", "1", "1", "R"}, 1, {{"R", encoded(1, 1, 1)}}},
        {{"9999", "12", "31", "R"}, 1, {{"R", encoded(9999, 12, 31)}}},
        {{"2013", "2", "29", "R"}, 0, {{"LastError", "The provide arguments conform an invalid date"}, {"R", "False"}}},
        {{"67548", "3", "5", "R"}, 0, {{"LastError", "The provide arguments conform an invalid date"}, {"R", "False"}}},
        {{"10000", "1", "1", "R"}, 0, {{"LastError", "The provide arguments conform an invalid date"}, {"R", "False"}}},
        {{"2012", "x", "5", "R"}, 0, {{"LastError", invalid("ovEncodeDate")}, {"R", "False"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.params[0] + "-" + r.params[1] + "-" + r.params[2]);
        m.clear();
        EXPECT_EQ(m.run("ovEncodeDate", r.params), r.flag);
        EXPECT_EQ(m.writes(), r.writes);
    }
}

// Spaces around the date and one separator after it are accepted, but a time after it is not. The
// dash is not the separator of any locale in the table, so 5-3-2012 fails in all of them. 30
// February shows that the numbers must also form a real day.
TEST(DateActions, DecodeDateReadsTheLocalesOrder) {
    Loaded m;
    const int year = current_year();
    struct Row {
        std::string text;
        int y, m, d;  // 0: does not read
    } rows[] = {
        {encoded(2012, 3, 5), 2012, 3, 5},
        {typed(2012, 3, 5), 2012, 3, 5},
        {std::string(2, ' ') + typed(2012, 3, 5) + " ", 2012, 3, 5},
        {typed(2012, 3, 5) + std::string(1, facts().separator), 2012, 3, 5},
        {typed_day_and_month(3, 5), year, 3, 5},
        {typed(1962, 3, 5, "0062"), 62, 3, 5},
        {typed(2012, 2, 30), 0, 0, 0},
        {typed(2012, 3, 5) + " 10:00", 0, 0, 0},
        {"5-3-2012", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        m.clear();
        if (r.y) {
            EXPECT_EQ(m.run("ovDecodeDate", {r.text, "Y", "M", "D", "OK"}), 1);
            EXPECT_EQ(m.writes(), (Writes{{"Y", std::to_string(r.y)}, {"M", std::to_string(r.m)},
                                          {"D", std::to_string(r.d)}, {"OK", "True"}}));
        } else {
            // A failed call leaves Y, M and D unwritten and reports through LastError and OK.
            EXPECT_EQ(m.run("ovDecodeDate", {r.text, "Y", "M", "D", "OK"}), 0);
            EXPECT_EQ(m.writes(), (Writes{{"LastError", invalid("ovDecodeDate")}, {"OK", "False"}}));
        }
    }
}

TEST(DateActions, TheSameTextReadsByTheLocalesOrder) {
    Loaded m;
    std::string s(1, facts().separator);
    // 5/3/2012 is 3 May in a month-first locale, 5 March in a day-first one, and no day in a
    // year-first one (month 3, day 2012).
    m.run("ovDecodeDate", {"5" + s + "3" + s + "2012", "Y", "M", "D", "OK"});
    switch (facts().order) {
    case 'M': EXPECT_EQ(m.var("M") + "-" + m.var("D") + " " + m.var("OK"), "5-3 True"); break;
    case 'D': EXPECT_EQ(m.var("M") + "-" + m.var("D") + " " + m.var("OK"), "3-5 True"); break;
    default: EXPECT_EQ(m.var("OK"), "False"); break;
    }
}

// Two answers are checked apart: the flag says whether the parameters could be read, R whether
// they form a valid date or time. An impossible date thus gives flag 1 and False, an empty year
// flag 0 and False. 24:00:00 counts as valid, one second more does not. 65548 is 65536 + 12 and
// would pass as hour 12 if cut to 16 bits.
TEST(DateActions, ValidityChecks) {
    Loaded m;
    struct Row {
        const char* action;
        std::vector<std::string> params;
        std::int32_t flag;
        const char* result;
    } rows[] = {
        {"ovIsValidDate", {"2012", "2", "29", "R"}, 1, "True"},
        {"ovIsValidDate", {"2013", "2", "29", "R"}, 1, "False"},
        {"ovIsValidDate", {"67548", "3", "5", "R"}, 1, "False"},
        {"ovIsValidDate", {"", "3", "5", "R"}, 0, "False"},
        {"ovIsValidTime", {"24", "0", "0", "R"}, 1, "True"},
        {"ovIsValidTime", {"23", "59", "59", "R"}, 1, "True"},
        {"ovIsValidTime", {"24", "0", "1", "R"}, 1, "False"},
        {"ovIsValidTime", {"12", "60", "0", "R"}, 1, "False"},
        {"ovIsValidTime", {"65548", "0", "0", "R"}, 1, "False"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.params[0] + " " + r.params[1] + " " + r.params[2]);
        // Set before clear(), which empties the log but keeps variables. If the value is still
        // there after the call, the action did not touch LastError.
        m.host().set("LastError", "earlier");
        m.clear();
        EXPECT_EQ(m.run(r.action, r.params), r.flag);
        EXPECT_EQ(m.var("R"), r.result);
        if (r.flag) {
            EXPECT_EQ(m.writes().size(), 1u);
            EXPECT_EQ(m.var("LastError"), "earlier");
        } else {
            EXPECT_EQ(m.var("LastError"), invalid(r.action));
        }
    }
}

// Steps by month or year keep the day where they can and otherwise fall back to the last day of
// the month: 31 January 2011 plus a month is 28 February, and 29 February 2012 plus a year is 28
// February 2013. Units are matched by case, so Days is refused. An amount of 65536 years is
// refused too, though its low 16 bits are zero.
TEST(DateActions, IncrementDate) {
    Loaded m;
    struct Row {
        std::string date;
        const char* unit;
        const char* amount;
        std::string expected;  // empty: the invalid-arguments report
    } rows[] = {
        {typed(2011, 1, 31), "months", "1", encoded(2011, 2, 28)},
        {typed(2012, 2, 29), "years", "1", encoded(2013, 2, 28)},
        {typed(2012, 3, 1), "days", "-1", encoded(2012, 2, 29)},
        {typed(2012, 3, 5), "weeks", "2", encoded(2012, 3, 19)},
        {typed(2012, 12, 15), "months", "1", encoded(2013, 1, 15)},
        {typed(2012, 3, 5), "Days", "1", ""},
        {typed(2012, 3, 5), "hours", "1", ""},
        {typed(2012, 3, 5), "days", "x", ""},
        {typed(9999, 12, 31), "days", "1", ""},
        {typed(2012, 3, 5), "years", "65536", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.date + " " + r.amount + " " + r.unit);
        m.clear();
        if (!r.expected.empty()) {
            EXPECT_EQ(m.run("ovIncrementDate", {r.date, r.unit, r.amount, "R"}), 1);
            EXPECT_EQ(m.writes(), (Writes{{"R", r.expected}}));
        } else {
            EXPECT_EQ(m.run("ovIncrementDate", {r.date, r.unit, r.amount, "R"}), 0);
            EXPECT_EQ(m.writes(), (Writes{{"LastError", invalid("ovIncrementDate")}, {"R", "False"}}));
        }
    }
}

// Going past 9999 by years ends differently from going past it by days: the IncrementDate test
// expects the invalid-arguments report and False for the day after 31 December 9999, while here R
// is left alone.
TEST(DateActions, IncrementDatePastYear9999IsAnUnhandledFailure) {
    Loaded m;
    m.host().set("R", "before");
    m.clear();
    EXPECT_EQ(m.run("ovIncrementDate", {typed(9999, 6, 15), "years", "1", "R"}), 0);
    // Only the message; the result variable is not written.
    EXPECT_EQ(m.writes(), (Writes{{"LastError", "Invalid argument to date encode"}}));
    EXPECT_EQ(m.var("R"), "before");
}

// The order of the two dates makes no difference, as the count is a distance. Weeks are whole
// ones: 13 days make 1 and 14 days make 2. From 1 January 0001 to 31 December 9999 there are
// 3652059 days with both ends counted, hence a difference of 3652058.
TEST(DateActions, CountsBetweenDates) {
    Loaded m;
    const std::string a = typed(2012, 3, 5), b = typed(2012, 3, 18), c = typed(2012, 3, 19);
    struct Row {
        const char* action;
        std::string first, second;
        const char* result;
    } rows[] = {
        {"ovDaysBetween", a, b, "13"},
        {"ovDaysBetween", b, a, "13"},
        {"ovDaysBetween", a, a, "0"},
        {"ovDaysBetween", typed(1, 1, 1, "0001"), typed(9999, 12, 31), "3652058"},
        {"ovWeeksBetween", a, b, "1"},
        {"ovWeeksBetween", c, a, "2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.first + " " + r.second);
        m.clear();
        EXPECT_EQ(m.run(r.action, {r.first, r.second, "R"}), 1);
        EXPECT_EQ(m.writes(), (Writes{{"R", r.result}}));
    }
    m.clear();
    EXPECT_EQ(m.run("ovWeeksBetween", {a, "x", "R"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", invalid("ovWeeksBetween")}, {"R", "False"}}));
}

// Counts how often each weekday falls in the range, both ends included, and writes one variable
// per weekday, from Monday at 0 to Sunday at 6. 5 to 18 March 2012 is 14 days, so each count is 2.
TEST(DateActions, DaysBetweenEx) {
    Loaded m;
    EXPECT_EQ(m.run("ovDaysBetweenEx", {typed(2012, 3, 5), typed(2012, 3, 18), "Days"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"Days0", "2"}, {"Days1", "2"}, {"Days2", "2"}, {"Days3", "2"},
                                  {"Days4", "2"}, {"Days5", "2"}, {"Days6", "2"}}));
    // On success the bare name is just a prefix and stays unset; on failure, as below, it receives
    // False.
    EXPECT_FALSE(m.has("Days"));

    m.clear();
    // 3652059 days are 521722 full weeks and 5 days. The range starts on a Monday, so the extra
    // days go to Monday to Friday and the last two counts are one lower.
    EXPECT_EQ(m.run("ovDaysBetweenEx", {typed(1, 1, 1, "0001"), typed(9999, 12, 31), "All"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"All0", "521723"}, {"All1", "521723"}, {"All2", "521723"}, {"All3", "521723"},
                                  {"All4", "521723"}, {"All5", "521722"}, {"All6", "521722"}}));

    m.clear();
    // The spaces around the dates show that the message quotes the parameters as passed, neither
    // trimmed nor formatted again.
    const std::string later = std::string(1, ' ') + typed(2012, 3, 18), earlier = typed(2012, 3, 5) + " ";
    EXPECT_EQ(m.run("ovDaysBetweenEx", {later, earlier, "Days"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", "The now date \"" + later + "\" must be less than \"" + earlier + "\""},
                                  {"Days", "False"}}));
}

// Weeks follow ISO 8601, where a week belongs to the year that holds its Thursday. Sunday 3
// January 2016 is therefore in week 53 of 2015, and Monday 30 December 2024 in week 1 of 2025.
// Days run from Monday as 1 to Sunday as 7. The years 0 and 10000 are refused.
TEST(DateActions, WeeksAndWeekdays) {
    Loaded m;
    struct Row {
        const char* action;
        std::string param;
        const char* result;  // "" for the invalid-arguments report
    } rows[] = {
        {"ovWeeksInAYear", "2015", "53"},
        {"ovWeeksInAYear", "2020", "53"},
        {"ovWeeksInAYear", "2021", "52"},
        {"ovWeeksInAYear", "0", ""},
        {"ovWeeksInAYear", "10000", ""},
        {"ovWeekOfTheYear", typed(2016, 1, 3), "53"},
        {"ovWeekOfTheYear", typed(2024, 12, 30), "1"},
        {"ovWeekOfTheYear", typed(2020, 12, 31), "53"},
        {"ovWeekOfTheYear", typed(2021, 1, 1), "53"},
        {"ovWeekOfTheYear", "nope", ""},
        {"ovDayOfTheWeek", typed(2012, 3, 5), "1"},
        {"ovDayOfTheWeek", typed(2012, 3, 18), "7"},
        {"ovDayOfTheWeek", typed(2012, 3, 32), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.param);
        m.clear();
        if (*r.result) {
            EXPECT_EQ(m.run(r.action, {r.param, "R"}), 1);
            EXPECT_EQ(m.writes(), (Writes{{"R", r.result}}));
        } else {
            EXPECT_EQ(m.run(r.action, {r.param, "R"}), 0);
            EXPECT_EQ(m.writes(), (Writes{{"LastError", invalid(r.action)}, {"R", "False"}}));
        }
    }
}

namespace {
// The thread's locale for one scope.
class ThreadLocale {
public:
    explicit ThreadLocale(LCID locale) : saved_(GetThreadLocale()) { SetThreadLocale(locale); }
    // Puts back the saved locale even if the scope has changed it again, as the German block below
    // does.
    ~ThreadLocale() { SetThreadLocale(saved_); }

private:
    LCID saved_;
};

std::string encode_2012_03_05(Loaded& m) {
    m.run("ovEncodeDate", {"2012", "3", "5", "R"});
    return m.var("R");
}
}  // namespace

// In each block the locale is set before Loaded is made, because the module takes its settings at
// that moment. 5 March suits the check: its day and month differ and both have one digit, so order
// and padding show at once.
TEST(DateSettings, ReadFromTheLoadingThreadsLocaleOnceAtLoad) {
    const LCID german = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    const LCID british = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), SORT_DEFAULT);
    const LCID american = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
    {
        ThreadLocale scope(german);
        ASSERT_EQ(GetThreadLocale(), german);
        Loaded m;
        EXPECT_EQ(encode_2012_03_05(m), "5.3.2012");
        // A change while the module stays loaded is not seen.
        SetThreadLocale(american);
        EXPECT_EQ(encode_2012_03_05(m), "5.3.2012");
        m.run("ovDecodeDate", {"5.3.2012", "Y", "M", "D", "OK"});
        // Month 3 shows that the German day-first order and the dot are still in force under the
        // American thread locale.
        EXPECT_EQ(m.var("M"), "3");
    }
    {
        ThreadLocale scope(british);
        Loaded m;
        EXPECT_EQ(encode_2012_03_05(m), "05/03/2012");
    }
    {
        ThreadLocale scope(american);
        Loaded m;
        EXPECT_EQ(encode_2012_03_05(m), "3/5/2012");
        m.run("ovDecodeDate", {"5.3.2012", "Y", "M", "D", "OK"});
        EXPECT_EQ(m.var("OK"), "False");
    }
}

// The format language with the settings this program read at its own start, in the
// process's locale: the long date, the time patterns built from the clock items, names.
TEST(DateSettings, FormatLanguageWithTheLocalesSettings) {
    const LocaleFacts& f = facts();
    const ov::DateTime afternoon{2012, 3, 5, 14, 7, 9, 0}, morning{2012, 3, 5, 9, 5, 3, 0};
    EXPECT_EQ(ov::format_date_time("dddddd", afternoon), f.long_date);
    EXPECT_EQ(ov::format_date_time("t", afternoon), f.short_time);
    EXPECT_EQ(ov::format_date_time("tt", afternoon), f.long_time);
    EXPECT_EQ(ov::format_date_time("t", morning), f.morning_short_time);
    EXPECT_EQ(ov::format_date_time("ddddd", afternoon), encoded(2012, 3, 5));
    // An empty format gives the short date and the long time; the next check shows that the time
    // is dropped when it is midnight.
    EXPECT_EQ(ov::format_date_time("", afternoon), encoded(2012, 3, 5) + " " + f.long_time);
    EXPECT_EQ(ov::format_date_time("", ov::DateTime{2012, 3, 5}), encoded(2012, 3, 5));
    // 5 March 2012 is a Monday and 14:07 is after noon, so Windows is asked for the third month
    // name, the first day name and the afternoon marker.
    EXPECT_EQ(ov::format_date_time("mmmm dddd ampm", afternoon),
              locale_text(GetThreadLocale(), LOCALE_SMONTHNAME3) + " " + locale_text(GetThreadLocale(), LOCALE_SDAYNAME1) +
                  " " + locale_text(GetThreadLocale(), LOCALE_S2359));
    EXPECT_EQ(ov::format_date_time("yyyy-mm-dd hh:nn:ss", afternoon), "2012-03-05 14:07:09");
}

namespace {
// One of the user's regional settings changed for one scope, then put back.
class UserSetting {
public:
    // Reads the present value before the body overwrites it. SetLocaleInfoA changes the user's own
    // settings, which outlast this process, so the old value has to be put back.
    UserSetting(LCTYPE item, const char* value) : item_(item), saved_(locale_text(LOCALE_USER_DEFAULT, item)) {
        changed_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, item, value) != 0;
    }
    ~UserSetting() {
        if (changed_) SetLocaleInfoA(LOCALE_USER_DEFAULT, item_, saved_.c_str());
    }
    bool changed() const { return changed_; }

private:
    LCTYPE item_;
    std::string saved_;
    bool changed_ = false;
};
}  // namespace

// A locale may have no morning and afternoon markers: its empty texts are used as they are,
// not replaced by "am" and "pm" (those stand only for a call that fails).
TEST(DateSettings, EmptyMarkersOfTheLocaleStayEmpty) {
    // The settings changed below belong to the user's default locale, so the thread must use that
    // locale for the module to see them.
    ThreadLocale scope(GetUserDefaultLCID());
    const std::string path = ovtest::scratch_dir() + "\\marked.txt";
    ovtest::write_file(path, "x");
    {
        // First pass with the markers untouched: it shows that ampm writes a marker at all,
        // without which the empty brackets later would prove nothing. The block ends before the
        // settings change, so the second Loaded reads the new ones.
        Loaded m;
        EXPECT_EQ(m.run("ovFileDate", {path, "[ampm]", "D"}), 1);
        const std::string am = locale_text(GetThreadLocale(), LOCALE_S1159), pm = locale_text(GetThreadLocale(), LOCALE_S2359);
        ASSERT_FALSE(am.empty());
        const std::string written = m.var("D1");
        // The time of day of the run is not known, so either marker is accepted.
        EXPECT_TRUE(written == "[" + am + "]" || written == "[" + pm + "]") << written;
    }
    UserSetting morning(LOCALE_S1159, ""), afternoon(LOCALE_S2359, "");
    ASSERT_TRUE(morning.changed() && afternoon.changed());
    ASSERT_EQ(locale_text(GetThreadLocale(), LOCALE_S1159), "");
    Loaded m;
    EXPECT_EQ(m.run("ovFileDate", {path, "[ampm] [AMPM]", "D"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"D0", "[] []"}, {"D1", "[] []"}, {"D2", "[] []"}}));
}
