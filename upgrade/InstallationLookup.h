#pragma once
// Where the host application is installed, as its installer recorded it.
#include "system/Registry.h"

#include <optional>
#include <string>

// The host application as the program's texts name it.
inline constexpr wchar_t kProductName[] = L"Tarvenzo3.0";

inline constexpr wchar_t kInstallationKey[] = L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0";
inline constexpr wchar_t kAppPathValue[] = L"AppPath";

// The registry view the host's 32-bit installer writes to, on every Windows.
inline constexpr REGSAM kInstallationView = KEY_WOW64_32KEY;

// The installation folder as recorded, possibly empty, or nullopt when the host
// application is not installed; a folder recorded as an expandable string
// (%ProgramFiles%\...) is expanded. A record of the wrong type raises ERegistryException.
std::optional<std::wstring> LookupInstallation(TRegistry& registry);

// The folder a run works on: the one given on the command line, or else the
// recorded one. When nobody confirms it (unattended), a record without a folder
// would mean "\System" of whatever drive is current: that raises
// ERegistryException, as an unusable record.
std::optional<std::wstring> InstallationFolder(TRegistry& registry, const std::optional<std::wstring>& given,
                                               bool unattended);
