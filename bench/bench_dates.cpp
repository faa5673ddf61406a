// The date actions natively: ovDaysBetweenEx over the whole calendar through dispatch, and
// the pieces it is made of: reading the two dates and counting the weekdays.
#include <benchmark/benchmark.h>

#include "support/datetime.h"
#include "catalogue.h"
#include "host.h"

namespace {

int g_writes = 0;
void NBCALL count_write(const char*, const char*) { ++g_writes; }

void BM_DaysBetweenExWholeCalendar(benchmark::State& state) {
    ov::g_host.set_var = &count_write;
    g_writes = 0;
    // The fallback short date pattern is m/d/yy: month first, slash.
    const char* params[] = {"1/1/0001", "12/31/9999", "Days"};
    for (auto _ : state) {
        bool ok = ov::dispatch(115, params);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("ovDaysBetweenEx failed");
    }
    if (g_writes != 7 * static_cast<int>(state.iterations())) state.SkipWithError("not seven writes per call");
    ov::g_host.set_var = nullptr;
}
BENCHMARK(BM_DaysBetweenExWholeCalendar);

void BM_CountWeekdaysWholeCalendar(benchmark::State& state) {
    std::int64_t counts[7];
    std::int64_t first = ov::kFirstDay, last = ov::kLastDay;
    for (auto _ : state) {
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
        ov::count_weekdays(first, last, counts);
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_CountWeekdaysWholeCalendar);

void BM_ReadEncodedDate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ov::read_encoded_date("12/31/9999"));
}
BENCHMARK(BM_ReadEncodedDate);

void BM_FormatShortDate(benchmark::State& state) {
    const ov::DateTime v{2012, 3, 5, 14, 7, 9, 0};
    for (auto _ : state) benchmark::DoNotOptimize(ov::format_date_time("", v));
}
BENCHMARK(BM_FormatShortDate);

}  // namespace
