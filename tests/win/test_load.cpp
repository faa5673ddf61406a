// Loading and freeing the module thousands of times in one process, as a plug-in manager does
// or a publication that inspects plug-ins built like this one: every load and free gives back
// the handles, thread-local slots and memory it took, so the host lives on however often.
#include <windows.h>

#include <string>
#include <vector>

#include "ovtest.h"

namespace {

// Handles open in this process: every value below 64K that the system answers for (handle
// values are given out lowest first, and a leak of one per load goes past any margin).
int open_handles() {
    int count = 0;
    for (ULONG_PTR value = 4; value < (1u << 16); value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// Thread-local slots the system can still give: taken one by one until it refuses, then all
// given back. A slot kept by an unloaded module lowers the count for good.
int free_tls_slots() {
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(slot);
    for (DWORD slot : taken) TlsFree(slot);
    return static_cast<int>(taken.size());
}

// Private memory committed in this process (Wine reports no private-bytes counter of its own).
SIZE_T private_bytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (const BYTE* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        const BYTE* next = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

struct Snapshot {
    int handles, tls_slots;
    SIZE_T bytes;
};

Snapshot snapshot() { return {open_handles(), free_tls_slots(), private_bytes()}; }

struct Row {
    const char* name;
    // What the host does between the load and the free, with the module's result variable R.
    void (*use)(nbhost::Host&);
};

const Row kRows[] = {
    {"load and free only", [](nbhost::Host&) {}},
    {"identity, registration and one call",
     [](nbhost::Host& host) {
         host.start();
         host.exec(host.find_action("ovStartsStr")->number, {"Hello", "He", "R"});
     }},
    // An unhandled failure: an exception thrown and caught inside the module.
    {"a call that ends in an unhandled failure",
     [](nbhost::Host& host) {
         host.start();
         host.exec(host.find_action("ovHexToDecimal")->number, {"not hex", "R"});
     }},
};

// The libraries an authoring host has loaded already, for its whole life. Without them the
// module's load would load and free them every time, and their own leaks would be counted
// (Wine's print spooler, behind the common dialogs, keeps a mutex per load).
void load_the_hosts_libraries() {
    for (const char* library : {"user32", "gdi32", "advapi32", "ole32", "oleaut32", "comctl32", "comdlg32", "shell32"})
        ASSERT_NE(LoadLibraryA(library), nullptr) << library;
}

std::string module_copy() {
    // A copy of its own, so that no other load of the module in this process shares it.
    const std::string copy = ovtest::scratch_dir() + "\\copy of ovKitR.nbr";
    EXPECT_TRUE(CopyFileA(ovtest::module_path().c_str(), copy.c_str(), FALSE));
    return copy;
}

constexpr int kRounds = 10000;
constexpr int kWarmUp = 50;

TEST(LoadAndFree, TenThousandTimesLeaveNothingBehind) {
    load_the_hosts_libraries();
    const std::string copy = module_copy();
    nbhost::Host host;
    // The row's use works as the host expects before it is repeated.
    {
        std::string error;
        ASSERT_TRUE(host.load(copy, &error)) << error;
        kRows[2].use(host);
        EXPECT_EQ(host.get("R"), "");
        EXPECT_NE(host.get("LastError"), "");
        kRows[1].use(host);
        EXPECT_EQ(host.get("R"), "True");
        host.unload();
    }
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        auto round = [&] {
            std::string error;
            if (!host.load(copy, &error)) return false;
            row.use(host);
            host.unload();
            host.clear_events();  // the stand-in host records every callback; a host keeps none
            return true;
        };
        for (int i = 0; i < kWarmUp; ++i) ASSERT_TRUE(round());
        const Snapshot before = snapshot();
        for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(round()) << "load " << i << " failed: " << GetLastError();
        const Snapshot after = snapshot();
        EXPECT_LE(after.handles, before.handles + 2) << "handles before " << before.handles;
        EXPECT_EQ(after.tls_slots, before.tls_slots) << "thread-local slots TlsAlloc can still give";
        EXPECT_LE(after.bytes, before.bytes + 64 * 1024) << "private bytes before " << before.bytes;
    }
}

// The libraries only some actions need are loaded by the first of them, not with the module,
// and go with the module when it is freed; loading and freeing it with such calls, again and
// again, leaves nothing behind either.
TEST(LoadAndFree, LibrariesOfSomeActionsComeAtTheirFirstUseAndGoWithTheModule) {
    load_the_hosts_libraries();
    const std::string copy = module_copy();
    const char* const later[] = {"powrprof.dll", "iphlpapi.dll", "ws2_32.dll", "psapi.dll", "hhctrl.ocx"};
    for (const char* library : later) ASSERT_EQ(GetModuleHandleA(library), nullptr) << library << " in the test already";
    nbhost::Host host;
    auto round = [&](bool check) {
        std::string error;
        if (!host.load(copy, &error)) return false;
        host.start();
        if (check) {
            for (const char* library : later) EXPECT_EQ(GetModuleHandleA(library), nullptr) << library << " with the module";
        }
        host.exec(host.find_action("ovCanSuspend")->number, {"R"});
        if (check) {
            EXPECT_NE(GetModuleHandleA("powrprof.dll"), nullptr);
        }
        // Loopback only, answered at once or not: the libraries are what counts here.
        host.exec(host.find_action("ovIsHostAlive")->number, {"127.0.0.1", "200", "R"});
        if (check) {
            EXPECT_NE(GetModuleHandleA("iphlpapi.dll"), nullptr);
            EXPECT_NE(GetModuleHandleA("ws2_32.dll"), nullptr);
        }
        host.unload();
        host.clear_events();
        if (check) {
            for (const char* library : later) EXPECT_EQ(GetModuleHandleA(library), nullptr) << library << " after the free";
        }
        return true;
    };
    ASSERT_TRUE(round(true));
    for (int i = 0; i < kWarmUp; ++i) ASSERT_TRUE(round(false));
    const Snapshot before = snapshot();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(round(false)) << "load " << i << " failed: " << GetLastError();
    const Snapshot after = snapshot();
    EXPECT_LE(after.handles, before.handles + 2) << "handles before " << before.handles;
    EXPECT_EQ(after.tls_slots, before.tls_slots) << "thread-local slots TlsAlloc can still give";
    EXPECT_LE(after.bytes, before.bytes + 64 * 1024) << "private bytes before " << before.bytes;
}

}  // namespace
