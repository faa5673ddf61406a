// The module's own texts, from the string table (messages.def, catalogue.def), with their %s
// filled in. No text is a printf format: only "%s" is replaced, so an argument that holds "%s"
// or "%n" is written as it is.
#pragma once

#include <string>
#include <string_view>

namespace ov {

std::string message(unsigned id);
std::string message(unsigned id, std::string_view arg);

// "Message with %s" and its argument: the first %s replaced, nothing else interpreted.
std::string format1(std::string_view pattern, std::string_view arg);
// The same with a second %s (after the first) replaced by b.
std::string format2(std::string_view pattern, std::string_view a, std::string_view b);

}  // namespace ov
