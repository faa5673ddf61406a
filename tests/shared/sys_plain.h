// The plain side of the system seam (sys_plain.cpp), which the native build links in place of
// Win32: the setters through which a test chooses what the system would answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/sys.h"

namespace ov::sys {

// The code page's lead bytes; empty: a single-byte code page.
void plain_set_lead_bytes(std::string_view lead_bytes);
// What temp_path() answers.
void plain_set_temp_path(std::string path);
// The regional settings and the clock's year (0: the real clock again).
void plain_set_regional(const RegionalSettings& settings);
void plain_set_current_year(int year);
// What reseed_value() answers from now on, in place of the clock: a test restarts the shared
// random generator from a seed of its choice with random_reseed().
void plain_set_reseed_value(std::uint32_t value);

}  // namespace ov::sys
