#include "system/Account.h"

#include "system/Handles.h"

#include <windows.h>

#include <vector>

std::wstring ComputerName()
{
    std::wstring name(MAX_COMPUTERNAME_LENGTH + 1, L'\0');
    DWORD size = static_cast<DWORD>(name.size());
    if (!GetComputerNameW(name.data(), &size))
        return {};
    name.resize(size);
    return name;
}

namespace {

// The process's TOKEN_USER, or nothing when the system does not say.
std::vector<BYTE> ProcessUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const UniqueKernelObject ownedToken(token);
    DWORD size = 0;
    // This call is meant to fail: it only reports how many bytes the record needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // The SID lies in the same buffer as the TOKEN_USER that points to it, so callers must keep
    // the vector while they use the SID.
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return {};
    return user;
}

} // namespace

bool RunsAsLocalSystem()
{
    const std::vector<BYTE> user = ProcessUser();
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    if (user.empty() || !AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system))
        return false;
    const bool same = EqualSid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, system) != FALSE;
    FreeSid(system);
    return same;
}

std::wstring AccountName()
{
    const std::vector<BYTE> user = ProcessUser();
    if (user.empty())
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    DWORD nameSize = 0, domainSize = 0;
    SID_NAME_USE use{};
    // The first lookup yields both sizes with their terminators, the second the lengths without:
    // for an account named SYSTEM, 7 and then 6.
    LookupAccountSidW(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &use);
    if (nameSize == 0)
        return {};
    std::wstring name(nameSize, L'\0'), domain(domainSize, L'\0');
    if (!LookupAccountSidW(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &use))
        return {};
    name.resize(nameSize);
    domain.resize(domainSize);
    return domain.empty() ? name : domain + L"\\" + name;
}

bool CanAskForElevation()
{
    HANDLE token = nullptr;
    if (RunsElevated() || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const UniqueKernelObject ownedToken(token);
    // XP knows no such class of token information.
    DWORD type = 0, size = 0;
    return GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size) != FALSE;
}

bool RunsElevated()
{
    // A filtered administrator's token holds the group for denying only: not a member.
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    // A null token means the calling thread's own; a failure of either call reads as not elevated.
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
           CheckTokenMembership(nullptr, administrators, &member) && member;
}
