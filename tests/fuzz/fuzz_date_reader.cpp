// Reading encoded dates: any text, any short date pattern and separator, any current year.
// A text that reads names a calendar day, and that day written again reads back the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ov::sys::RegionalSettings r;
    r.date_separator = in.ConsumeIntegral<char>();
    r.short_date = in.ConsumeRandomLengthString(32);
    int year = in.ConsumeIntegralInRange<int>(1, 9999);
    std::string text = in.ConsumeRemainingBytesAsString();
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));

    auto d = ov::read_encoded_date(text, r, year);
    if (!d) return 0;
    if (!ov::is_calendar_day(d->year, d->month, d->day)) std::abort();
    if (ov::read_encoded_date(text, r, year) != d) std::abort();
    // The same day written in each of the three orders with a four-digit year: the one of the
    // pattern's order reads back as that day (unless the separator is a digit or a blank,
    // which no reading can tell apart from the numbers).
    if ((r.date_separator >= '0' && r.date_separator <= '9') || r.date_separator == ' ' || r.date_separator == '\0')
        return 0;
    std::string sep(1, r.date_separator);
    std::string y = std::to_string(d->year), m = std::to_string(d->month), dd = std::to_string(d->day);
    while (y.size() < 4) y.insert(0, "0");
    int same = 0;
    for (const std::string& again : {m + sep + dd + sep + y, dd + sep + m + sep + y, y + sep + m + sep + dd}) {
        auto back = ov::read_encoded_date(again, r, year);
        if (back && !ov::is_calendar_day(back->year, back->month, back->day)) std::abort();
        if (back == d) ++same;
    }
    if (same == 0) std::abort();
    return 0;
}
