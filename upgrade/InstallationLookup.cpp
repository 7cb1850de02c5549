/*
 * Settles which folder a run works on: a given one is returned without touching the registry,
 * otherwise the recorded one is read and, for an unattended run, must not be empty.
 */
#include "upgrade/InstallationLookup.h"

#include "system/Exceptions.h"
#include "system/Text.h"

std::optional<std::wstring> LookupInstallation(TRegistry& registry)
{
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(kInstallationKey))
        return std::nullopt;
    Checked<std::wstring> folder = registry.ReadExpandedString(kAppPathValue);
    // Only a wrong type throws here; after any other read error the value is returned as it came.
    if (folder.error == ERROR_DATATYPE_MISMATCH)
        throw ERegistryException(Concat({L"Invalid data type for '", kAppPathValue, L"'"}));
    return std::move(folder.value); // a record without the value names no folder
}

std::optional<std::wstring> InstallationFolder(TRegistry& registry, const std::optional<std::wstring>& given,
                                               bool unattended)
{
    if (given)
        return given;
    std::optional<std::wstring> folder = LookupInstallation(registry);
    // No record at all passes through as nullopt, so "not installed" stays distinct from an
    // unusable record.
    if (unattended && folder && folder->empty())
        throw ERegistryException(Concat({L"安装记录 HKLM\\", kInstallationKey, L" 中的 ", kAppPathValue,
                                         L" 为空或不存在，无人确认时不能使用；可以用 /DIR= 指定安装文件夹"}));
    return folder;
}
