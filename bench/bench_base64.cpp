// The Base64 and URL codecs alone, natively: bytes per second of encoding (apart and in
// place) and decoding (plain and with line breaks every 76 characters).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "actions/internet/coding.h"

namespace {

std::string random_bytes(std::size_t n) {
    std::mt19937 gen(1);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

constexpr std::size_t kSize = 16u << 20;

void Encode(benchmark::State& state) {
    std::string bytes = random_bytes(kSize);
    std::string out(*ov::coding::base64_encoded_size(kSize, SIZE_MAX), '\0');
    for (auto _ : state) {
        ov::coding::base64_encode(bytes.data(), bytes.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(Encode);

void EncodeInPlace(benchmark::State& state) {
    std::string bytes = random_bytes(kSize);
    std::size_t size = *ov::coding::base64_encoded_size(kSize, SIZE_MAX);
    std::string buf(size, '\0');
    for (auto _ : state) {
        state.PauseTiming();
        buf.replace(size - kSize, kSize, bytes);
        state.ResumeTiming();
        ov::coding::base64_encode(buf.data() + size - kSize, kSize, buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(EncodeInPlace);

void Decode(benchmark::State& state) {
    std::string text = ov::coding::base64_encode(random_bytes(kSize));
    if (state.range(0)) {
        std::string wrapped;
        for (std::size_t i = 0; i < text.size(); i += 76) wrapped += text.substr(i, 76) + "\r\n";
        text = wrapped;
    }
    std::string out(kSize, '\0');
    for (auto _ : state) {
        std::size_t pos = 0;
        benchmark::DoNotOptimize(ov::coding::base64_decode_some(text, pos, out.data(), out.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(Decode)->Arg(0)->Arg(1);

void UrlEncode(benchmark::State& state) {
    std::string bytes = random_bytes(1u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(ov::coding::url_encode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (1u << 20)));
}
BENCHMARK(UrlEncode);

}  // namespace
