#include "system/FileHolders.h"

#include "system/Handles.h"
#include "system/Path.h"
#include "system/SystemLibrary.h"

#include <windows.h>

#include <restartmanager.h>
#include <tlhelp32.h>

namespace {

// Each running process's id and file name, as the system lists them.
std::vector<ProgramInProcess> RunningProcesses()
{
    std::vector<ProgramInProcess> processes;
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        processes.push_back({entry.szExeFile, entry.th32ProcessID});
    return processes;
}

// The full path of a process's program: QueryFullProcessImageNameW from Vista
// on, the first module of the process on XP. Empty when it cannot be read.
std::wstring ProgramPathOf(unsigned long processId)
{
    using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
    QueryImageName queryImageName = nullptr;
    if (FindFunction(GetModuleHandleW(L"kernel32.dll"), "QueryFullProcessImageNameW", queryImageName)) {
        const UniqueKernelObject process(OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, processId));
        std::wstring path(32768, L'\0');
        DWORD size = static_cast<DWORD>(path.size());
        if (!process || !queryImageName(process.get(), 0, path.data(), &size))
            return {};
        path.resize(size);
        return path;
    }
    const UniqueFile modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    return modules && Module32FirstW(modules.get(), &module) ? module.szExePath : L"";
}

} // namespace

std::vector<ProgramInProcess> ProgramsHolding(const std::vector<std::wstring>& files)
{
    std::vector<ProgramInProcess> holders;
    if (files.empty())
        return holders;
    // Windows XP has no Restart Manager.
    const UniqueModule library = LoadSystemLibrary(L"rstrtmgr.dll");
    decltype(&RmStartSession) startSession = nullptr;
    decltype(&RmRegisterResources) registerResources = nullptr;
    decltype(&RmGetList) getList = nullptr;
    decltype(&RmEndSession) endSession = nullptr;
    if (!FindFunction(library.get(), "RmStartSession", startSession) ||
        !FindFunction(library.get(), "RmRegisterResources", registerResources) ||
        !FindFunction(library.get(), "RmGetList", getList) || !FindFunction(library.get(), "RmEndSession", endSession))
        return holders;

    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1]{};
    if (startSession(&session, 0, key) != ERROR_SUCCESS)
        return holders;
    std::vector<LPCWSTR> names;
    for (const std::wstring& file : files)
        names.push_back(file.c_str());
    std::vector<RM_PROCESS_INFO> found;
    if (registerResources(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) ==
        ERROR_SUCCESS) {
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        DWORD status = ERROR_MORE_DATA;
        // The list may grow between the two calls: ask again while it does.
        for (int attempt = 0; attempt < 3 && status == ERROR_MORE_DATA; ++attempt) {
            found.resize(needed);
            count = static_cast<UINT>(found.size());
            status = getList(session, &needed, &count, found.data(), &reasons);
        }
        found.resize(status == ERROR_SUCCESS ? count : 0);
    }
    endSession(session);

    const std::vector<ProgramInProcess> processes = RunningProcesses();
    for (const RM_PROCESS_INFO& info : found) {
        if (info.Process.dwProcessId == GetCurrentProcessId())
            continue; // this program, reading its own package, holds nothing in anyone's way
        // A service by its display name (its host, svchost.exe, says nothing); a
        // program by its file name.
        std::wstring name = info.ApplicationType == RmService && info.strAppName[0] == L'\0'
                                ? info.strServiceShortName
                                : info.strAppName;
        if (info.ApplicationType != RmService)
            for (const ProgramInProcess& process : processes)
                if (process.processId == info.Process.dwProcessId)
                    name = process.name;
        holders.push_back({name, info.Process.dwProcessId});
    }
    return holders;
}

std::vector<ProgramInProcess> ProgramsRunningFrom(const std::wstring& folder)
{
    std::vector<ProgramInProcess> programs;
    const std::wstring prefix = IncludeTrailingSeparator(FullPathName(folder));
    for (const ProgramInProcess& process : RunningProcesses()) {
        if (process.processId == GetCurrentProcessId())
            continue; // the package may lie inside the installation folder: never its own holder
        const std::wstring path = ProgramPathOf(process.processId);
        if (path.size() > prefix.size() && SameFolder(path.substr(0, prefix.size()), prefix))
            programs.push_back(process);
    }
    return programs;
}
