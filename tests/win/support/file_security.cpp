#include "file_security.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <vector>

namespace ovtest {

std::string user_sid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    alignas(TOKEN_USER) char buffer[256] = {};
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    char* text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    std::string sid = text ? text : "";
    LocalFree(text);
    return sid;
}

std::string security_text(const std::string& path) {
    std::vector<char> sd(4096);
    DWORD needed = 0;
    if (!GetFileSecurityA(path.c_str(), kOwnerAndAccess, sd.data(), static_cast<DWORD>(sd.size()), &needed)) {
        ADD_FAILURE() << "GetFileSecurityA " << GetLastError();
        return {};
    }
    char* text = nullptr;
    EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(sd.data(), SDDL_REVISION_1, kOwnerAndAccess, &text,
                                                                     nullptr));
    std::string out = text ? text : "";
    LocalFree(text);
    return out;
}

void make_private(const std::string& path) {
    const std::string sid = user_sid();
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(("O:" + sid + "D:P(A;;FA;;;" + sid + ")").c_str(),
                                                                     SDDL_REVISION_1, &sd, nullptr));
    EXPECT_TRUE(SetFileSecurityA(path.c_str(), kOwnerAndAccess, sd)) << GetLastError();
    LocalFree(sd);
}

}  // namespace ovtest
