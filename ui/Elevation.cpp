/*
 * Decides whether a run from the window needs an administrator's rights, and starts the program a
 * second time with them. ElevationFor gathers the facts about the folder and the account and
 * leaves the choice to ElevationNeedOf, which works from its arguments alone. ElevatedRunArguments
 * carries this run's switches over, and RunElevated starts the new process and hands back its exit
 * code.
 */
#include "ui/Elevation.h"

#include "system/Account.h"
#include "system/Exceptions.h"
#include "system/Handles.h"
#include "system/Path.h"
#include "system/Text.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeRun.h"

#include <shellapi.h>

ElevationNeed ElevationNeedOf(bool canWrite, bool elevated, bool canAsk, bool askedAlready)
{
    if (canWrite || elevated)
        return ElevationNeed::None;
    // The asked-already case stops a loop: with canWrite and elevated false, canAsk true and
    // askedAlready true, the answer is Refused, not another prompt.
    return canAsk && !askedAlready ? ElevationNeed::Ask : ElevationNeed::Refused;
}

Elevation ElevationFor(const Switches& switches)
{
    std::optional<std::wstring> folder;
    try {
        TRegistry registry(kInstallationView);
        folder = InstallationFolder(registry, switches.installationFolder, false);
    } catch (const ERegistryException&) {
        return {}; // the run reports the record
    }
    if (!folder)
        return {};
    Elevation elevation{ElevationNeed::None, TargetFolderOf(*folder)};
    // Without that folder the need stays None, though targetFolder is already filled. The
    // upgradeNow switch serves as "asked already", since ElevatedRunArguments puts /UPGRADE on
    // every elevated start.
    if (IsFolder(elevation.targetFolder))
        elevation.need = ElevationNeedOf(CanAddFilesTo(elevation.targetFolder), RunsElevated(), CanAskForElevation(),
                                         switches.upgradeNow);
    return elevation;
}

std::wstring ElevatedRunArguments(const Switches& switches)
{
    // Quoted whole, as the program reads its own command line back.
    std::wstring arguments = L"/UPGRADE";
    // ReadCommandLine has made both paths full, so they mean the same whatever folder the new
    // process starts in.
    if (switches.installationFolder)
        arguments += Concat({L" \"/DIR=", *switches.installationFolder, L"\""});
    if (switches.logFile)
        arguments += Concat({L" \"/LOG=", *switches.logFile, L"\""});
    return arguments;
}

std::optional<unsigned long> RunElevated(HWND owner, const std::wstring& program, const std::wstring& arguments,
                                         const std::function<void(HANDLE process)>& waitFor)
{
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // The first flag makes Windows return the process handle, without which there is nothing to
    // wait for.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = owner;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = arguments.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute) || !execute.hProcess)
        return std::nullopt;
    const UniqueKernelObject process(execute.hProcess);
    // The wait must last until the process ends: before that, GetExitCodeProcess gives
    // STILL_ACTIVE (259), which would pass for an exit code.
    waitFor(process.get());
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode))
        return std::nullopt;
    return exitCode;
}

std::wstring AdministratorRightsNeededText(const std::wstring& targetFolder)
{
    return Concat({L"升级表格需要管理员权限：本账户不能写入\"", targetFolder,
                   L"\"。没有安装任何表格。\n\n请用管理员账户登录后再升级，或右键单击 Project1.exe，"
                   L"选择\"以管理员身份运行\"。"});
}
