#include "line_search.h"

#include <array>
#include <cstring>

#include "ansi_chars.h"
#include "sys.h"

#include <algorithm>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define OV_HAVE_SSE2_PATH 1
#define OV_SSE2 __attribute__((target("sse2")))
#endif

namespace ov::strings {

namespace detail {
namespace {

bool is_break(char c) { return c == '\r' || c == '\n'; }

std::uint64_t count_breaks_plain(const char* b, const char* e) {
    std::uint64_t n = 0;
    for (const char* p = b; p < e; ++p) {
        if (*p == '\n')
            ++n;
        else if (*p == '\r' && !(p + 1 < e && p[1] == '\n'))
            ++n;
    }
    return n;
}

const char* find_break_plain(const char* b, const char* e) {
    while (b < e && !is_break(*b)) ++b;
    return b;
}

const char* find_bytes_plain(const char* b, const char* e, const char* needle, std::size_t m) {
    if (static_cast<std::size_t>(e - b) < m) return nullptr;
    const char* last = e - m;
    for (const char* p = b; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, needle, m) == 0) return p;
    }
    return nullptr;
}

#ifdef OV_HAVE_SSE2_PATH
// Every x86 that runs a current Windows has SSE2; older ones take the plain loops.
bool detect_sse2() {
#if defined(__x86_64__)
    return true;
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2) != 0;
#endif
}
const bool g_sse2 = detect_sse2();

OV_SSE2 __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

OV_SSE2 std::uint64_t count_breaks_sse2(const char* b, const char* e) {
    const std::size_t n = static_cast<std::size_t>(e - b);
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    std::uint64_t total = 0;
    std::size_t i = 0;
    // Each block also looks at the byte after it (a CR followed by an LF is one break).
    while (i + 17 <= n) {
        __m128i acc = zero;
        for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
            __m128i v = load(b + i), w = load(b + i + 1);
            __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(v, cr));
            acc = _mm_sub_epi8(acc, _mm_or_si128(_mm_cmpeq_epi8(v, lf), lone_cr));
        }
        __m128i sums = _mm_sad_epu8(acc, zero);
        total += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return total + count_breaks_plain(b + i, e);
}

OV_SSE2 const char* find_break_sse2(const char* b, const char* e) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; e - b >= 16; b += 16) {
        __m128i v = load(b);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        if (mask) return b + __builtin_ctz(mask);
    }
    return find_break_plain(b, e);
}

OV_SSE2 const char* find_zero_sse2(const char* b, const char* e) {
    const __m128i zero = _mm_setzero_si128();
    for (; e - b >= 16; b += 16) {
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(b), zero)));
        if (mask) return b + __builtin_ctz(mask);
    }
    while (b < e && *b) ++b;
    return b;
}

// Candidates are the places where both the needle's first and its last byte match; only
// those are compared in full.
OV_SSE2 const char* find_bytes_sse2(const char* b, const char* e, const char* needle, std::size_t m) {
    const std::size_t n = static_cast<std::size_t>(e - b);
    if (n < m) return nullptr;
    const std::size_t starts = n - m + 1;
    const __m128i first = _mm_set1_epi8(needle[0]), last = _mm_set1_epi8(needle[m - 1]);
    std::size_t i = 0;
    for (; i + 16 <= starts; i += 16) {
        __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(load(b + i), first), _mm_cmpeq_epi8(load(b + i + m - 1), last));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask) {
            unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (m <= 2 || std::memcmp(b + i + bit + 1, needle + 1, m - 2) == 0) return b + i + bit;
            mask &= mask - 1;
        }
    }
    return find_bytes_plain(b + i, e, needle, m);
}

// Upper-cases with the table; blocks of plain ASCII take a shortcut when the table maps
// ASCII as a-z to A-Z and nothing else.
OV_SSE2 void upper_ascii_sse2(char* p, std::size_t n, const std::array<char, 256>& table) {
    const __m128i below_a = _mm_set1_epi8('a' - 1), above_z = _mm_set1_epi8('z' + 1), bit = _mm_set1_epi8(0x20);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i v = load(p + i);
        if (_mm_movemask_epi8(v) == 0) {
            __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, below_a), _mm_cmpgt_epi8(above_z, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_sub_epi8(v, _mm_and_si128(lower, bit)));
        } else {
            for (std::size_t k = i; k < i + 16; ++k) p[k] = table[static_cast<unsigned char>(p[k])];
        }
    }
    for (; i < n; ++i) p[i] = table[static_cast<unsigned char>(p[i])];
}
#endif

}  // namespace

