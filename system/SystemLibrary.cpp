#include "system/SystemLibrary.h"

#include "system/Account.h"
#include "system/Path.h"

#include <windows.h>

#include <vector>

namespace {

// DLLs that the common controls, the theme and the system's own DLLs ask for by
// name once a window or a box is shown, some of them through a delay load (seen
// under Wine: comctl32's TransparentBlt from msimg32, found beside the program
// even with the search limited). They are loaded first from the system folder,
// so that those requests find them loaded; one that this Windows lacks is skipped.
constexpr const wchar_t* kLoadedByNameLater[] = {
    L"uxtheme.dll", L"dwmapi.dll", L"cryptbase.dll", L"version.dll", L"msimg32.dll",
};

} // namespace

void LimitDllSearchToSystemFolder()
{
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    BOOL(WINAPI * setDefaultDllDirectories)(DWORD) = nullptr;
    if (!FindFunction(kernel32, "SetDefaultDllDirectories", setDefaultDllDirectories) ||
        !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // Where the search cannot be limited, at least the current folder leaves it (XP SP1 and later).
        BOOL(WINAPI * setDllDirectory)(LPCWSTR) = nullptr;
        if (FindFunction(kernel32, "SetDllDirectoryW", setDllDirectory))
            setDllDirectory(L"");
    }
    // The program's folder is never reached for these: a DLL already loaded is
    // taken by its name. They stay loaded until the end.
    static std::vector<UniqueModule> loaded;
    // The common controls as the window will use them: the manifest's version 6.
    // A second copy from the system folder would only be loaded in vain.
    if (UniqueModule commonControls = LoadAssemblyLibrary(L"comctl32.dll"))
        loaded.push_back(std::move(commonControls));
    for (const wchar_t* name : kLoadedByNameLater)
        if (UniqueModule library = LoadSystemLibrary(name))
            loaded.push_back(std::move(library));
}

UniqueModule LoadSystemLibrary(const std::wstring& name)
{
    const std::wstring folder = KnownFolderPath(KnownFolder::System);
    if (folder.empty())
        return UniqueModule();
    return UniqueModule(LoadLibraryExW((folder + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

UniqueModule LoadAssemblyLibrary(const std::wstring& name)
{
    // Asked for by name only where the manifest maps the name to an assembly;
    // otherwise the system folder's copy, never one found by searching.
    ACTCTX_SECTION_KEYED_DATA mapped{};
    mapped.cbSize = sizeof mapped;
    if (!FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name.c_str(), &mapped))
        return LoadSystemLibrary(name);
    return UniqueModule(LoadLibraryW(name.c_str()));
}

void EnforceRedirectionTrust()
{
    if (!RunsElevated())
        return;
    // PROCESS_MITIGATION_POLICY's ProcessRedirectionTrustPolicy (16) and its
    // EnforceRedirectionTrust flag, named here since the headers for XP do not.
    using SetMitigationPolicy = BOOL(WINAPI*)(int, PVOID, SIZE_T);
    constexpr int kProcessRedirectionTrustPolicy = 16;
    DWORD flags = 1;
    SetMitigationPolicy setPolicy = nullptr;
    if (FindFunction(GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy", setPolicy))
        setPolicy(kProcessRedirectionTrustPolicy, &flags, sizeof flags);
}
