// A recorder for one system function the module calls: for the scope of a test it takes the
// function's place in the loaded module's import address table, or, for a function the module
// finds at run time (the power profile's, the sockets' and ICMP functions), in the answers of
// the module's one run-time look-up; it keeps the arguments of every call, answers with a
// result the test chooses and sets a distinctive last error, so that an action which would log
// off, shut down or suspend the machine can be run safely and its calls checked.
//
//   struct ExitTag {};
//   ovtest::Recorder<ExitTag, BOOL(UINT, DWORD)> exit(m.host().module(), "user32.dll", "ExitWindowsEx", TRUE);
//   m.run("ovLogOff", ...);
//   ASSERT_EQ(exit.count(), 1u); EXPECT_EQ(std::get<0>(exit.call(0)), EWX_LOGOFF);
//
// The signature is written without its calling convention: the replacement is always
// WINAPI (__stdcall), as every recorded system function is. One recorder per tag is live at
// a time; give each recorder in a test its own tag.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <vector>

#include "import_patch.h"
#include "proc_redirect.h"

namespace ovtest {

// The last error a recorder leaves by default: no real call sets it.
inline constexpr DWORD kRecorderError = 0x2000BEEFu;

template <class Tag, class Sig>
class Recorder;

template <class Tag, class R, class... A>
class Recorder<Tag, R(A...)> {
    using Result = std::conditional_t<std::is_void_v<R>, int, R>;

public:
    using Args = std::tuple<std::decay_t<A>...>;
    using Original = R(WINAPI*)(A...);

    Recorder(HMODULE module, const char* dll, const char* function, Result result = Result{},
             DWORD error = kRecorderError)
        : result_(result), error_(error), patch_(module, dll, function, reinterpret_cast<void*>(&hook)) {
        if (!patch_.ok()) redirect_ = std::make_unique<ProcRedirect>(module, dll, function, reinterpret_cast<void*>(&hook));
        active_ = this;
    }
    ~Recorder() { active_ = nullptr; }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // False when the module neither imports the function nor looks functions up at run time
    // (nothing is replaced then).
    bool ok() const { return patch_.ok() || (redirect_ && redirect_->ok()); }
    Original original() const {
        return patch_.ok() ? patch_.original<Original>() : reinterpret_cast<Original>(redirect_->original());
    }

    // The answer for the following calls, and the last error they leave.
    void returns(Result result, DWORD error = kRecorderError) {
        std::lock_guard<std::mutex> lock(mutex_);
        result_ = result;
        error_ = error;
        answer_ = nullptr;
    }
    // Each call answered by a function of the test's (it may call original()); the arguments
    // are still recorded, and the last error is whatever the function leaves.
    void answers(std::function<R(A...)> answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }
    // Each call goes on to the real function (and leaves its last error); the arguments are
    // still recorded.
    void passes_through() {
        answers([this](A... args) -> R { return original()(args...); });
    }

    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_.size();
    }
    Args call(std::size_t i) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_.at(i);
    }
    std::vector<Args> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    static R WINAPI hook(A... args) {
        Recorder* self = active_;
        std::function<R(A...)> answer;
        Result result{};
        DWORD error = 0;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->calls_.emplace_back(args...);
            answer = self->answer_;
            result = self->result_;
            error = self->error_;
        }
        if (answer) return answer(args...);
        SetLastError(error);
        if constexpr (!std::is_void_v<R>) return result;
    }

    static inline Recorder* active_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Args> calls_;
    std::function<R(A...)> answer_;
    Result result_;
    DWORD error_;
    ImportPatch patch_;
    std::unique_ptr<ProcRedirect> redirect_;
};

}  // namespace ovtest