std::uint64_t count_breaks(const char* b, const char* e) {
#ifdef OV_HAVE_SSE2_PATH
    if (g_sse2) return count_breaks_sse2(b, e);
#endif
    return count_breaks_plain(b, e);
}

const char* find_break(const char* b, const char* e) {
#ifdef OV_HAVE_SSE2_PATH
    if (g_sse2) return find_break_sse2(b, e);
#endif
    return find_break_plain(b, e);
}

const char* find_zero(const char* b, const char* e) {
#ifdef OV_HAVE_SSE2_PATH
    if (g_sse2) return find_zero_sse2(b, e);
#endif
    const void* z = std::memchr(b, 0, static_cast<std::size_t>(e - b));
    return z ? static_cast<const char*>(z) : e;
}

const char* find_bytes(const char* b, const char* e, const char* needle, std::size_t m) {
#ifdef OV_HAVE_SSE2_PATH
    if (g_sse2) return find_bytes_sse2(b, e, needle, m);
#endif
    return find_bytes_plain(b, e, needle, m);
}

namespace {
// The system's upper-casing of every single byte. Under a single-byte code page each byte
// is a character on its own, so this table upper-cases any text exactly as the system does.
std::array<char, 256> upper_table() {
    std::array<char, 256> table{};
    for (int c = 1; c < 256; ++c) {
        char ch = static_cast<char>(c);
        sys::upper_ansi(&ch, 1);
        table[static_cast<std::size_t>(c)] = ch;
    }
    return table;
}

bool maps_ascii_plainly(const std::array<char, 256>& table) {
    for (int c = 0; c < 128; ++c) {
        int want = c >= 'a' && c <= 'z' ? c - 32 : c;
        if (static_cast<unsigned char>(table[static_cast<std::size_t>(c)]) != want) return false;
    }
    return true;
}

void upper_with_table(char* p, std::size_t n, const std::array<char, 256>& table, bool ascii_plain) {
#ifdef OV_HAVE_SSE2_PATH
    if (g_sse2 && ascii_plain) {
        upper_ascii_sse2(p, n, table);
        return;
    }
#endif
    (void)ascii_plain;
    for (std::size_t i = 0; i < n; ++i) p[i] = table[static_cast<unsigned char>(p[i])];
}
}  // namespace

}  // namespace detail

std::size_t MemorySource::read(char* buffer, std::size_t size) {
    std::size_t n = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
}

std::size_t FileSource::read(char* buffer, std::size_t size) { return file_.read(buffer, size); }

LineFinder::LineFinder(TextSource& source, std::string_view needle, bool case_sensitive, std::size_t window)
    : source_(source), case_sensitive_(case_sensitive) {
    buffer_.resize(std::max<std::size_t>(window, 1));
    needle_.assign(needle.substr(0, needle.find('\0')));
    if (!case_sensitive_) {
        if (sys::ansi_single_byte()) {
            upper_ = detail::upper_table();
            ascii_plain_ = detail::maps_ascii_plainly(upper_);
            upper_case(needle_.data(), needle_.size());
        } else {
            line_by_line_ = true;
            if (!needle_.empty()) sys::upper_ansi(needle_.data(), needle_.size());
        }
    }
    impossible_ = needle_.empty() || needle_.find_first_of("\r\n") != std::string::npos;
}

void LineFinder::upper_case(char* p, std::size_t n) const { detail::upper_with_table(p, n, upper_, ascii_plain_); }

bool LineFinder::confirmed(const char* at) const {
    const int m = static_cast<int>(needle_.size());
    return sys::user_equal(at, m, needle_.data(), m);
}

