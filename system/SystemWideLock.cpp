#include "system/SystemWideLock.h"

#include "system/Account.h"
#include "system/SystemLibrary.h"

#include <windows.h>

#include <sddl.h>

namespace {

// Serves both as the boundary's name and as the prefix of the mutex's name, so a lock called "run"
// becomes QuendravFormUpgrade\run.
constexpr wchar_t kNamespaceName[] = L"QuendravFormUpgrade";
// SYSTEM and Administrators only, nothing inherited.
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";

// The functions of private namespaces (Vista and later), found at run time.
struct NamespaceFunctions {
    HANDLE(WINAPI* createBoundary)(LPCWSTR, ULONG) = nullptr;
    BOOL(WINAPI* addSid)(HANDLE*, PSID) = nullptr;
    VOID(WINAPI* deleteBoundary)(HANDLE) = nullptr;
    HANDLE(WINAPI* createNamespace)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR) = nullptr;
    HANDLE(WINAPI* openNamespace)(LPVOID, LPCWSTR) = nullptr;
    BOOLEAN(WINAPI* closeNamespace)(HANDLE, ULONG) = nullptr;

    // All or nothing: the chain stops at the first function missing and leaves the later pointers
    // null, so none may be called unless this returned true.
    bool Found()
    {
        const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        return FindFunction(kernel32, "CreateBoundaryDescriptorW", createBoundary) &&
               FindFunction(kernel32, "AddSIDToBoundaryDescriptor", addSid) &&
               FindFunction(kernel32, "DeleteBoundaryDescriptor", deleteBoundary) &&
               FindFunction(kernel32, "CreatePrivateNamespaceW", createNamespace) &&
               FindFunction(kernel32, "OpenPrivateNamespaceW", openNamespace) &&
               FindFunction(kernel32, "ClosePrivateNamespace", closeNamespace);
    }
};

// A security descriptor that lets only SYSTEM and Administrators in.
struct AdministratorsOnly {
    // Allocated by the conversion and freed with LocalFree; it stays null when the conversion
    // fails, which the lock's constructor checks before using a namespace.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    AdministratorsOnly()
    {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1, &descriptor,
                                                                 nullptr))
            attributes.lpSecurityDescriptor = descriptor;
    }
    ~AdministratorsOnly() { LocalFree(descriptor); }
    // A copy would free the same descriptor twice.
    AdministratorsOnly(const AdministratorsOnly&) = delete;
    AdministratorsOnly& operator=(const AdministratorsOnly&) = delete;
};

// The administrators' private namespace, made or opened; null where there is none.
HANDLE OpenAdministratorsNamespace(NamespaceFunctions& functions, const AdministratorsOnly& security)
{
    HANDLE boundary = functions.createBoundary(kNamespaceName, 0);
    if (!boundary)
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    HANDLE opened = nullptr;
    // The SID ties the boundary to the group: Windows lets only a process whose token holds it
    // create or open the namespace. The handle goes in by address because the call may change it.
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
        functions.addSid(&boundary, administrators)) {
        opened = functions.createNamespace(const_cast<LPSECURITY_ATTRIBUTES>(&security.attributes), boundary,
                                           kNamespaceName);
        // Another process made the namespace first, so this one joins it.
        if (!opened && GetLastError() == ERROR_ALREADY_EXISTS)
            opened = functions.openNamespace(boundary, kNamespaceName);
    }
    // The boundary is needed only to create or open, so it goes on success and failure alike.
    functions.deleteBoundary(boundary);
    return opened;
}

} // namespace

SystemWideLock::SystemWideLock(const std::wstring& name)
{
    NamespaceFunctions functions;
    const AdministratorsOnly security;
    if (RunsElevated() && security.descriptor && functions.Found())
        namespace_ = OpenAdministratorsNamespace(functions, security);
    // Created without initial ownership, so a new mutex and one that already existed are both
    // taken by the wait below.
    if (namespace_)
        mutex_.reset(CreateMutexW(const_cast<LPSECURITY_ATTRIBUTES>(&security.attributes), FALSE,
                                  (std::wstring(kNamespaceName) + L"\\" + name).c_str()));
    else
        mutex_.reset(CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str()));
    if (!mutex_)
        return;
    // A holder that ended without letting go leaves the lock abandoned: it is free.
    const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
    // A timeout, meaning another holder, and a failed wait both leave it false.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

// A mutex belongs to the thread that took it, so the object must be destroyed on the thread that
// constructed it.
SystemWideLock::~SystemWideLock()
{
    if (held_)
        ReleaseMutex(mutex_.get());
    mutex_.reset();
    if (namespace_) {
        NamespaceFunctions functions;
        // Flag 0 closes this process's handle without destroying the namespace for others.
        if (functions.Found())
            functions.closeNamespace(namespace_, 0);
    }
}
