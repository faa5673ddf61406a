// The string actions on large texts, through dispatch: time should grow linearly with the
// size (ovDupeStr, ovReverseStr, ovExtractChars), and the line search's speed per byte.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actions/strings/line_search.h"
#include "catalogue.h"
#include "host.h"
#include "sys.h"
#include "sys_plain.h"

namespace {
std::size_t g_written = 0;
void count_var(const char*, const char* value) {
    // A host copies the value; measuring its length touches it as a copy would.
    g_written += std::char_traits<char>::length(value);
}

std::string sample_text(std::size_t size) {
    static const char words[] = "Lorem ipsum dolor sit amet, 12 consectetur (adipiscing) elit; sed do eiusmod.\r\n";
    std::string s;
    s.reserve(size);
    while (s.size() < size) s += words;
    s.resize(size);
    return s;
}

bool run(int number, const std::vector<const char*>& params) { return ov::dispatch(number, params.data()); }

void set_code_page(bool dbcs) {
    std::string lead;
    if (dbcs)
        for (int c = 0x81; c <= 0x9F; ++c) lead += static_cast<char>(c);
    ov::sys::plain_set_lead_bytes(lead);
}
}  // namespace

static void BM_DupeStr(benchmark::State& state) {
    ov::g_host.set_var = count_var;
    const std::string count = std::to_string(state.range(0) / 10);
    for (auto _ : state) benchmark::DoNotOptimize(run(5, {"0123456789", count.c_str(), "R"}));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DupeStr)->RangeMultiplier(2)->Range(1 << 20, 10 << 20)->Complexity(benchmark::oN);

static void BM_ReverseStr(benchmark::State& state) {
    ov::g_host.set_var = count_var;
    set_code_page(state.range(1) != 0);
    const std::string text = sample_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(run(6, {text.c_str(), "R"}));
    set_code_page(false);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReverseStr)->ArgsProduct({benchmark::CreateRange(1 << 20, 10 << 20, 2), {0}})->Complexity(benchmark::oN);
BENCHMARK(BM_ReverseStr)->ArgsProduct({benchmark::CreateRange(1 << 20, 10 << 20, 2), {1}})->Complexity(benchmark::oN);

static void BM_ExtractChars(benchmark::State& state) {
    ov::g_host.set_var = count_var;
    const std::string text = sample_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(run(18, {text.c_str(), "aeiou0123456789", "R"}));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExtractChars)->RangeMultiplier(2)->Range(1 << 20, 10 << 20)->Complexity(benchmark::oN);

// The whole text searched for a line that is not there: breaks are counted only at a match.
// Third argument: the vector level (0 plain loops, 1 SSE2, 2 AVX2; skipped above what the
// processor has).
static void BM_LineSearch(benchmark::State& state) {
    const std::string text = sample_text(static_cast<std::size_t>(state.range(0))) + "\r\nthe Needle\r\n";
    const bool case_sensitive = state.range(1) != 0;
    const auto level = static_cast<ov::strings::detail::Isa>(state.range(2));
    if (level > ov::strings::detail::best_isa()) {
        state.SkipWithError("the processor lacks this vector level");
        return;
    }
    for (auto _ : state) {
        ov::strings::MemorySource source(text);
        ov::strings::LineFinder f(source, case_sensitive ? "Needle" : "NEEDLE", case_sensitive, 256 * 1024, {level});
        benchmark::DoNotOptimize(f.next());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LineSearch)->ArgsProduct({{10 << 20}, {0, 1}, {0, 1, 2}});
