// Encoded dates: written with the short date pattern, read back in the pattern's order.
#include "support/datetime.h"

namespace ov {

namespace {

enum class Order { MonthDayYear, DayMonthYear, YearMonthDay };

// The first of the letters D, M, Y and E in the pattern decides; none means month first.
Order order_of(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (sys::is_lead_byte(c)) {
            ++i;  // the trail byte of a double-byte character is no letter
            continue;
        }
        switch (c) {
        case 'D': case 'd': return Order::DayMonthYear;
        case 'Y': case 'y': case 'E': case 'e': return Order::YearMonthDay;
        case 'M': case 'm': return Order::MonthDayYear;
        default: break;
        }
    }
    return Order::MonthDayYear;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    void blanks() {
        while (i_ < t_.size() && t_[i_] == ' ') ++i_;
    }
    // Digits while the value so far is below 1000: at most four significant digits, the
    // rest stays unread.
    bool number(int& value, std::size_t& digits) {
        blanks();
        std::size_t start = i_;
        int n = 0;
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9' && n < 1000) n = n * 10 + (t_[i_++] - '0');
        if (i_ == start) return false;
        value = n;
        digits = i_ - start;
        return true;
    }
    bool separator(char sep) {
        blanks();
        if (i_ < t_.size() && t_[i_] == sep) {
            ++i_;
            return true;
        }
        return false;
    }
    bool at_end() const { return i_ >= t_.size(); }

private:
    std::string_view t_;
    std::size_t i_ = 0;
};

}  // namespace

std::string encode_date(const Date& date) {
    return format_date_time(sys::regional().short_date, DateTime{date.year, date.month, date.day});
}

std::optional<Date> read_encoded_date(std::string_view text, const sys::RegionalSettings& settings, int current_year) {
    const char sep = settings.date_separator;
    const Order order = order_of(settings.short_date);
    Scanner s(text);
    int n1, n2, n3;
    std::size_t l1, l2, l3;
    if (!s.number(n1, l1) || !s.separator(sep) || !s.number(n2, l2)) return std::nullopt;

    int year, month, day;
    if (s.separator(sep)) {
        if (!s.number(n3, l3)) return std::nullopt;
        std::size_t year_digits;
        switch (order) {
        case Order::MonthDayYear: month = n1, day = n2, year = n3, year_digits = l3; break;
        case Order::DayMonthYear: day = n1, month = n2, year = n3, year_digits = l3; break;
        default: year = n1, year_digits = l1, month = n2, day = n3; break;
        }
        if (year_digits <= 2) {
            // The 100 years round the current one: 50 back, 49 on.
            int base = current_year - 50;
            int century = (base >= 0 ? base / 100 : (base - 99) / 100) * 100;
            year += century;
            if (year < base) year += 100;
        }
    } else {
        year = current_year;
        if (order == Order::DayMonthYear)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    s.separator(sep);
    s.blanks();
    if (!s.at_end()) return std::nullopt;
    if (!is_calendar_day(year, month, day)) return std::nullopt;
    return Date{year, month, day};
}

std::optional<Date> read_encoded_date(std::string_view text) {
    return read_encoded_date(text, sys::regional(), sys::current_year());
}

}  // namespace ov
