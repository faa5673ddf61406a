// The date and time format language: any format, any regional patterns (nesting into each
// other), any names, lead bytes and value. The text never passes 256 characters and the
// same input always writes the same text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/datetime.h"
#include "sys_plain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ov::sys::RegionalSettings r;
    r.short_date = in.ConsumeRandomLengthString(40);
    r.long_date = in.ConsumeRandomLengthString(40);
    r.short_time = in.ConsumeRandomLengthString(20);
    r.long_time = in.ConsumeRandomLengthString(20);
    r.date_separator = in.ConsumeIntegral<char>();
    r.time_separator = in.ConsumeIntegral<char>();
    r.am = in.ConsumeRandomLengthString(8);
    r.pm = in.ConsumeRandomLengthString(8);
    r.month_long[in.ConsumeIntegralInRange(0, 11)] = in.ConsumeRandomLengthString(300);
    r.day_long[in.ConsumeIntegralInRange(0, 6)] = in.ConsumeRandomLengthString(300);
    std::string lead;
    if (in.ConsumeBool()) lead = in.ConsumeRandomLengthString(4);
    ov::sys::plain_set_lead_bytes(lead);

    ov::DateTime v;
    v.year = in.ConsumeIntegralInRange(1, 9999);
    v.month = in.ConsumeIntegralInRange(1, 12);
    v.day = in.ConsumeIntegralInRange(1, ov::days_in_month(v.year, v.month));
    v.hour = in.ConsumeIntegralInRange(0, 23);
    v.minute = in.ConsumeIntegralInRange(0, 59);
    v.second = in.ConsumeIntegralInRange(0, 59);
    v.millisecond = in.ConsumeIntegralInRange(0, 999);
    std::string format = in.ConsumeRemainingBytesAsString();

    std::string out = ov::format_date_time(format, v, r);
    if (out.size() > ov::kMaxFormattedLength) std::abort();
    if (ov::format_date_time(format, v, r) != out) std::abort();
    ov::sys::plain_set_lead_bytes("");
    return 0;
}