// Moves the partial line to the front and reads more. The window then holds complete lines
// up to cut_ (all of it at the end of the text); false when nothing is left at all.
bool LineFinder::refill() {
    breaks_ += detail::count_breaks(buffer_.data() + counted_, buffer_.data() + cut_);
    if (at_end_) {
        counted_ = pos_ = cut_;
        return false;
    }
    std::memmove(buffer_.data(), buffer_.data() + cut_, filled_ - cut_);
    filled_ -= cut_;
    cut_ = pos_ = counted_ = char_cursor_ = 0;
    do {
        // A line longer than the window makes it grow.
        if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        char* fresh = buffer_.data() + filled_;
        std::size_t got = source_.read(fresh, buffer_.size() - filled_);
        if (got == 0) {
            at_end_ = true;
        } else if (const char* zero = detail::find_zero(fresh, fresh + got); zero != fresh + got) {
            got = static_cast<std::size_t>(zero - fresh);
            at_end_ = true;
        }
        if (got) {
            if (!case_sensitive_ && !line_by_line_) upper_case(fresh, got);
            last_byte_ = fresh[got - 1];
        }
        filled_ += got;
        if (at_end_) {
            cut_ = filled_;
        } else {
            // After the last complete break: a CR at the very end may yet get its LF.
            std::size_t i = filled_;
            if (i > 0 && buffer_[i - 1] == '\r') --i;
            while (i > 0 && buffer_[i - 1] != '\r' && buffer_[i - 1] != '\n') --i;
            cut_ = i;
        }
    } while (cut_ == 0 && !at_end_);
    return filled_ > 0;
}

std::uint64_t LineFinder::next() {
    if (impossible_) {
        // Nothing can match, but the lines are still counted.
        while (refill()) {
        }
        return 0;
    }
    for (;;) {
        if (std::uint64_t line = line_by_line_ ? next_line_by_line() : next_in_window()) return line;
        if (!refill()) return 0;
    }
}

std::uint64_t LineFinder::next_in_window() {
    const char* base = buffer_.data();
    const char* end = base + cut_;
    const std::size_t m = needle_.size();
    while (pos_ < cut_) {
        const char* hit = detail::find_bytes(base + pos_, end, needle_.data(), m);
        if (!hit) break;
        const auto at = static_cast<std::size_t>(hit - base);
        if (at > counted_) {
            std::uint64_t more = detail::count_breaks(base + counted_, hit);
            if (more) {
                breaks_ += more;
                // Another line: its characters are stepped from its start.
                std::size_t s = at;
                while (s > counted_ && base[s - 1] != '\r' && base[s - 1] != '\n') --s;
                char_cursor_ = s;
            }
            counted_ = at;
        }
        if (ansi::double_byte()) {
            while (char_cursor_ < at) char_cursor_ = static_cast<std::size_t>(ansi::next(base + char_cursor_, end) - base);
            if (char_cursor_ != at) {  // the second byte of a double-byte character
                pos_ = at + 1;
                continue;
            }
        }
        if (!confirmed(hit)) {
            pos_ = at + 1;
            continue;
        }
        // The rest of this line needs no search.
        pos_ = static_cast<std::size_t>(detail::find_break(hit + m, end) - base);
        return breaks_ + 1;
    }
    pos_ = cut_;
    return 0;
}

std::uint64_t LineFinder::next_line_by_line() {
    const char* base = buffer_.data();
    const char* end = base + cut_;
    const std::size_t m = needle_.size();
    while (pos_ < cut_) {
        const char* lb = base + pos_;
        const char* le = detail::find_break(lb, end);
        const std::uint64_t number = breaks_ + 1;
        // Past the break: a CR LF pair is one.
        std::size_t after = static_cast<std::size_t>(le - base);
        if (le < end) {
            after += (le[0] == '\r' && le + 1 < end && le[1] == '\n') ? 2 : 1;
            ++breaks_;
        }
        pos_ = counted_ = after;

        if (static_cast<std::size_t>(le - lb) < m) continue;
        line_.assign(lb, le);
        sys::upper_ansi(line_.data(), line_.size());
        const char* lbeg = line_.data();
        const char* lend = lbeg + line_.size();
        const char* cursor = lbeg;
        for (const char* from = lbeg; from < lend;) {
            const char* hit = detail::find_bytes(from, lend, needle_.data(), m);
            if (!hit) break;
            while (cursor < hit) cursor = ansi::next(cursor, lend);
            if (cursor == hit && confirmed(hit)) return number;
            from = hit + 1;
        }
    }
    return 0;
}

std::uint64_t LineFinder::line_count() const {
    return breaks_ + (last_byte_ == '\r' || last_byte_ == '\n' ? 0 : 1);
}

}  // namespace ov::strings
