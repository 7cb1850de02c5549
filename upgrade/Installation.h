#pragma once
// The installation a run works on, opened once by every kind of run (the
// upgrade, the check, the undo) and held to its end: found, its folders held,
// the confirmation asked, its lock taken; whatever refuses it is said before
// anything is written.
#include "files/HeldFolder.h"
#include "system/Sha256.h"
#include "upgrade/InstallationLock.h"
#include "upgrade/Journal.h"
#include "upgrade/RunKit.h"

#include <optional>
#include <vector>

class Installation {
public:
    // Opens the installation for a run of report.kind, in this order: found
    // (the request's folder, or the record's); its folder and "System" held,
    // and for a run or an undo every folder above them that this account may
    // list (journal rule J10); the confirmation asked when `confirm` is given;
    // the lock taken by a run or an undo (J4); forms that are case twins refused
    // by a run or a check. A refusal (not installed, a folder that cannot be
    // held, declined, another run at work, case twins) is the report's outcome,
    // and Open() is false.
    Installation(const FormList& forms, const UpgradeRequest& request, UpgradeReport& report,
                 const ProgramMessageBox& confirm = {});
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool Open() const { return open_; }
    const HeldFolder& System() const { return system_; }
    // The journal of the last upgrade, in the installation's folder.
    Journal& TheJournal() { return *journal_; }
    // A run's or an undo's hasher; a check makes no digest.
    const Sha256& Hasher() const { return *sha256_; }

private:
    bool Find(const UpgradeRequest& request, UpgradeReport& report);

    std::vector<HeldFolder> above_; // from the top down
    HeldFolder folder_, system_;
    std::optional<Sha256> sha256_;
    std::optional<InstallationLock> lock_;
    std::optional<Journal> journal_;
    bool open_ = false;
};
