#pragma once
// Which journal texts this program wrote: the SHA-256 of each, kept in the
// registry where only the account that ran the upgrade can write. Run with an
// administrator's rights, that is the host's key in HKLM, which standard users
// cannot change; so a journal they wrote or edited beside "System" is never
// acted on. A standard user's own run keeps them in HKCU, so only that user's
// own undo trusts that journal. One value per installation, named by the
// folder's identity (volume and file index), not by any spelling of its path.
//
// A change of the journal trusts the next text before it is written and forgets
// the old one after: whatever cut comes between, the journal on disk is one
// that is trusted.
#include "files/HeldFolder.h"

#include <optional>
#include <string>

// Under the root chosen as above; inside the installation key in HKLM, made
// only where that key exists.
inline constexpr wchar_t kJournalTrustKey[] = L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgradeJournals";

class JournalTrust {
public:
    // The installation's folder, held for as long as this trust is used.
    explicit JournalTrust(const HeldFolder& installation);

    bool Trusts(const std::string& digest) const;
    // Trusts the next text too (and the current one, when it is trusted), on disk
    // before it returns: ERROR_SUCCESS or the system's error, and then the
    // journal may not be written.
    unsigned long Allow(const std::string& current, const std::string& next) const;
    // Trusts only this one from now on (on disk with the registry's next flush).
    unsigned long Settle(const std::string& digest) const;
    // The journal is gone: nothing of it is trusted any more.
    void Forget() const;

private:
    enum class Durably { Now, Later };
    unsigned long Put(const std::wstring& digests, Durably durably) const;

    // The value's name, from the identity of the folder held, asked of the
    // system at the first use (a check that meets no link never needs it):
    // empty when the identity is unknown, and then nothing is trusted.
    const std::wstring& ValueName() const;

    const HeldFolder& installation_;
    mutable std::optional<std::wstring> valueName_;
};
