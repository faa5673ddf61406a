// The system seam in plain C++, for the native build: a single-byte code page unless a test
// chooses lead bytes, byte-wise comparison, ASCII upper-casing, the string table compiled in.
// The native build is the tests' own, so this side lives beside them with its setters.
#include "sys_plain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>

#include "frame/failure.h"
#include "string_ids.h"
#include "sys.h"

namespace ov::sys {

namespace {
bool g_lead[256] = {};
bool g_any_lead = false;
std::string g_temp = "/tmp/";
std::uint32_t g_last_error = 0;
std::optional<std::uint32_t> g_reseed;

const std::unordered_map<unsigned, const char*>& table() {
    static const std::unordered_map<unsigned, const char*> t = {
#define OV_HEADING(n, text) {IdsHeadingBase + n, text},
#define OV_ACTION(n, name, kind, hint, ...) {IdsActionNameBase + n, #name}, {IdsActionHintBase + n, hint},
#define OV_MESSAGE(sym, id, text) {id, text},
#include "catalogue.def"
#include "messages.def"
#undef OV_MESSAGE
#undef OV_ACTION
#undef OV_HEADING
    };
    return t;
}

[[noreturn]] void throw_errno() {
    g_last_error = static_cast<std::uint32_t>(errno);
    throw Failure(std::strerror(errno));
}
}  // namespace

bool user_equal(const char* a, int alen, const char* b, int blen) {
    return alen == blen && std::memcmp(a, b, static_cast<std::size_t>(alen)) == 0;
}

void upper_ansi(char* text, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

bool is_lead_byte(unsigned char c) { return g_lead[c]; }
bool has_lead_bytes() { return g_any_lead; }

const char* char_next(const char* p) {
    if (!*p) return p;
    if (g_lead[static_cast<unsigned char>(*p)] && p[1]) return p + 2;
    return p + 1;
}

std::string load_string(unsigned id) {
    auto it = table().find(id);
    return it == table().end() ? std::string() : std::string(it->second);
}

void* global_alloc(std::size_t size) { return std::malloc(size ? size : 1); }
void global_free(void* block) { std::free(block); }

std::string new_guid_text() {
    static std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t a = gen(), b = gen();
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%04X%08X}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned>((b >> 32) & 0xFFFF),
                  static_cast<unsigned>(b & 0xFFFFFFFF));
    return buf;
}

std::string temp_path() { return g_temp; }

std::uint32_t reseed_value() {
    if (g_reseed) return *g_reseed;
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::uint32_t file_attributes(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) {
        g_last_error = static_cast<std::uint32_t>(errno);
        return kNoAttributes;
    }
    return S_ISDIR(st.st_mode) ? kAttrDirectory : 0x80u;  // FILE_ATTRIBUTE_NORMAL
}

void require_disk_file(void*, const char*) {}

bool delete_file(const char* path) { return std::remove(path) == 0; }

std::uint32_t last_error() { return g_last_error; }
void set_last_error(std::uint32_t code) { g_last_error = code; }

std::string system_message(std::uint32_t code) { return code ? std::strerror(static_cast<int>(code)) : ""; }

void plain_set_lead_bytes(std::string_view lead_bytes) {
    std::memset(g_lead, 0, sizeof g_lead);
    g_any_lead = false;
    for (unsigned char c : lead_bytes) g_lead[c] = g_any_lead = true;
}

void plain_set_temp_path(std::string path) { g_temp = std::move(path); }
void plain_set_reseed_value(std::uint32_t value) { g_reseed = value; }

// --- regional settings (dates) ---------------------------------------------------------
namespace {
RegionalSettings& plain_regional() {
    static RegionalSettings settings;
    return settings;
}
int g_current_year = 0;
}  // namespace

const RegionalSettings& regional() { return plain_regional(); }

int current_year() {
    if (g_current_year) return g_current_year;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

void plain_set_regional(const RegionalSettings& settings) { plain_regional() = settings; }
void plain_set_current_year(int year) { g_current_year = year; }
// --- end of regional settings ----------------------------------------------------------

// --- services for the text actions -----------------------------------------------------
bool ansi_single_byte() { return !g_any_lead; }

// --- end of services for the text actions ----------------------------------------------

// --- services for the variable and encoding actions ------------------------------------
bool user_equal_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> resolved_full_path(const char* path) {
    if (path[0] == '/') return std::string(path);
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return std::nullopt;
    return std::string(buf) + "/" + path;
}

std::string full_path(const char* path) { return resolved_full_path(path).value_or(path); }

// --- end of services for the variable and encoding actions -----------------------------

// --- the one way into a file --------------------------------------------------------------
// Natively a file is not locked against other processes (the sharing rules are Windows'), and
// a replacement keeps no permissions and refuses nothing.
namespace {
// A file handle in the portable header is a plain pointer, null for "no file": the
// descriptor plus one.
void* keep_fd(int fd) {
    if (fd < 0) {
        g_last_error = static_cast<std::uint32_t>(errno);
        return nullptr;
    }
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}
int fd_of(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1; }

void close_keeping_error(void* handle) {
    if (!handle) return;
    std::uint32_t saved = g_last_error;
    ::close(fd_of(handle));
    g_last_error = saved;
}

// The one read loop: up to n bytes, fewer only at the end of the file.
std::size_t read_up_to(int fd, char* into, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd, into + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_errno();
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The one write loop: all n bytes.
void write_all(int fd, const char* from, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(fd, from + done, n - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            throw_errno();
        }
        done += static_cast<std::size_t>(put);
    }
}

// A reader and a holder open a file alike here. A folder, which open() would take, is no
// file to read.
void* open_to_read(const char* path) {
    struct stat st;
    if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        g_last_error = EISDIR;
        return nullptr;
    }
    return keep_fd(::open(path, O_RDONLY));
}
}  // namespace

