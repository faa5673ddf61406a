// The date and time format language: a format text walked left to right, fields of
// repeated letters replaced by parts of the value, the regional patterns applied in place.
#include <algorithm>

#include "frame/text.h"
#include "support/datetime.h"

namespace ov {

namespace {

// The format itself is level 0; a pattern applied in place may apply one more pattern,
// anything deeper writes nothing.
constexpr int kDeepestLevel = 2;
// Building stops a little beyond the cut, so that a megabyte format costs nothing extra.
constexpr std::size_t kBuildLimit = kMaxFormattedLength + 8;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (upper(text[at + k]) != upper(word[k])) return false;
    return true;
}

bool is_lead(char c) { return sys::is_lead_byte(static_cast<unsigned char>(c)); }

// Where the character at i ends: a lead byte takes its trail byte along.
std::size_t next_char(std::string_view text, std::size_t i) {
    return is_lead(text[i]) && i + 1 < text.size() ? i + 2 : i + 1;
}

// The closing quote of a quoted text that opens at i, or the end of the text when the
// quote is not closed.
std::size_t closing_quote(std::string_view text, std::size_t i) {
    char quote = text[i];
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != quote) j = next_char(text, j);
    return std::min(j, text.size());
}

std::size_t after_quote(std::string_view text, std::size_t i) {
    std::size_t close = closing_quote(text, i);
    return close < text.size() ? close + 1 : close;
}

bool is_marker_at(std::string_view text, std::size_t at) {
    return starts_with_nocase(text, at, "am/pm") || starts_with_nocase(text, at, "a/p") ||
           starts_with_nocase(text, at, "ampm");
}

// From the end of an hour field: does the first letter a outside quotes begin a marker,
// with no letter h before it?
bool marker_follows(std::string_view text, std::size_t from) {
    std::size_t j = from;
    while (j < text.size()) {
        char c = text[j];
        if (c == '\'' || c == '"') {
            j = after_quote(text, j);
        } else if (c == 'a' || c == 'A') {
            return is_marker_at(text, j);
        } else if (c == 'h' || c == 'H') {
            return false;
        } else {
            j = next_char(text, j);
        }
    }
    return false;
}

// One walk over one text: the format itself, or a regional pattern applied in place.
struct Walk {
    std::string_view format;
    int level;
    bool twelve_hours = false;  // a marker was met earlier in this text
};

class Writer {
public:
    Writer(const DateTime& value, const sys::RegionalSettings& settings) : v_(value), r_(settings) {
        weekday_ = day_of_week(day_number(Date{value.year, value.month, value.day})) - 1;
    }

    void walk(std::string_view format, int level);
    std::string finish();

private:
    // One handler per kind of token. Each writes the token that starts at `at` (a field of
    // `run` repeated letters, or one other character) and answers how many characters of
    // the text it took.
    std::size_t token(Walk& w, char kind, std::size_t at, std::size_t run);
    std::size_t year(std::size_t run);
    std::size_t month(std::size_t run);
    std::size_t day(const Walk& w, std::size_t run);
    std::size_t hour(Walk& w, std::size_t at, std::size_t run);
    std::size_t clock_part(int value, std::size_t run, std::size_t widest);
    std::size_t time_pattern(const Walk& w, std::size_t run);
    std::size_t date_and_time(const Walk& w, std::size_t run);
    std::size_t marker_or_day_name(Walk& w, std::size_t at, std::size_t run);
    std::size_t separator(char s);
    std::size_t quoted(std::string_view f, std::size_t at);
    std::size_t character(std::string_view f, std::size_t at);

    bool full() const { return out_.size() >= kBuildLimit; }
    void put(std::string_view s) { out_.append(s.substr(0, std::min(s.size(), kBuildLimit - std::min(kBuildLimit, out_.size())))); }
    void put(char c) {
        if (!full()) out_.push_back(c);
    }
    void number(std::int64_t value, std::size_t digits) {
        std::string d = decimal(value);
        bool negative = !d.empty() && d[0] == '-';
        std::size_t have = d.size() - (negative ? 1 : 0);
        if (have < digits) d.insert(negative ? 1 : 0, digits - have, '0');
        put(d);
    }
    std::string_view month_name(const std::string (&names)[12]) const {
        return v_.month >= 1 && v_.month <= 12 ? std::string_view(names[v_.month - 1]) : std::string_view();
    }
    void pattern(std::string_view p, int level) {
        if (level + 1 <= kDeepestLevel) walk(p, level + 1);
    }
    bool afternoon() const { return v_.hour >= 12; }
    bool midnight() const { return v_.hour == 0 && v_.minute == 0 && v_.second == 0 && v_.millisecond == 0; }

    const DateTime& v_;
    const sys::RegionalSettings& r_;
    int weekday_;  // 0 Monday .. 6 Sunday
    std::string out_;
};

void Writer::walk(std::string_view format, int level) {
    Walk w{format, level};
    char last_letter = 0;  // upper case; N for an m taken as minutes
    std::size_t i = 0;
    while (i < format.size() && !full()) {
        char c = format[i];
        // A lead byte and its trail byte are one character, whatever the two bytes are.
        if (is_lead(c)) {
            i += character(format, i);
            continue;
        }
        char kind = upper(c);
        std::size_t run = 1;
        if (is_letter(c)) {
            if (kind == 'M' && last_letter == 'H') kind = 'N';
            last_letter = kind;
            // A field takes its whole run along, so each character is looked at once.
            while (i + run < format.size() && format[i + run] == c) ++run;
        }
        i += token(w, kind, i, run);
    }
}

