// A second copy of the test program that does one thing for the test (holds a file or the
// clipboard open...) until it is released. The first copy starts it with a marker on its
// command line; the second copy finds the marker before main, does its part, says it is
// ready and waits to be released.
#pragma once

#include <windows.h>

#include <string>

namespace ovtest {

// The starting side: runs this program again as "<self><marker><ready> <release> <arguments>"
// and waits up to 30 seconds for the copy to say it is ready (or to end).
class HelperProcess {
public:
    HelperProcess(const char* marker, const std::string& arguments);
    ~HelperProcess() { release(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    // True once the copy has said it is ready.
    bool ok() const { return ok_; }
    // Lets the copy go and waits up to 30 seconds for it to end.
    void release();

private:
    HANDLE process_ = nullptr;
    HANDLE release_ = nullptr;
    bool ok_ = false;
};

// The started side, built in a static object before main. In a process not started with the
// marker, active() is false and nothing else may be called. In the copy it opens the two
// events and ends the process with code 90 if the command line is malformed, 91 if an event
// cannot be opened.
class HelperSide {
public:
    explicit HelperSide(const char* marker);
    HelperSide(const HelperSide&) = delete;
    HelperSide& operator=(const HelperSide&) = delete;
    bool active() const { return ready_ != nullptr; }
    // What the starter gave after the event names.
    const std::string& arguments() const { return arguments_; }
    // Tells the starter the copy is ready, then waits until released or wait_ms have passed.
    void serve(DWORD wait_ms);

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    std::string arguments_;
};

}  // namespace ovtest
