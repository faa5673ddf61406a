// The seam between the portable code and the system. The frame and the actions that only
// compute call these few services; sys_win.cpp implements them with Win32. The native build,
// which is the tests', links a plain C++ side of its own that the tests steer
// (tests/shared/sys_plain.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov::sys {

// --- ANSI text rules of the system's code page ---------------------------------------
// CompareStringA(LOCALE_USER_DEFAULT, 0, a, alen, b, blen) == CSTR_EQUAL.
bool user_equal(const char* a, int alen, const char* b, int blen);
// The same with NORM_IGNORECASE: equal without regard to letter case, as the user's locale sees it.
bool user_equal_ignore_case(std::string_view a, std::string_view b);
// CharUpperBuffA over len bytes, in place.
void upper_ansi(char* text, std::size_t len);
// Lead bytes of the ANSI code page, read once when the module is loaded (GetCPInfo).
bool is_lead_byte(unsigned char c);
bool has_lead_bytes();
// CharNextA: the start of the character after the one at p (p itself at the terminating zero).
const char* char_next(const char* p);

// --- string table ----------------------------------------------------------------------
std::string load_string(unsigned id);

// --- host memory -----------------------------------------------------------------------
// GlobalAlloc(GMEM_FIXED, size) / GlobalFree: the blocks that cross the boundary.
void* global_alloc(std::size_t size);
void global_free(void* block);

// --- misc services ---------------------------------------------------------------------
// The 38-character registry form of a new GUID from CoCreateGuid, upper-case digits.
std::string new_guid_text();
// GetTempPathA with a 260-character buffer, unexamined.
std::string temp_path();
// Low 32 bits of QueryPerformanceCounter, or GetTickCount when that fails.
std::uint32_t reseed_value();

// --- files -----------------------------------------------------------------------------
constexpr std::uint32_t kNoAttributes = 0xFFFFFFFFu;   // INVALID_FILE_ATTRIBUTES
constexpr std::uint32_t kAttrDirectory = 0x10u;        // FILE_ATTRIBUTE_DIRECTORY
// GetFileAttributesA on the path exactly as given.
std::uint32_t file_attributes(const char* path);
// Files are read only when they are on a disk: a path such as COM1 or AUX names a device
// that a read may wait on for ever. Throws ov::Failure "The file "<path>" is not a disk file"
// when the open handle (GetFileType) is a character device, a pipe or unknown.
void require_disk_file(void* handle, const char* path);
// GetFullPathNameA; nothing when the system cannot resolve the path.
std::optional<std::string> resolved_full_path(const char* path);
// GetFullPathNameA; the path unchanged when that fails. The last error is kept.
std::string full_path(const char* path);
// DeleteFileA; false when it fails.
bool delete_file(const char* path);

// --- errors ----------------------------------------------------------------------------
std::uint32_t last_error();
void set_last_error(std::uint32_t code);
// FormatMessageA(FROM_SYSTEM | IGNORE_INSERTS | ARGUMENT_ARRAY, code, lang 0, 256 chars)
// with trailing characters <= 32 and trailing '.' removed; empty when there is no text. A text longer
// than the buffer comes whole from a block the system sizes.
std::string system_message(std::uint32_t code);

