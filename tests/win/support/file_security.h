// A file's owner and access list, for the tests of files that keep theirs when replaced.
#pragma once

#include <windows.h>

#include <string>

namespace ovtest {

inline constexpr SECURITY_INFORMATION kOwnerAndAccess = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The thread's user, as a SID text.
std::string user_sid();
// The file's owner and access list as the system reports them (SDDL).
std::string security_text(const std::string& path);
// Gives the file access for its owner alone: none inherited from the folder, nobody else's.
void make_private(const std::string& path);

}  // namespace ovtest
