#include "actions/strings/line_search.h"

#include <algorithm>
#include <cstring>

#include "actions/strings/ansi_chars.h"
#include "actions/strings/line_plan.h"
#include "frame/sys.h"

namespace ov::strings {

namespace {
// The system's upper-casing of every single byte. Under a single-byte code page each byte
// is a character on its own, so this table upper-cases any text exactly as the system does;
// for the same reason one call upper-cases all 255 bytes as 255 calls of one byte would.
std::array<char, 256> system_upper_table() {
    std::array<char, 256> table{};
    for (int c = 1; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    sys::upper_ansi(table.data() + 1, 255);
    return table;
}

// The filter sees line breaks as the text has them only when the table keeps CR and LF
// and makes no other byte one.
bool keeps_breaks(const std::array<char, 256>& table) {
    for (int c = 1; c < 256; ++c) {
        char up = table[static_cast<std::size_t>(c)];
        const bool breaks = detail::is_break(up);
        if ((c == '\r' || c == '\n') != breaks || (breaks && up != static_cast<char>(c))) return false;
    }
    return true;
}
}  // namespace

std::size_t MemorySource::read(char* buffer, std::size_t size) {
    std::size_t n = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
}

std::size_t FileSource::read(char* buffer, std::size_t size) { return file_.read(buffer, size); }

TextSource::Lent TextSource::lend(std::uint64_t, std::size_t) noexcept { return {}; }

// The whole text from its start: no span needs to begin later.
TextSource::Lent MemorySource::lend(std::uint64_t from, std::size_t want) noexcept {
    Lent span;
    span.data = text_.data();
    span.size = from + want < text_.size() ? static_cast<std::size_t>(from + want) : text_.size();
    span.last = span.size == text_.size();
    return span;
}

LineFinder::LineFinder(TextSource& source, std::string_view needle, bool case_sensitive, std::size_t window,
                       const Strategy& strategy)
    : source_(source), isa_(std::min(strategy.isa, detail::best_isa())), window_(std::max<std::size_t>(window, 1)) {
    needle_.assign(needle.substr(0, needle.find('\0')));
    double_byte_ = ansi::double_byte();
    if (case_sensitive) {
        mode_ = Mode::exact;
    } else if (sys::ansi_single_byte()) {
        upper_ = strategy.upper_table ? *strategy.upper_table : system_upper_table();
        for (char& ch : needle_) ch = upper_[static_cast<unsigned char>(ch)];
        // A table that makes or moves line breaks changes the lines themselves: the text is
        // then upper-cased as it is read.
        upper_text_ = !keeps_breaks(upper_);
        mode_ = upper_text_ ? Mode::upper_window : Mode::folded;
    } else {
        mode_ = Mode::line_by_line;
        if (!needle_.empty()) sys::upper_ansi(needle_.data(), needle_.size());
    }
    if (needle_.empty() || needle_.find_first_of("\r\n") != std::string::npos) mode_ = Mode::count_only;
    if (mode_ == Mode::exact || mode_ == Mode::upper_window) {
        detail::plan_match(needle_, nullptr, nullptr, {}, isa_, plan_);
    } else if (mode_ == Mode::folded && !detail::plan_match(needle_, &upper_, nullptr, {}, isa_, plan_)) {
        mode_ = Mode::upper_window;
        upper_text_ = true;
        detail::plan_match(needle_, nullptr, nullptr, {}, isa_, plan_);
    }
    choose_ = mode_ == Mode::exact || mode_ == Mode::folded || mode_ == Mode::upper_window;
    lazy_zero_ = mode_ == Mode::exact || mode_ == Mode::folded;
    zeros_in_needle_ = needle_.find('\0') != std::string::npos;
    scratch_.resize(needle_.size());
    // Lent bytes are searched where they lie; the modes that change or gather the text read it.
    lent_ = lazy_zero_ && source_.lends();
    if (lent_) return;
    // A match may start in one window and end in the next: up to size - 1 bytes are carried,
    // and one more for a CR whose LF has not been read yet.
    const std::size_t carried = mode_ == Mode::line_by_line || mode_ == Mode::count_only ? 1 : needle_.size();
    // Fresh bytes go to a page boundary, the carried ones just before it: a file's pages are
    // copied into memory at a third of the speed when the copy's destination lies a few bytes
    // past a page boundary, as it would right after the carried bytes.
    constexpr std::size_t kPage = 4096;
    const std::size_t front = carried + 1;
    buffer_.resize(front + kPage + window_ + carried + 1);
    const auto at = reinterpret_cast<std::uintptr_t>(buffer_.data() + front);
    anchor_ = buffer_.data() + front + (kPage - at % kPage) % kPage;
    end_ = buffer_.data() + buffer_.size();
    base_ = anchor_;
}

// The filter's bytes chosen from the bytes at hand: a sample of up to 64 KiB in pieces spread
// over the next MiB, so that a heading alone does not decide. A choice that keeps the filter
// as it was puts the next question twice as far off.
void LineFinder::choose_filter() {
    choose_ = false;
    const char* b = base_ + pos_;
    const std::size_t span = std::min<std::size_t>(filled_ - pos_, std::size_t{1} << 20);
    constexpr std::size_t kPiece = 4096, kPieces = 16;
    detail::ByteCounts counts{};
    if (span <= kPiece * kPieces) {
        detail::count_bytes(b, b + span, counts);
    } else {
        for (std::size_t i = 0; i < kPieces; ++i) {
            const char* piece = b + span / kPieces * i;
            detail::count_bytes(piece, piece + kPiece, counts);
        }
    }
    const detail::MatchPlan before = plan_;
    const std::string_view stretch(b, std::min<std::size_t>(span, 16384));
    detail::plan_match(needle_, mode_ == Mode::folded ? &upper_ : nullptr, &counts, stretch, isa_, plan_);
    bool same = before.first_offset == plan_.first_offset && before.second_offset == plan_.second_offset &&
                before.extras == plan_.extras;
    for (int k = 0; same && k < plan_.extras; ++k) same = before.extra_offsets[k] == plan_.extra_offsets[k];
    const std::uint64_t first = std::max<std::size_t>(window_, 4096);
    recheck_ = recheck_ && same ? std::min<std::uint64_t>(recheck_ * 2, std::uint64_t{1} << 40) : first;
    scanned_ = 0;
    plan_.probes = 0;
}

bool LineFinder::confirmed(const char* at) const {
    const int m = static_cast<int>(needle_.size());
    return sys::user_equal(at, m, needle_.data(), m);
}

// Whether the byte at `at` starts a character. A byte that is no lead byte ends its
// character, so only the run of lead bytes just before `at` matters: they pair up from the
// run's start. Questions come in increasing order, so no byte is looked at twice.
bool LineFinder::char_start(std::size_t at) {
    const char* base = base_;
    std::size_t k = at;
    while (k > sync_pos_ && sys::is_lead_byte(static_cast<unsigned char>(base[k - 1]))) --k;
    // Past a byte that is no lead byte, or else from the last known position.
    const bool even = (at - k) % 2 == 0;
    const bool start = k > sync_pos_ || sync_start_ ? even : !even;
    sync_pos_ = at;
    sync_start_ = start;
    return start;
}

// Closes the window (its breaks are counted), carries what the next one needs to its front
// and reads more. False once the text is done.
bool LineFinder::advance() {
    if (done_) return false;
    if (counted_ < limit_) {
        const char* base = base_;
        if (lazy_zero_) {
            const char* zero = nullptr;
            breaks_ += detail::count_breaks_to_zero(base + counted_, base + limit_, &zero, isa_);
            if (zero != base + limit_) end_at(static_cast<std::size_t>(zero - base));
        } else {
            breaks_ += detail::count_breaks(base + counted_, base + limit_, isa_);
        }
    }
    if (at_end_) {
        done_ = true;
        return false;
    }
    const bool start = double_byte_ && mode_ != Mode::line_by_line ? char_start(limit_) : true;
    if (limit_ > 0) before_ = base_[limit_ - 1];
    if (lent_) return lend_more(start);
    const std::size_t keep = filled_ - limit_;
    char* base = anchor_ - keep;
    std::memmove(base, base_ + limit_, keep);
    base_ = base;
    filled_ = keep;
    limit_ = pos_ = counted_ = sync_pos_ = 0;
    sync_start_ = start;
    const std::size_t tail = mode_ == Mode::line_by_line || mode_ == Mode::count_only ? 0 : needle_.size() - 1;
    do {
        char* fresh = base + filled_;
        std::size_t got = source_.read(fresh, std::min(window_, static_cast<std::size_t>(end_ - fresh)));
        if (got == 0) {
            at_end_ = true;
        } else if (lazy_zero_) {
            // Found where the breaks are counted.
        } else if (const char* zero = detail::find_zero(fresh, fresh + got, isa_); zero != fresh + got) {
            got = static_cast<std::size_t>(zero - fresh);
            at_end_ = true;
        }
        if (got) {
            if (upper_text_) detail::upper_with_table(fresh, got, upper_, isa_);
            last_byte_ = fresh[got - 1];
        }
        filled_ += got;
        if (at_end_) {
            limit_ = filled_;
        } else {
            limit_ = filled_ > tail ? filled_ - tail : 0;
            // Never between a CR and its LF, nor after a CR whose next byte is unknown.
            if (limit_ > 0 && base[limit_ - 1] == '\r' && (limit_ == filled_ || base[limit_] == '\n')) --limit_;
        }
    } while (limit_ == 0 && !at_end_);
    return true;
}

// The next span of a lending source, from the first byte not yet searched: the bytes before
// it in the span were the window before's. A span shorter than asked for ends the search
// rather than letting it read past the span.
bool LineFinder::lend_more(bool start) {
    const std::uint64_t from = span_start_ + limit_;
    const std::size_t tail = needle_.size() - 1;
    const TextSource::Lent span = source_.lend(from, std::max(window_, tail + 2));
    if (!span.last && span.size < from - span.start + tail + 2) {
        done_ = true;
        return false;
    }
    base_ = span.data;
    span_start_ = span.start;
    filled_ = span.size;
    const auto at = static_cast<std::size_t>(from - span.start);
    pos_ = counted_ = sync_pos_ = at;
    sync_start_ = start;
    if (filled_ > at) last_byte_ = base_[filled_ - 1];
    if (span.last) {
        at_end_ = true;
        limit_ = filled_;
    } else {
        // As for a read window: the last tail bytes wait for the next span, and never between
        // a CR and its LF.
        limit_ = filled_ - tail;
        if (base_[limit_ - 1] == '\r' && (limit_ == filled_ || base_[limit_] == '\n')) --limit_;
    }
    return true;
}

// A zero byte at `at` in the window ends the text there.
void LineFinder::end_at(std::size_t at) {
    at_end_ = true;
    filled_ = limit_ = pos_ = at;
    last_byte_ = at > 0 ? base_[at - 1] : before_;
}

std::uint64_t LineFinder::next() {
    for (;;) {
        std::uint64_t line = 0;
        switch (mode_) {
        case Mode::count_only:
            pos_ = limit_;
            break;
        case Mode::line_by_line:
            line = next_line_by_line();
            break;
        default:
            line = next_in_window();
        }
        if (line) return line;
        if (!advance()) return 0;
    }
}

std::uint64_t LineFinder::next_in_window() {
    const char* base = base_;
    const std::size_t m = needle_.size();
    // A sixteenth of the window: 16 KiB of a full-sized one, within the first-level cache.
    const std::size_t slice = std::max<std::size_t>(window_ / 16, 2);
    // Matches may start up to limit_ and end up to m - 1 bytes after it.
    std::size_t from = pos_;
    while (pos_ < limit_) {
        // Many candidates over a long stretch: the text may be other than the sample showed.
        scanned_ += pos_ - from;
        from = pos_;
        if (scanned_ >= recheck_) {
            if (plan_.probes > scanned_ / 256) choose_ = true;
            scanned_ = 0;
            plan_.probes = 0;
        }
        if (choose_) choose_filter();
        if (skip_line_) {
            const char* br = lazy_zero_ ? detail::find_break_or_zero(base + pos_, base + limit_, isa_)
                                        : detail::find_break(base + pos_, base + limit_, isa_);
            pos_ = static_cast<std::size_t>(br - base);
            if (pos_ == limit_) break;
            if (*br == '\0') {
                end_at(pos_);
                break;
            }
            skip_line_ = false;
        }
        // Quiet text is passed over in one go, its breaks counted on the way.
        if (plan_.skip) {
            if (counted_ < pos_) breaks_ += detail::count_breaks(base + counted_, base + pos_, isa_);
            // A MiB at most, so that a long span lent whole is looked at again on the way.
            const std::size_t until = limit_ - pos_ > (std::size_t{1} << 20) ? pos_ + (std::size_t{1} << 20) : limit_;
            pos_ = counted_ = static_cast<std::size_t>(
                plan_.skip(base + pos_, base + until, base + filled_, plan_, &breaks_) - base);
            if (pos_ >= limit_) break;
        }
        // Otherwise a slice at a time, whose breaks are counted while it is still in the nearest
        // cache; never between a CR and its LF.
        std::size_t stop = std::min(limit_, pos_ + slice);
        if (stop < limit_ && base[stop - 1] == '\r') --stop;
        const char* hit = plan_.find(base + pos_, base + std::min(stop + m - 1, filled_), plan_);
        // Zero bytes are looked for with the breaks: one ends the text, and no match after it
        // counts (none can hold it: the needle has none, unless the table makes one).
        const char* until = hit ? hit : base + stop;
        const char* zero = until;
        if (lazy_zero_)
            breaks_ += detail::count_breaks_to_zero(base + counted_, until, &zero, isa_);
        else
            breaks_ += detail::count_breaks(base + counted_, until, isa_);
        counted_ = static_cast<std::size_t>(zero - base);
        bool ended = zero != until;
        if (!ended && hit && zeros_in_needle_) {
            if (const void* z = std::memchr(hit, 0, m)) {
                zero = static_cast<const char*>(z);
                ended = true;
            }
        }
        if (ended) {
            end_at(static_cast<std::size_t>(zero - base));
            break;
        }
        if (!hit) {
            pos_ = stop;
            continue;
        }
        const auto at = static_cast<std::size_t>(hit - base);
        if (double_byte_ && !char_start(at)) {
            pos_ = at + 1;
            continue;
        }
        const char* compared = hit;
        if (mode_ == Mode::folded) {
            for (std::size_t j = 0; j < m; ++j) scratch_[j] = upper_[static_cast<unsigned char>(hit[j])];
            compared = scratch_.data();
        }
        if (!confirmed(compared)) {
            pos_ = at + 1;
            continue;
        }
        // The rest of this line needs no search.
        pos_ = at + m;
        skip_line_ = true;
        return breaks_ + 1;
    }
    return 0;
}

std::uint64_t LineFinder::next_line_by_line() {
    const char* base = base_;
    // The last line, when the text ends without a break, may wait in line_ alone.
    while (pos_ < limit_ || (at_end_ && !line_.empty())) {
        const char* lb = base + pos_;
        const char* le = detail::find_break(lb, base + limit_, isa_);
        line_.append(lb, le);
        const bool broken = le < base + limit_;
        if (broken) {
            pos_ = static_cast<std::size_t>(le - base) + ((le[0] == '\r' && le + 1 < base + limit_ && le[1] == '\n') ? 2 : 1);
        } else {
            pos_ = limit_;
            if (!at_end_) {
                counted_ = pos_;
                break;
            }
        }
        counted_ = pos_;
        const std::uint64_t number = breaks_ + 1;
        if (broken) ++breaks_;
        const bool found = line_holds_needle();
        line_.clear();
        if (found) return number;
    }
    return 0;
}

bool LineFinder::line_holds_needle() {
    const std::size_t m = needle_.size();
    if (line_.size() < m) return false;
    sys::upper_ansi(line_.data(), line_.size());
    const char* lbeg = line_.data();
    const char* lend = lbeg + line_.size();
    const char* cursor = lbeg;
    for (const char* from = lbeg; from < lend;) {
        const char* hit = detail::find_bytes(from, lend, needle_.data(), m, isa_);
        if (!hit) break;
        while (cursor < hit) cursor = ansi::next(cursor, lend);
        if (cursor == hit && confirmed(hit)) return true;
        from = hit + 1;
    }
    return false;
}

std::uint64_t LineFinder::line_count() const {
    return breaks_ + (last_byte_ == '\r' || last_byte_ == '\n' ? 0 : 1);
}

}  // namespace ov::strings
