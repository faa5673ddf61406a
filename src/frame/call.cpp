#include "call.h"

#include <new>

#include "host.h"
#include "string_ids.h"
#include "sys.h"
#include "text.h"

namespace ov {

std::string format1(std::string_view pattern, std::string_view arg) {
    std::string out(pattern);
    std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

std::string format2(std::string_view pattern, std::string_view a, std::string_view b) {
    std::string out(pattern);
    std::size_t at = out.find("%s");
    if (at == std::string::npos) return out;
    out.replace(at, 2, a);
    at = out.find("%s", at + a.size());
    if (at != std::string::npos) out.replace(at, 2, b);
    return out;
}

std::string file_message(unsigned id, const char* path, std::uint32_t code) {
    return format2(sys::load_string(id), sys::full_path(path), failure_reason(code));
}

void throw_file_failure(unsigned message_id, const char* path) {
    std::uint32_t code = sys::last_error();
    throw Failure(file_message(message_id, path, code));
}

std::string message(unsigned id) { return sys::load_string(id); }
std::string message(unsigned id, std::string_view arg) { return format1(sys::load_string(id), arg); }

std::string unhandled_message(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return message(MsgOutOfMemory);
    } catch (const std::length_error&) {
        return message(MsgTextTooLong);
    } catch (...) {
        return message(MsgUnexpected);
    }
}

std::string failure_reason(std::uint32_t code) {
    return code == 0 ? sys::load_string(MsgNoErrorCode) : sys::system_message(code);
}

std::string failure_reason(std::uint32_t code, unsigned no_text_id) { return failure_reason(code, no_text_id, code); }

std::string failure_reason(std::uint32_t code, unsigned no_text_id, std::uint32_t shown) {
    std::string text = failure_reason(code);
    return text.empty() ? code_message(no_text_id, shown) : text;
}

std::string code_message(unsigned id, std::uint32_t code) { return message(id, "0x" + hex_digits(code)); }

void throw_error(std::uint32_t code) { throw Failure(failure_reason(code)); }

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
