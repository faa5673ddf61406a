// Drive letters: the kind of one drive, the drives of one kind, and the vendor, product and
// serial texts that the storage device behind a letter reports.
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/files/storage_descriptor.h"
#include "frame/call.h"
#include "frame/host.h"
#include "frame/string_ids.h"
#include "frame/text.h"
#include "support/owners_win.h"

namespace ov {

namespace {

// GetDriveTypeA's answers, by value.
constexpr const char* kDriveTypeNames[] = {
    "DRIVE_UNKNOWN", "DRIVE_NO_ROOT_DIR", "DRIVE_REMOVABLE", "DRIVE_FIXED",
    "DRIVE_REMOTE",  "DRIVE_CDROM",       "DRIVE_RAMDISK",
};
constexpr UINT kNoRootDir = 1;

// The drive letter of a parameter such as "c", "C:" or " C:\ ": trimmed, every ':' and '\'
// dropped, and then exactly one character left (kept as it is, letter or not).
std::optional<char> drive_letter(std::string_view text) {
    std::string rest;
    for (char ch : trim(text))
        if (ch != ':' && ch != '\\') rest.push_back(ch);
    if (rest.size() != 1) return std::nullopt;
    return rest[0];
}

std::string root_path(char letter) { return std::string(1, letter) + ":\\"; }

// The value's name; a value the table does not know (a newer system's) has none.
const char* drive_type_name(UINT type) {
    return type < std::size(kDriveTypeNames) ? kDriveTypeNames[type] : "";
}

// One identity text of the device behind the drive; false with the thread's last error set
// when the device cannot be opened or rejects the query, or when its answer is not a
// descriptor. Throws when the descriptor's size cannot be had.
bool query_identity(char letter, storage::Field field, std::string& text) {
    const std::string device = std::string("\\\\.\\") + letter + ":";
    unique_file handle(CreateFileA(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return false;

    // The query record is all zeros and the answer is written over it.
    std::vector<std::uint8_t> header(storage::kQueryLength, 0);
    DWORD returned = 0;
    if (!DeviceIoControl(handle.get(), IOCTL_STORAGE_QUERY_PROPERTY, header.data(), storage::kQueryLength,
                         header.data(), static_cast<DWORD>(header.size()), &returned, nullptr))
        return false;
    std::optional<std::uint32_t> size = storage::descriptor_size(header.data(), header.size(), returned);
    if (!size) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }

    std::vector<std::uint8_t> block(*size, 0);
    returned = 0;
    if (!DeviceIoControl(handle.get(), IOCTL_STORAGE_QUERY_PROPERTY, block.data(), storage::kQueryLength,
                         block.data(), *size, &returned, nullptr))
        return false;
    text = storage::field_text(block.data(), block.size(), returned, field);
    return true;
}

bool identity_action(Call& c, storage::Field field) {
    std::optional<char> letter = drive_letter(c.arg(0));
    if (!letter) return c.fail_invalid();
    std::string text;
    bool answered = false;
    // The descriptor's size is the device's word: one that cannot be had is a failed query,
    // not the module running out of memory.
    if (!c.guarded([&] { answered = query_identity(*letter, field, text); }, failure_reason(ERROR_NOT_ENOUGH_MEMORY)))
        return false;
    if (!answered) return c.fail_last_error();
    c.set(1, trim(text));
    return true;
}

}  // namespace

bool ovDriveType(Call& c) {
    std::optional<char> letter = drive_letter(c.arg(0));
    if (!letter) return c.fail_invalid();
    c.set(1, drive_type_name(GetDriveTypeA(root_path(*letter).c_str())));
    return true;
}

bool ovDriveProductId(Call& c) { return identity_action(c, storage::Field::product); }
bool ovDriveVendorId(Call& c) { return identity_action(c, storage::Field::vendor); }
bool ovDriveSerialNumber(Call& c) { return identity_action(c, storage::Field::serial); }

bool ovSystemDrives(Call& c) {
    // Names compared exactly, letter case included, untrimmed; "no root directory" is never
    // listed and so is no filter.
    const std::string_view filter = c.arg(0);
    const bool all = filter == "DRIVE_ALL";
    std::optional<UINT> wanted;
    for (UINT type = 0; type < std::size(kDriveTypeNames); ++type)
        if (type != kNoRootDir && filter == kDriveTypeNames[type]) wanted = type;
    if (!all && !wanted) {
        // Only LastError: this action writes no "False" anywhere.
        host::set_variable("LastError", message(MsgInvalidArguments, c.name()));
        return false;
    }

    std::vector<std::string> found;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root = root_path(letter);
        UINT type = GetDriveTypeA(root.c_str());
        if (type == kNoRootDir) continue;
        if (!all && type != *wanted) continue;
        found.push_back(std::move(root));
    }
    for (std::size_t i = 0; i < found.size(); ++i) c.set_indexed(1, static_cast<std::int32_t>(i), found[i]);
    if (!found.empty()) c.set_int(2, static_cast<std::int64_t>(found.size()) - 1);
    return true;
}

}  // namespace ov
