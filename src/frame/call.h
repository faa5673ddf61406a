// One action call as an executor sees it: its parameter texts, the ways to write results,
// and the three ways an action ends badly.
//
// Unhandled failure: an executor that throws (ov::Failure, std::bad_alloc, anything) stops
// there. nbExecAction catches it at the boundary, because no exception may unwind into the
// Delphi host: it writes the message into LastError, writes nothing else, and returns 0.
// Whatever the executor had written before the throw stays written.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// An executor fails through these and words its reports with the module's messages.
#include "frame/failure.h"
#include "frame/message.h"

namespace ov {

class Call {
public:
    Call(int number, const char* const* params, int count) : number_(number), params_(params), count_(count) {}

    int number() const { return number_; }
    int count() const { return count_; }
    // Parameter i (0-based, catalogue order) as given by the host. An index outside the
    // action's parameters throws std::out_of_range: the host's array holds no more.
    const char* c_str(int i) const {
        const char* text = params_[index(i)];
        return text ? text : "";
    }
    std::string_view arg(int i) const;
    // The action's own name from the string table.
    std::string name() const;

    // Results: write into the variable named by parameter i.
    void set(int i, std::string_view value) const;
    void set(int i, const std::string& value) const;  // no copy of large results
    void set(int i, const char* value) const;
    void set_bool(int i, bool value) const { set(i, value ? "True" : "False"); }
    void set_int(int i, std::int64_t value) const;
    // base name from parameter i, followed by index.
    void set_indexed(int i, std::int32_t index, std::string_view value) const;
    void set_indexed(int i, std::int32_t index, const std::string& value) const;  // no copy
    void set_indexed(int i, std::int32_t index, const char* value) const;

    // Failure reports: LastError first, then "False" into the result variable (parameter
    // `result`, by default the last one), then false for the executor to return. An action
    // without parameters has no result variable: its report is LastError alone.
    bool fail(std::string_view message, int result = -1) const;
    bool fail_invalid(int result = -1) const;                      // Invalid "<name>" action arguments
    bool fail_missing(std::string_view path, int result = -1) const;  // The file "<path>" not exists
    bool fail_system(std::uint32_t code, int result = -1) const;   // failure_reason(code)
    bool fail_last_error(int result = -1) const;                   // ...for GetLastError() now
    // For `result`: an action whose parameters hold no result variable reports in LastError alone.
    static constexpr int kNoResult = -2;

    // Runs `work` (which returns the executor's answer, or nothing for true) guarded: a failure
    // it raises becomes this action's failure report instead of an unhandled failure, with the
    // message an unhandled failure would carry (unhandled_message); running out of memory or
    // a text grown too long give `too_large` instead when it is not empty.
    template <class Work>
    bool guarded(Work&& work, std::string_view too_large = {}, int result = -1) const {
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                return true;
            } else {
                return work();
            }
        } catch (...) {
            return fail_caught(std::current_exception(), too_large, result);
        }
    }

private:
    bool fail_caught(std::exception_ptr error, std::string_view too_large, int result) const;
    int index(int i) const {
        if (i < 0 || i >= count_) throw std::out_of_range("parameter index outside the action's parameters");
        return i;
    }
    int result_index(int result) const { return result < 0 ? count_ - 1 : result; }
    int number_;
    const char* const* params_;
    int count_;
};

using Executor = bool (*)(Call&);

}  // namespace ov
