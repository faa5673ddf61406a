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

#include "call.h"
#include "string_ids.h"
#include "support/owners_win.h"
#include "text.h"

namespace ov {

namespace {

constexpr char kRequest[] = "pingpongpingpongpingpongpingpong";
constexpr WORD kRequestLength = sizeof kRequest - 1;  // no NUL is sent
// The system needs room beyond the echoed bytes: one reply record, the request data, eight
// bytes for an ICMP error message, and an I/O status block (two pointer-sized words).
constexpr std::size_t kReplyLength = sizeof(ICMP_ECHO_REPLY) + kRequestLength + 8 + 2 * sizeof(void*);

// The sockets library started for the owner's lifetime, cleaned up once at its end.
class winsock_session {
public:
    winsock_session() { started_ = WSAStartup(0x0002, &data_) == 0; }
    ~winsock_session() {
        if (started_) {
            preserve_last_error keep;
            WSACleanup();
        }
    }
    winsock_session(const winsock_session&) = delete;
    winsock_session& operator=(const winsock_session&) = delete;
    explicit operator bool() const { return started_; }

private:
    WSADATA data_{};
    bool started_ = false;
};

// The ICMP handle: IcmpCreateFile answers INVALID_HANDLE_VALUE when it fails.
struct icmp_traits {
    using pointer = HANDLE;
    static pointer none() { return INVALID_HANDLE_VALUE; }
    static bool valid(pointer p) { return p != nullptr && p != INVALID_HANDLE_VALUE; }
    static void close(pointer p) { IcmpCloseHandle(p); }
};
using unique_icmp = unique_resource<icmp_traits>;

// The message of an echo that got no reply: the code and the system's text for it.
std::string no_reply_message(DWORD code) {
    if (code == 0) return message(MsgOsCallFailed);
    return format2(message(MsgSystemErrorCode), decimal(static_cast<std::int32_t>(code)), failure_reason(code));
}

// The address of a dotted IPv4 text as it stands, else of the host name's first address.
IPAddr resolve(const char* host) {
    unsigned long address = inet_addr(host);
    if (address != INADDR_NONE) return address;
    const hostent* entry = gethostbyname(host);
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
    winsock_session sockets;
    if (!sockets) throw Failure(message(MsgWinsockStartup));
    const IPAddr address = resolve(host);

    unique_icmp icmp(IcmpCreateFile());
    if (!icmp) return -1;
    std::vector<std::uint8_t> reply(kReplyLength, 0);
    IP_OPTION_INFORMATION options{};
    options.Ttl = 255;
    options.Tos = 1;
    char request[kRequestLength];
    std::memcpy(request, kRequest, kRequestLength);
    if (IcmpSendEcho(icmp.get(), address, request, kRequestLength, &options, reply.data(),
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
