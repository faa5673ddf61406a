// The two colour conversions between the host's colour text and the hexadecimal one.
#include "frame/call.h"
#include "support/colour_text.h"

namespace ov {

bool ovNeoColorToRgb(Call& c) {
    c.set(1, colour::hex_text(colour::read_host_text(c.arg(0))));
    return true;
}

// A malformed pair of digits ends the action before the result is written.
bool ovRgbToNeoColor(Call& c) {
    c.set(1, colour::host_text(colour::read_hex_text(c.arg(0))));
    return true;
}

}  // namespace ov