std::size_t Writer::token(Walk& w, char kind, std::size_t at, std::size_t run) {
    switch (kind) {
    case 'Y': return year(run);
    case 'M': return month(run);
    case 'D': return day(w, run);
    case 'H': return hour(w, at, run);
    case 'N': return clock_part(v_.minute, run, 2);
    case 'S': return clock_part(v_.second, run, 2);
    case 'Z': return clock_part(v_.millisecond, run, 3);
    case 'T': return time_pattern(w, run);
    case 'C': return date_and_time(w, run);
    case 'A': return marker_or_day_name(w, at, run);
    case '/': return separator(r_.date_separator);
    case ':': return separator(r_.time_separator);
    case '\'':
    case '"': return quoted(w.format, at);
    default: return character(w.format, at);
    }
}

// y, yy: the year's last two digits; yyy and longer: all four.
std::size_t Writer::year(std::size_t run) {
    if (run <= 2)
        number(((v_.year % 100) + 100) % 100, 2);
    else
        number(v_.year, 4);
    return run;
}

// m, mm: the number; mmm: the short name; mmmm and longer: the long name.
std::size_t Writer::month(std::size_t run) {
    if (run <= 2)
        number(v_.month, run);
    else
        put(month_name(run == 3 ? r_.month_short : r_.month_long));
    return run;
}

// d, dd: the number; ddd, dddd: the weekday's names; ddddd: the short date; dddddd and
// longer: the long date.
std::size_t Writer::day(const Walk& w, std::size_t run) {
    switch (run) {
    case 1:
    case 2: number(v_.day, run); break;
    case 3: put(r_.day_short[weekday_]); break;
    case 4: put(r_.day_long[weekday_]); break;
    case 5: pattern(r_.short_date, w.level); break;
    default: pattern(r_.long_date, w.level); break;
    }
    return run;
}

// Twelve-hour when a marker came earlier in this text, or when the first a after the field
// (outside quotes, before any h) begins one.
std::size_t Writer::hour(Walk& w, std::size_t at, std::size_t run) {
    if (!w.twelve_hours && marker_follows(w.format, at + run)) w.twelve_hours = true;
    int h = v_.hour;
    if (w.twelve_hours) {
        if (h == 0)
            h = 12;
        else if (h > 12)
            h -= 12;
    }
    number(h, std::min<std::size_t>(run, 2));
    return run;
}

// Minutes, seconds, milliseconds: as many digits as the run, up to `widest`.
std::size_t Writer::clock_part(int value, std::size_t run, std::size_t widest) {
    number(value, std::min(run, widest));
    return run;
}

// t: the short time; tt and longer: the long time.
std::size_t Writer::time_pattern(const Walk& w, std::size_t run) {
    pattern(run == 1 ? r_.short_time : r_.long_time, w.level);
    return run;
}

// c: the short date, and the long time unless the value is midnight exactly.
std::size_t Writer::date_and_time(const Walk& w, std::size_t run) {
    pattern(r_.short_date, w.level);
    if (!midnight()) {
        put(' ');
        pattern(r_.long_time, w.level);
    }
    return run;
}

// am/pm and a/p keep the author's letters, ampm writes the regional texts; each makes the
// hours of this text twelve-hour ones. Otherwise aaa and aaaa are the weekday's names.
std::size_t Writer::marker_or_day_name(Walk& w, std::size_t at, std::size_t run) {
    std::string_view f = w.format;
    if (starts_with_nocase(f, at, "am/pm")) {
        put(f.substr(afternoon() ? at + 3 : at, 2));
        w.twelve_hours = true;
        return 5;
    }
    if (starts_with_nocase(f, at, "a/p")) {
        put(f[afternoon() ? at + 2 : at]);
        w.twelve_hours = true;
        return 3;
    }
    if (starts_with_nocase(f, at, "ampm")) {
        put(afternoon() ? r_.pm : r_.am);
        w.twelve_hours = true;
        return 4;
    }
    // Day names are runs of one letter in one case (aaaa, AAAA): a mixed run such as aAa
    // is single letters, each copied.
    if (run >= 4) {
        put(r_.day_long[weekday_]);
        return 4;
    }
    if (run == 3) {
        put(r_.day_short[weekday_]);
        return 3;
    }
    return character(f, at);
}

// / and : write the regional separators (none when the setting holds none).
std::size_t Writer::separator(char s) {
    if (s) put(s);
    return 1;
}

// A quoted text is copied without its quotes; one left open runs to the end.
std::size_t Writer::quoted(std::string_view f, std::size_t at) {
    std::size_t close = closing_quote(f, at);
    put(f.substr(at + 1, close - (at + 1)));
    return (close < f.size() ? close + 1 : close) - at;
}

// Anything else is copied as it stands, a lead byte with its trail byte.
std::size_t Writer::character(std::string_view f, std::size_t at) {
    std::size_t next = next_char(f, at);
    put(f.substr(at, next - at));
    return next - at;
}

std::string Writer::finish() {
    if (out_.size() > kMaxFormattedLength) {
        // Cut at the last whole character within the limit.
        std::size_t keep = 0;
        while (keep < kMaxFormattedLength) {
            std::size_t next = next_char(out_, keep);
            if (next > kMaxFormattedLength) break;
            keep = next;
        }
        out_.resize(keep);
    }
    return std::move(out_);
}

}  // namespace

std::string format_date_time(std::string_view format, const DateTime& value, const sys::RegionalSettings& settings) {
    Writer w(value, settings);
    w.walk(format.empty() ? std::string_view("c") : format, 0);
    return w.finish();
}

std::string format_date_time(std::string_view format, const DateTime& value) {
    return format_date_time(format, value, sys::regional());
}

}  // namespace ov
