#include "upgrade/InstallationLookup.h"

std::optional<std::wstring> LookupInstallation(TRegistry& registry)
{
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(kInstallationKey))
        return std::nullopt;
    return registry.ReadString(kAppPathValue);
}