// --- regional settings (dates) ---------------------------------------------------------
// The regional date and time settings, read once when the module is loaded from the locale
// of the loading thread. Each member's initial value is the one used when the locale gives
// none for it.
struct RegionalSettings {
    std::string short_date = "m/d/yy";
    std::string long_date = "mmmm d, yyyy";
    char date_separator = '/';
    char time_separator = ':';
    std::string am = "am";
    std::string pm = "pm";
    // The hour field, ":mm" or ":mm:ss", and the marker where the clock has 12 hours.
    std::string short_time = "h:mm AMPM";
    std::string long_time = "h:mm:ss AMPM";
    std::string month_short[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string month_long[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    // Monday first.
    std::string day_short[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::string day_long[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
};
const RegionalSettings& regional();
// The year of the local clock now.
int current_year();
// --- end of regional settings ----------------------------------------------------------

// --- services for the text actions -----------------------------------------------------
// True when every character of the ANSI code page is one byte (GetCPInfo: MaxCharSize 1).
// A code page without lead bytes may still have longer characters (UTF-8).
bool ansi_single_byte();
// --- end of services for the text actions ----------------------------------------------

// --- the one way into a file ---------------------------------------------------------
// Read whole (read_file), read in pieces (FileReader), hold exclusively (ExclusiveFile),
// replace whole (ReplacementFile, write_file); on Windows in sys_files_win.cpp, over one read
// loop and one write loop, with sys_files.cpp for what both sides share. An opening that
// fails answers false (or nothing) with the system's last error set, so that each action
// names that failure in its own words; reading and writing throw ov::Failure with the
// system's message. Opening a file to read it throws ov::Failure when it is no disk file
// (require_disk_file).

// A file read front to back, opened while other writers are excluded (GENERIC_READ,
// FILE_SHARE_READ: nobody may write it while it is open).
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool open(const char* path);
    // Up to n bytes into `into`, fewer only at the end of the file.
    std::size_t read(char* into, std::size_t n);
    // The rest of the file, to its end.
    std::string read_rest();

private:
    void* handle_ = nullptr;
};

// The whole file, opened as FileReader opens it; nothing when it cannot be opened.
std::optional<std::string> read_file(const char* path);

// A file that one action holds open without sharing, closed when the object ends (the
// thread's last error survives the close).
class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // CreateFileA(path, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL).
    bool open_existing(const char* path);
    // CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL):
    // the file as it is, or a new empty one (*created tells which). A read-only, hidden or
    // system file is refused as access denied, as replacing it would be.
    bool open_always(const char* path, bool* created);
    // The size in bytes.
    std::uint64_t size() const;
    // Up to n bytes, fewer only at the end of the file.
    std::size_t read(char* into, std::size_t n);
    // All n bytes.
    void write(const char* from, std::size_t n);

private:
    void* handle_ = nullptr;
};

// A file made or replaced whole or not at all. The bytes go into the file itself when there
// is none of that name yet, else into a new file under a temporary name beside it
// (replacement_name), which takes the earlier file's place only on commit(). On Windows the
// new file takes over what the earlier one was: its owner and access list (given before a
// byte is written), its creation time and its attributes (with the archive attribute, the
// contents being new); a read-only, hidden or system file is not replaced at all: it is
// refused as access denied, as creating a plain file over it would be. Ending without
// commit() (a failure, an exception) removes what was written and leaves an earlier file
// byte for byte as it was.
class ReplacementFile {
public:
    ReplacementFile();
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The file to write for `path` opened.
    bool open(const char* path);
    // For a writer that opens the file by its name itself: name() is the path when nothing of
    // that name is there yet, else a temporary name beside it, made here as open() makes it
    // and left empty and closed.
    bool reserve(const char* path);
    // The name being written: the path as given, or the temporary file's full path.
    const std::string& name() const;
    // All n bytes into the open file.
    void write(const char* from, std::size_t n);
    // The bytes on the disk and the file closed (a replacement given the earlier file's
    // creation time and attributes first; one written by name elsewhere is opened for that).
    // commit() does this first when it has not been done.
    void finish();
    // Puts the file in the path's place (a rename written through). False with the system's
    // last error set when it cannot take the earlier file's place, which then stays as it was.
    bool commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The file at `path` made or replaced with `bytes` by a ReplacementFile. False with the last
// error set when it cannot be made or put in place.
bool write_file(const char* path, std::string_view bytes);

// The name a replacement is written under before it takes the target's place: the folder of
// the target's full path (up to its last '\\' or '/'), then "~ov", the process's number, "-",
// `count`, both in hexadecimal, and ".tmp". Beside the target, so that the swap is a rename on
// the same volume and never a copy.
std::string replacement_name(std::string_view full_path, std::uint32_t process, std::uint32_t count);
// How many such names a replacement tries (each taken by another file) before it gives up.
constexpr std::uint32_t kReplacementAttempts = 100;
// --- end of the one way into a file ---------------------------------------------------

}  // namespace ov::sys
