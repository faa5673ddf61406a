// The code page's lead bytes as the native tests choose them.
#pragma once

#include <string>

#include "sys.h"

namespace unit {

// Code page 932's lead bytes (81-9F, E0-FC) for as long as the guard lives.
struct DoubleByteCodePage {
    DoubleByteCodePage() {
        std::string lead;
        for (int c = 0x81; c <= 0x9F; ++c) lead += static_cast<char>(c);
        for (int c = 0xE0; c <= 0xFC; ++c) lead += static_cast<char>(c);
        ov::sys::plain_set_lead_bytes(lead);
    }
    ~DoubleByteCodePage() { ov::sys::plain_set_lead_bytes(""); }
    DoubleByteCodePage(const DoubleByteCodePage&) = delete;
    DoubleByteCodePage& operator=(const DoubleByteCodePage&) = delete;
};

}  // namespace unit
