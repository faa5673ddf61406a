// The code page's lead bytes as the native tests choose them.
#pragma once

#include <string>

#include "sys.h"
#include "sys_plain.h"

namespace unit {

// A double-byte code page's lead bytes for as long as the guard lives: 932's (81-9F, E0-FC)
// or 936's (81-FE).
struct DoubleByteCodePage {
    explicit DoubleByteCodePage(int code_page = 932) {
        std::string lead;
        const int last = code_page == 936 ? 0xFE : 0x9F;
        for (int c = 0x81; c <= last; ++c) lead += static_cast<char>(c);
        if (code_page == 932)
            for (int c = 0xE0; c <= 0xFC; ++c) lead += static_cast<char>(c);
        ov::sys::plain_set_lead_bytes(lead);
    }
    ~DoubleByteCodePage() { ov::sys::plain_set_lead_bytes(""); }
    DoubleByteCodePage(const DoubleByteCodePage&) = delete;
    DoubleByteCodePage& operator=(const DoubleByteCodePage&) = delete;
};

}  // namespace unit