FileReader::~FileReader() { close_keeping_error(handle_); }

bool FileReader::open(const char* path) {
    handle_ = open_to_read(path);
    return handle_ != nullptr;
}

std::size_t FileReader::read(char* into, std::size_t n) { return read_up_to(fd_of(handle_), into, n); }

std::string FileReader::read_rest() {
    std::string data;
    char buffer[1 << 16];
    while (std::size_t got = read(buffer, sizeof buffer)) data.append(buffer, got);
    return data;
}

ExclusiveFile::~ExclusiveFile() { close_keeping_error(handle_); }

bool ExclusiveFile::open_existing(const char* path) {
    handle_ = open_to_read(path);
    return handle_ != nullptr;
}

bool ExclusiveFile::open_always(const char* path, bool* created) {
    int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path, O_RDWR);
    handle_ = keep_fd(fd);
    return handle_ != nullptr;
}

std::uint64_t ExclusiveFile::size() const {
    struct stat st;
    if (::fstat(fd_of(handle_), &st) != 0) throw_errno();
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t ExclusiveFile::read(char* into, std::size_t n) { return read_up_to(fd_of(handle_), into, n); }

void ExclusiveFile::write(const char* from, std::size_t n) { write_all(fd_of(handle_), from, n); }

// The same rules as on Windows: a new name is made at once, a taken one gets a temporary file
// beside it that is renamed over it on commit.
struct ReplacementFile::State {
    int fd = -1;
    std::string target, written;
    bool replacing = false, done = false;
    ~State() {
        if (fd >= 0) ::close(fd);
        if (!done && !written.empty()) ::unlink(written.c_str());
    }
    bool make_temporary(const char* path, bool keep_open) {
        const std::string full = full_path(path);
        static std::uint32_t counter = 0;
        for (std::uint32_t attempt = 0; attempt < kReplacementAttempts; ++attempt) {
            std::string name = replacement_name(full, static_cast<std::uint32_t>(::getpid()), ++counter);
            int made = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (made >= 0) {
                if (keep_open)
                    fd = made;
                else
                    ::close(made);
                target = path;
                written = std::move(name);
                replacing = true;
                return true;
            }
            if (errno != EEXIST) break;
        }
        g_last_error = static_cast<std::uint32_t>(errno);
        return false;
    }
};

ReplacementFile::ReplacementFile() : state_(std::make_unique<State>()) {}
ReplacementFile::~ReplacementFile() {
    std::uint32_t saved = g_last_error;
    state_.reset();
    g_last_error = saved;
}

bool ReplacementFile::open(const char* path) {
    State& s = *state_;
    s.fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (s.fd >= 0) {
        s.target = s.written = path;
        return true;
    }
    if (errno != EEXIST) {
        g_last_error = static_cast<std::uint32_t>(errno);
        return false;
    }
    return s.make_temporary(path, true);
}

bool ReplacementFile::reserve(const char* path) {
    State& s = *state_;
    struct stat st;
    if (::stat(path, &st) != 0 && errno == ENOENT) {
        s.target = s.written = path;
        return true;
    }
    return s.make_temporary(path, false);
}

const std::string& ReplacementFile::name() const { return state_->written; }

void ReplacementFile::write(const char* from, std::size_t n) { write_all(state_->fd, from, n); }

void ReplacementFile::finish() {
    State& s = *state_;
    if (s.fd < 0) return;
    if (s.replacing && ::fsync(s.fd) != 0) throw_errno();
    if (::close(std::exchange(s.fd, -1)) != 0) throw_errno();
}

bool ReplacementFile::commit() {
    State& s = *state_;
    finish();
    if (s.replacing && ::rename(s.written.c_str(), s.target.c_str()) != 0) {
        g_last_error = static_cast<std::uint32_t>(errno);
        return false;
    }
    s.done = true;
    return true;
}
// --- end of the one way into a file -------------------------------------------------------

}  // namespace ov::sys
