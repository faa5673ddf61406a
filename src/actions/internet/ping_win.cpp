// One ICMP echo to a host named by dotted address or by name, and its round-trip time.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frame/call.h"
#include "frame/string_ids.h"
#include "frame/text.h"
#include "support/owners_win.h"
#include "support/system_proc_win.h"

namespace ov {

namespace {

constexpr char kRequest[] = "pingpongpingpongpingpongpingpong";
constexpr WORD kRequestLength = sizeof kRequest - 1;  // no NUL is sent
// The system needs room beyond the echoed bytes: one reply record, the request data, eight
// bytes for an ICMP error message, and an I/O status block (two pointer-sized words).
constexpr std::size_t kReplyLength = sizeof(ICMP_ECHO_REPLY) + kRequestLength + 8 + 2 * sizeof(void*);

// The sockets and ICMP functions, found through the one run-time look-up at every ping:
// ws2_32.dll and iphlpapi.dll are loaded at the first ping, not with the module. A missing
// library or function ends the ping with the system's reason.
struct Net {
    decltype(&WSAStartup) startup = nullptr;
    decltype(&WSACleanup) cleanup = nullptr;
    decltype(&inet_addr) address_of = nullptr;
    decltype(&gethostbyname) host_by_name = nullptr;
    decltype(&IcmpCreateFile) create = nullptr;
    decltype(&IcmpSendEcho) send_echo = nullptr;
    decltype(&IcmpCloseHandle) close = nullptr;
};

template <class F>
void look_up(F& into, const char* dll, const char* name) {
    into = system_proc<F>(dll, name);
    if (!into) throw Failure(failure_reason(GetLastError()));
}

Net net_functions() {
    Net n;
    look_up(n.startup, "ws2_32.dll", "WSAStartup");
    look_up(n.cleanup, "ws2_32.dll", "WSACleanup");
    look_up(n.address_of, "ws2_32.dll", "inet_addr");
    look_up(n.host_by_name, "ws2_32.dll", "gethostbyname");
    look_up(n.create, "iphlpapi.dll", "IcmpCreateFile");
    look_up(n.send_echo, "iphlpapi.dll", "IcmpSendEcho");
    look_up(n.close, "iphlpapi.dll", "IcmpCloseHandle");
    return n;
}

// The sockets library started for the owner's lifetime, cleaned up once at its end.
class winsock_session {
public:
    explicit winsock_session(const Net& net) : net_(net) { started_ = net.startup(0x0002, &data_) == 0; }
    ~winsock_session() {
        if (started_) {
            preserve_last_error keep;
            net_.cleanup();
        }
    }
    winsock_session(const winsock_session&) = delete;
    winsock_session& operator=(const winsock_session&) = delete;
    explicit operator bool() const { return started_; }

private:
    const Net& net_;
    WSADATA data_{};
    bool started_ = false;
};

// An ICMP handle, closed at the owner's end; IcmpCreateFile answers INVALID_HANDLE_VALUE
// when it fails.
class icmp_handle {
public:
    explicit icmp_handle(const Net& net) : net_(net), handle_(net.create()) {}
    ~icmp_handle() {
        if (*this) {
            preserve_last_error keep;
            net_.close(handle_);
        }
    }
    icmp_handle(const icmp_handle&) = delete;
    icmp_handle& operator=(const icmp_handle&) = delete;
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    const Net& net_;
    HANDLE handle_;
};

// The message of an echo that got no reply: the code and the system's text for it.
std::string no_reply_message(DWORD code) {
    if (code == 0) return message(MsgOsCallFailed);
    return format2(message(MsgSystemErrorCode), decimal(static_cast<std::int32_t>(code)), failure_reason(code));
}

// The address of a dotted IPv4 text as it stands, else of the host name's first address.
IPAddr resolve(const Net& net, const char* host) {
    unsigned long address = net.address_of(host);
    if (address != INADDR_NONE) return address;
    const hostent* entry = net.host_by_name(host);
    if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list &&
        entry->h_addr_list[0]) {
        IPAddr first = 0;
        std::memcpy(&first, entry->h_addr_list[0], 4);
        return first;
    }
    throw Failure(message(MsgUnknownHost, host));
}

// The round-trip time in milliseconds, or -1 for a reply that is not a success and when
// there is no ICMP handle. Throws Failure for every other outcome.
std::int64_t ping(const char* host, DWORD timeout_ms) {
    const Net net = net_functions();
    winsock_session sockets(net);
    if (!sockets) throw Failure(message(MsgWinsockStartup));
    const IPAddr address = resolve(net, host);

    icmp_handle icmp(net);
    if (!icmp) return -1;
    std::vector<std::uint8_t> reply(kReplyLength, 0);
    IP_OPTION_INFORMATION options{};
    options.Ttl = 255;
    options.Tos = 1;
    char request[kRequestLength];
    std::memcpy(request, kRequest, kRequestLength);
    if (net.send_echo(icmp.get(), address, request, kRequestLength, &options, reply.data(),
                     static_cast<DWORD>(reply.size()), timeout_ms) == 0)
        throw Failure(no_reply_message(GetLastError()));
    ICMP_ECHO_REPLY record;
    std::memcpy(&record, reply.data(), sizeof record);
    if (record.Status != IP_SUCCESS) return -1;
    return record.RoundTripTime;
}

}  // namespace

bool ovIsHostAlive(Call& c) {
    // A negative time-out would be a wait of some 49 days as the system reads it.
    std::optional<std::int32_t> timeout = read_int(c.arg(1));
    if (!timeout || *timeout < 0) return c.fail_invalid();
    // Every failure from here on is the action's own report, never the host's problem.
    std::int64_t result = 0;
    if (!c.guarded([&] { result = ping(c.c_str(0), static_cast<DWORD>(*timeout)); })) return false;
    c.set_int(2, result);
    return true;
}

}  // namespace ov
