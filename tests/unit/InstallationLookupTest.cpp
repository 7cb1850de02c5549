// The installation lookup against the real registry.
#include "system/Exceptions.h"
#include "tests/support/TestRegistry.h"
#include "upgrade/InstallationLookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Tells two cases apart: nullopt when there is no key, an empty string when the key is there but
// names no folder. Each call uses a new TRegistry, so no key stays open from an earlier lookup.
std::optional<std::wstring> Lookup()
{
    TRegistry registry(kInstallationView);
    return LookupInstallation(registry);
}

} // namespace

TEST(InstallationLookup, NoKeyMeansNotInstalled)
{
    RemoveInstallationRecord();
    EXPECT_EQ(Lookup(), std::nullopt);
}

TEST(InstallationLookup, KeyOnlyUnderTheCurrentUserMeansNotInstalled)
{
    RemoveInstallationRecord();
    // The machine's record is cleared first, and this one gets a real folder, so a lookup that
    // fell back to the current user would return C:\Tarvenzo.
    InstallationRecord userRecord(HKEY_CURRENT_USER);
    userRecord.SetAppPath(L"C:\\Tarvenzo");
    EXPECT_EQ(Lookup(), std::nullopt);
}

TEST(InstallationLookup, KeyOnlyInThe64BitViewMeansNotInstalled)
{
    RemoveInstallationRecord();
    HKEY key = nullptr;
    // On 64-bit Windows the two views of HKLM\SOFTWARE are separate, so the removal above, which
    // works in the 32-bit view, does not touch this key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallationKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Lookup(), std::nullopt);
    // Cleaned up by hand because InstallationRecord deals with the 32-bit view only. The test puts
    // nothing below 3.0, which matters as RegDeleteKeyW refuses a key that has subkeys.
    HKEY product = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QuendravTech\\Tarvenzo", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &product);
    RegDeleteKeyW(product, L"3.0");
    RegCloseKey(product);
}

TEST(InstallationLookup, StringValuesAreTakenAsStoredAndExpandableOnesExpanded)
{
    // Both changes affect only this process. The second variable is deleted explicitly in case it
    // was inherited; Windows leaves the name of an unknown variable in the text as it stands.
    SetEnvironmentVariableW(L"FORMTEST_HOSTS", L"D:\\主机");
    SetEnvironmentVariableW(L"FORMTEST_UNSET", nullptr);
    struct Case {
        const char* what;
        std::wstring stored;
        DWORD type;
        std::wstring expected;
    };
    // The long values go far beyond the 260 characters of MAX_PATH, so a buffer of that size would
    // not do. In the NUL case 9 characters and a terminator are stored, and only the 4 before the
    // first NUL come back.
    const Case cases[] = {
        {"plain folder", L"C:\\Program Files\\Tarvenzo", REG_SZ, L"C:\\Program Files\\Tarvenzo"},
        {"expandable", L"%FORMTEST_HOSTS%\\Tarvenzo", REG_EXPAND_SZ, L"D:\\主机\\Tarvenzo"},
        {"expandable, naming no variable", L"%FORMTEST_UNSET%\\Tarvenzo", REG_EXPAND_SZ, L"%FORMTEST_UNSET%\\Tarvenzo"},
        {"a plain string is never expanded", L"%FORMTEST_HOSTS%\\Tarvenzo", REG_SZ, L"%FORMTEST_HOSTS%\\Tarvenzo"},
        {"expandable and long", L"%FORMTEST_HOSTS%\\" + std::wstring(3000, L'y'), REG_EXPAND_SZ,
         L"D:\\主机\\" + std::wstring(3000, L'y')},
        {"trailing backslash kept", L"D:\\Tarvenzo\\", REG_SZ, L"D:\\Tarvenzo\\"},
        {"empty", L"", REG_SZ, L""},
        {"Chinese folder", L"D:\\软件\\建安资料", REG_SZ, L"D:\\软件\\建安资料"},
        {"ends at the first NUL", std::wstring(L"D:\\A\0D:\\B", 9), REG_SZ, L"D:\\A"},
        {"very long", std::wstring(5000, L'x'), REG_SZ, std::wstring(5000, L'x')},
    };
    for (const Case& c : cases) {
        // Made anew for each case and deleted at the end of the pass, so no value carries over to
        // the next.
        InstallationRecord record;
        record.SetAppPath(c.stored, c.type);
        EXPECT_EQ(Lookup(), std::optional<std::wstring>(c.expected)) << c.what;
    }
}

TEST(InstallationLookup, DataIsNeverReadPastItsEnd)
{
    InstallationRecord record;
    // No terminating NUL.
    const std::wstring unterminated = L"C:\\Host";
    // Stores 7 characters as 14 bytes. The raw overload is needed because the text overload adds
    // the NUL.
    record.SetAppPath(REG_SZ, unterminated.data(), static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)));
    EXPECT_EQ(Lookup(), std::optional<std::wstring>(L"C:\\Host"));
    // An odd byte count: the half character is not text.
    record.SetAppPath(REG_SZ, unterminated.data(), static_cast<DWORD>(unterminated.size() * sizeof(wchar_t) - 1));
    // 13 bytes hold six whole characters and one spare byte, so the final t is lost.
    EXPECT_EQ(Lookup(), std::optional<std::wstring>(L"C:\\Hos"));
    // No data at all.
    record.SetAppPath(REG_SZ, nullptr, 0);
    EXPECT_EQ(Lookup(), std::optional<std::wstring>(L""));
}

TEST(InstallationLookup, MissingAppPathIsAnEmptyFolder)
{
    InstallationRecord record;
    // The key exists, so the result holds a value, though an empty one; without the key it would
    // be nullopt.
    EXPECT_EQ(Lookup(), std::optional<std::wstring>(L""));
}

TEST(InstallationLookup, OtherTypesFailWithTheRegistryMessage)
{
    const DWORD number = 42;
    const BYTE bytes[] = {0x43, 0x00, 0x3A, 0x00};
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
    };
    // The multi-string is 4 characters and 2 NULs, 12 bytes in all.
    const Case cases[] = {
        {"REG_DWORD", REG_DWORD, &number, sizeof number},
        {"REG_BINARY", REG_BINARY, bytes, sizeof bytes},
        {"REG_MULTI_SZ", REG_MULTI_SZ, L"C:\\A\0\0", 12},
    };
    for (const Case& c : cases) {
        InstallationRecord record;
        record.SetAppPath(c.type, c.data, c.size);
        try {
            // Reaching the next line means nothing was thrown. ADD_FAILURE, unlike FAIL, lets the
            // remaining cases run.
            Lookup();
            ADD_FAILURE() << c.what << ": no failure raised";
        } catch (const ERegistryException& failure) {
            EXPECT_EQ(failure.Message(), L"Invalid data type for 'AppPath'") << c.what;
        }
    }
}
