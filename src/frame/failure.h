// How an action fails: the Failure that ends it as an unhandled failure, the texts a failure
// report gives for a system error code or a file, and the message an unhandled failure leaves
// (the call's own reports, Call::fail and its kin, are in call.h).
//
// A failed system call is turned into an unhandled failure by throw_last_error, or by
// throw_file_failure where a file is named: both read the thread's last error first thing,
// so call them right after the failing call, before anything else can change it.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace ov {

// An error that ends the action as an unhandled failure, with its message.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// The reason a failure report gives for a system error code: the system's text for it, but
// never the system's success text: a call that failed without setting a code (0) says so.
std::string failure_reason(std::uint32_t code);
// The same for a code the system may have no text for (a result a component defines for
// itself): then the module's message `no_text_id` naming `shown` (the code itself unless
// given) as code_message does.
std::string failure_reason(std::uint32_t code, unsigned no_text_id);
std::string failure_reason(std::uint32_t code, unsigned no_text_id, std::uint32_t shown);
// The message `id` with the code in place of its %s, written as "0x" and its hexadecimal
// digits in capitals without leading zeros ("0x402", "0x80040154").
std::string code_message(unsigned id, std::uint32_t code);
// A message whose first %s is the path made absolute and whose second is the system's text
// for the error code ("Cannot open file "%s". %s").
std::string file_message(unsigned id, const char* path, std::uint32_t code);

// Ends the action with failure_reason(code).
[[noreturn]] void throw_error(std::uint32_t code);
// Ends the action with the reason for the thread's last error.
[[noreturn]] void throw_last_error();
// Ends the action with the file message for the thread's last error.
[[noreturn]] void throw_file_failure(unsigned message_id, const char* path);

// What an unhandled failure leaves in LastError: an ov::Failure its own message; running out
// of memory and a result too long for a text the module's messages for them; anything else
// the module's "Unexpected failure", since a library's exception text means nothing to the
// author and may carry anything.
std::string unhandled_message(std::exception_ptr error);

}  // namespace ov
