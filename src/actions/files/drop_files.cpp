#include "actions/files/drop_files.h"

#include <cstring>
#if defined(__SSE2__) || defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "frame/cpu.h"
#include "support/little_endian.h"

namespace ov::drop {

std::vector<std::uint8_t> build(const std::vector<std::string_view>& paths) {
    std::size_t size = kHeaderLength + 2;
    for (std::string_view p : paths) size += p.size() + 1;
    std::vector<std::uint8_t> block(size, 0);
    le::put32(block, 0, static_cast<std::uint32_t>(kHeaderLength));
    std::size_t at = kHeaderLength;
    for (std::string_view p : paths) {
        if (!p.empty()) std::memcpy(block.data() + at, p.data(), p.size());
        at += p.size() + 1;
    }
    return block;
}

namespace {
#if defined(__SSE2__) || defined(__i386__) || defined(__x86_64__)
// The vector steps below, 16 bytes at a time while that many are left; each stops where the
// plain loop after it takes over (at the answer, or before the last bytes).
__attribute__((target("sse2"))) std::size_t nul_steps(const std::uint8_t* block, std::size_t at, std::size_t size,
                                                      bool wide) {
    const __m128i zero = _mm_setzero_si128();
    for (; size - at >= 16; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        // A 16-bit NUL sets two adjacent bits; only its first one counts.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(wide ? _mm_cmpeq_epi16(v, zero) : _mm_cmpeq_epi8(v, zero)));
        if (wide) mask &= 0x5555;
        if (mask) return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return at;
}

__attribute__((target("sse2"))) std::size_t ascii_steps(const std::uint8_t* units, std::size_t n, char* out) {
    const __m128i beyond = _mm_set1_epi16(static_cast<short>(0xFF80));
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, beyond), _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
    return i;
}
#define OV_DROP_VECTOR_STEPS 1
#endif

// Where the NUL that ends the path at `at` lies (its first byte), or size when the block ends
// first.
std::size_t nul_at(const std::uint8_t* block, std::size_t at, std::size_t size, bool wide) {
#ifdef OV_DROP_VECTOR_STEPS
    if (cpu_has_sse2()) at = nul_steps(block, at, size, wide);
#endif
    const std::size_t unit = wide ? 2 : 1;
    for (; size - at >= unit; at += unit)
        if (block[at] == 0 && (!wide || block[at + 1] == 0)) return at;
    return size;
}

// n little-endian 16-bit units as bytes into out, when every one is ASCII; false otherwise
// (out then holds anything).
bool ascii_units(const std::uint8_t* units, std::size_t n, char* out) {
    std::size_t i = 0;
#ifdef OV_DROP_VECTOR_STEPS
    if (cpu_has_sse2()) i = ascii_steps(units, n, out);
#endif
    for (; i < n; ++i) {
        if ((units[2 * i] & 0x80) | units[2 * i + 1]) return false;
        out[i] = static_cast<char>(units[2 * i]);
    }
    return true;
}

// Walks the list once, handing visit(start, end, wide) the bytes of each path (without its
// NUL); the number of paths, or nothing when the list does not end within the block.
template <class Visit>
std::optional<std::size_t> walk(const std::uint8_t* block, std::size_t size, Visit visit) {
    if (!block || size < kHeaderLength) return std::nullopt;
    const std::uint32_t offset = le::get32(block);
    const bool wide = le::get32(block + 16) != 0;
    const std::size_t unit = wide ? 2 : 1;
    std::size_t at = offset;
    // Each path up to its NUL; a NUL where a path would start ends the list.
    for (std::size_t count = 0;; ++count) {
        if (at > size) return std::nullopt;
        const std::size_t end = nul_at(block, at, size, wide);
        if (end == size) return std::nullopt;
        if (end == at) return count;
        visit(at, end, wide);
        at = end + unit;
    }
}
}  // namespace

std::optional<std::size_t> path_count(const std::uint8_t* block, std::size_t size) {
    return walk(block, size, [](std::size_t, std::size_t, bool) {});
}

std::optional<PathList> paths(const std::uint8_t* block, std::size_t size, const Narrow& narrow) {
    PathList out;
    if (block) out.text.reserve(size);
    std::u16string units;
    const auto count = walk(block, size, [&](std::size_t start, std::size_t end, bool wide) {
        out.starts.push_back(out.text.size());
        if (!wide) {
            out.text.append(reinterpret_cast<const char*>(block + start), end - start);
        } else {
            const std::size_t n = (end - start) / 2;
            // Every ANSI code page holds ASCII as it is: such a path needs no conversion.
            const std::size_t at = out.text.size();
            out.text.resize(at + n);
            if (!ascii_units(block + start, n, out.text.data() + at)) {
                out.text.resize(at);
                units.resize(n);
                for (std::size_t i = 0; i < n; ++i)
                    units[i] = static_cast<char16_t>(block[start + 2 * i] | block[start + 2 * i + 1] << 8);
                narrow(units, out.text);
            }
        }
        out.text.push_back('\0');
    });
    if (!count) return std::nullopt;
    return out;
}

}  // namespace ov::drop
