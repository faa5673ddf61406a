#include "frame/failure.h"

#include <new>

#include "frame/hex_digits.h"
#include "frame/message.h"
#include "frame/string_ids.h"
#include "frame/sys.h"

namespace ov {

std::string failure_reason(std::uint32_t code) {
    return code == 0 ? sys::load_string(MsgNoErrorCode) : sys::system_message(code);
}

std::string failure_reason(std::uint32_t code, unsigned no_text_id) { return failure_reason(code, no_text_id, code); }

std::string failure_reason(std::uint32_t code, unsigned no_text_id, std::uint32_t shown) {
    std::string text = failure_reason(code);
    return text.empty() ? code_message(no_text_id, shown) : text;
}

std::string code_message(unsigned id, std::uint32_t code) { return message(id, "0x" + hex_digits(code)); }

std::string file_message(unsigned id, const char* path, std::uint32_t code) {
    return format2(sys::load_string(id), sys::full_path(path), failure_reason(code));
}

void throw_error(std::uint32_t code) { throw Failure(failure_reason(code)); }

void throw_last_error() { throw_error(sys::last_error()); }

void throw_file_failure(unsigned message_id, const char* path) {
    std::uint32_t code = sys::last_error();
    throw Failure(file_message(message_id, path, code));
}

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

}  // namespace ov
