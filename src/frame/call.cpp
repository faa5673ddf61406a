#include "frame/call.h"

#include <new>

#include "frame/host.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "frame/text.h"

namespace ov {

bool Call::fail_caught(std::exception_ptr error, std::string_view too_large, int result) const {
    if (!too_large.empty()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            return fail(too_large, result);
        } catch (const std::length_error&) {
            return fail(too_large, result);
        } catch (...) {
        }
    }
    return fail(unhandled_message(error), result);
}

std::string Call::name() const { return sys::load_string(IdsActionNameBase + static_cast<unsigned>(number_)); }

std::string_view Call::arg(int i) const {
    const char* text = c_str(i);
    return {text, text_length(text)};
}

void Call::set(int i, std::string_view value) const { host::set_variable(arg(i), value); }
void Call::set(int i, const std::string& value) const { host::set_variable(c_str(i), value.c_str()); }
void Call::set(int i, const char* value) const { host::set_variable(c_str(i), value); }
void Call::set_int(int i, std::int64_t value) const { set(i, decimal(value)); }

void Call::set_indexed(int i, std::int32_t index, std::string_view value) const {
    host::set_indexed_variable(index, arg(i), value);
}
void Call::set_indexed(int i, std::int32_t index, const std::string& value) const {
    host::set_indexed_variable(index, arg(i), value.c_str());
}
void Call::set_indexed(int i, std::int32_t index, const char* value) const {
    host::set_indexed_variable(index, arg(i), value);
}

bool Call::fail(std::string_view msg, int result) const {
    host::set_variable("LastError", msg);
    if (result != kNoResult && (result >= 0 || count_ > 0)) set(result_index(result), "False");
    return false;
}

bool Call::fail_invalid(int result) const { return fail(message(MsgInvalidArguments, name()), result); }

bool Call::fail_missing(std::string_view path, int result) const {
    return fail(message(MsgFileNotExists, path), result);
}

bool Call::fail_system(std::uint32_t code, int result) const { return fail(failure_reason(code), result); }

bool Call::fail_last_error(int result) const { return fail_system(sys::last_error(), result); }

}  // namespace ov
