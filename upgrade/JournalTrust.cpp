#include "upgrade/JournalTrust.h"

#include "system/Account.h"
#include "system/FileIdentity.h"
#include "system/Registry.h"
#include "system/Utf8.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <string_view>

static_assert(std::wstring_view(kJournalTrustKey).starts_with(std::wstring_view(kInstallationKey)));

namespace {

// The registry as this account's trust is written in it.
HKEY TrustRoot()
{
    return RunsElevated() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool ListsDigest(HKEY root, const std::wstring& valueName, const std::wstring& digest)
{
    TRegistry registry(kInstallationView);
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(kJournalTrustKey))
        return false;
    const Checked<std::wstring> listed = registry.ReadString(valueName);
    return listed.Found() && (L" " + listed.value + L" ").find(L" " + digest + L" ") != std::wstring::npos;
}

// Opens the key for writing: in HKLM made only inside the host's installation
// key; in the account's own HKCU made whole, one part at a time.
unsigned long OpenTrustKey(TRegistry& registry)
{
    if (registry.RootKey() == HKEY_LOCAL_MACHINE)
        return registry.OpenKeyForWriting(kJournalTrustKey, true);
    const std::wstring key = kJournalTrustKey;
    unsigned long error = ERROR_SUCCESS;
    for (std::size_t end = key.find(L'\\'); error == ERROR_SUCCESS; end = key.find(L'\\', end + 1)) {
        error = registry.OpenKeyForWriting(key.substr(0, end), true);
        if (end == std::wstring::npos)
            break;
    }
    return error;
}

} // namespace

JournalTrust::JournalTrust(const HeldFolder& installation) : installation_(installation) {}

const std::wstring& JournalTrust::ValueName() const
{
    if (!valueName_) {
        const Checked<FileIdentity> identity = installation_.Identity();
        valueName_ = identity.Found() ? IdentityText(identity.value) : std::wstring();
    }
    return *valueName_;
}

bool JournalTrust::Trusts(const std::string& digest) const
{
    // What administrators wrote is trusted by everyone; what a standard user's
    // run wrote only by that user.
    if (ValueName().empty() || digest.empty())
        return false;
    const std::wstring text = FromUtf8(digest);
    return ListsDigest(HKEY_LOCAL_MACHINE, ValueName(), text) ||
           (TrustRoot() == HKEY_CURRENT_USER && ListsDigest(HKEY_CURRENT_USER, ValueName(), text));
}

// journal rule J5
unsigned long JournalTrust::Allow(const std::string& current, const std::string& next) const
{
    const std::wstring nextText = FromUtf8(next);
    return Put(Trusts(current) ? FromUtf8(current) + L" " + nextText : nextText, Durably::Now);
}

unsigned long JournalTrust::Settle(const std::string& digest) const
{
    // Lost in a power cut, it leaves both texts trusted, each one this program
    // wrote: the next flush of the registry, or the system's own, makes it last.
    return Put(FromUtf8(digest), Durably::Later);
}

void JournalTrust::Forget() const
{
    TRegistry registry(kInstallationView);
    registry.SetRootKey(TrustRoot());
    // Not flushed, as Settle: until the system writes it, a journal gone is trusted.
    if (!ValueName().empty() && OpenTrustKey(registry) == ERROR_SUCCESS)
        registry.DeleteValue(ValueName());
}

unsigned long JournalTrust::Put(const std::wstring& digests, Durably durably) const
{
    if (ValueName().empty())
        return ERROR_FILE_NOT_FOUND;
    TRegistry registry(kInstallationView);
    registry.SetRootKey(TrustRoot());
    unsigned long error = OpenTrustKey(registry);
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(ValueName(), digests);
    // On disk before the journal changes: a power cut must not leave a journal nothing trusts.
    if (error == ERROR_SUCCESS && durably == Durably::Now)
        error = registry.Flush();
    return error;
}
