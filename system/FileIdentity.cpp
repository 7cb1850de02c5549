#include "system/FileIdentity.h"

#include "system/Handles.h"
#include "system/SystemLibrary.h"

#include <vector>

namespace {

// NT SERVICE\TrustedInstaller, which owns Windows' own folders.
bool IsTrustedInstaller(PSID sid)
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID trustedInstaller = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 6, 80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464, 0, 0,
                                  &trustedInstaller))
        return false;
    const bool same = EqualSid(sid, trustedInstaller) != FALSE;
    FreeSid(trustedInstaller);
    return same;
}

} // namespace

Checked<FileIdentity> IdentityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        return {{}, GetLastError()};
    FileIdentity identity{information.dwVolumeSerialNumber,
                          (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    // Windows 8's FileIdInfo class (18) of GetFileInformationByHandleEx, named
    // here since the headers for XP do not declare it: a ReFS file's whole id.
    using GetInformation = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    constexpr int kFileIdInfo = 18;
    struct {
        unsigned long long volumeSerialNumber;
        unsigned long long id[2]; // FILE_ID_128, lower half first
    } idInformation{};
    GetInformation getInformation = nullptr;
    if (FindFunction(GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx", getInformation) &&
        getInformation(file, kFileIdInfo, &idInformation, sizeof idInformation)) {
        identity.index = idInformation.id[0];
        identity.upper = idInformation.id[1];
    }
    return {identity, ERROR_SUCCESS};
}

Checked<FileIdentity> IdentityOnItsVolume(HANDLE file)
{
    // NtQueryInformationFile and its FileInternalInformation class (6), XP to 11:
    // the file's reference number on its volume.
    struct IoStatus {
        union {
            LONG status;
            PVOID pointer;
        };
        ULONG_PTR information;
    };
    using QueryInformation = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, int);
    constexpr int kFileInternalInformation = 6;
    QueryInformation query = nullptr;
    IoStatus status{};
    LARGE_INTEGER index{};
    // 0 and all ones are no file's: a file system that has no such number of 64 bits.
    if (FindFunction(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile", query) &&
        query(file, &status, &index, sizeof index, kFileInternalInformation) == 0 && index.QuadPart != 0 &&
        index.QuadPart != -1)
        return {{0, static_cast<unsigned long long>(index.QuadPart), 0}, ERROR_SUCCESS};
    Checked<FileIdentity> whole = IdentityOf(file);
    whole.value.volume = 0;
    return whole;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.volume == b.volume && a.index == b.index && a.upper == b.upper;
}

std::wstring IdentityText(const FileIdentity& identity)
{
    wchar_t text[8 + 1 + 16 + 1]{};
    wsprintfW(text, L"%08lX-%08lX%08lX", identity.volume, static_cast<unsigned long>(identity.index >> 32),
              static_cast<unsigned long>(identity.index & 0xFFFFFFFF));
    if (identity.upper == 0)
        return text; // as it always was: journals' trust and locks keep their names
    wchar_t upper[1 + 16 + 1]{};
    wsprintfW(upper, L"-%08lX%08lX", static_cast<unsigned long>(identity.upper >> 32),
              static_cast<unsigned long>(identity.upper & 0xFFFFFFFF));
    return std::wstring(text) + upper;
}

namespace {

// Fixed-length uppercase hex, as IdentityText writes it.
std::optional<unsigned long long> HexOf(std::wstring_view digits)
{
    unsigned long long value = 0;
    for (const wchar_t c : digits) {
        const bool decimal = c >= L'0' && c <= L'9', letter = c >= L'A' && c <= L'F';
        if (!decimal && !letter)
            return std::nullopt;
        value = value << 4 | static_cast<unsigned long long>(decimal ? c - L'0' : c - L'A' + 10);
    }
    return value;
}

} // namespace

std::optional<FileIdentity> IdentityFromText(std::wstring_view text)
{
    constexpr std::size_t kVolume = 8, kHalf = 16, kShort = kVolume + 1 + kHalf, kLong = kShort + 1 + kHalf;
    if ((text.size() != kShort && text.size() != kLong) || text[kVolume] != L'-' ||
        (text.size() == kLong && text[kShort] != L'-'))
        return std::nullopt;
    const std::optional<unsigned long long> volume = HexOf(text.substr(0, kVolume));
    const std::optional<unsigned long long> index = HexOf(text.substr(kVolume + 1, kHalf));
    const std::optional<unsigned long long> upper =
        text.size() == kLong ? HexOf(text.substr(kShort + 1)) : std::optional<unsigned long long>(0);
    // An upper half of 0 is written short: a long text with one is not IdentityText's.
    if (!volume || !index || !upper || (text.size() == kLong && *upper == 0))
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long>(*volume), *index, *upper};
}

std::wstring FinalPathOf(HANDLE file)
{
    // Vista and later; XP has no links to files, and its junctions show as reparse points.
    using GetFinalPath = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    GetFinalPath getFinalPath = nullptr;
    if (!FindFunction(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW", getFinalPath))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = getFinalPath(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0)
            return {};
        // A path that fits returns its length without the terminator, one that does not the size
        // needed with it: 300 characters give 301 against 260, then 300 against 301.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

bool OwnedByAdministrators(HANDLE file)
{
    DWORD size = 0;
    GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // The owner pointer leads into the descriptor's buffer, which must outlive the checks below; a
    // failed query counts as not owned by administrators.
    if (size == 0 || !GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
        !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
        return false;
    return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid) ||
           IsTrustedInstaller(owner);
}
