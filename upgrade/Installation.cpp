#include "upgrade/Installation.h"

#include "files/PlainFile.h"
#include "system/Account.h"
#include "system/Path.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeMessages.h"

#include <windows.h>

// journal rules J4, J10
Installation::Installation(const FormList& forms, const UpgradeRequest& request, UpgradeReport& report,
                           const ProgramMessageBox& confirm)
{
    if (!Find(request, report))
        return;
    const std::wstring& folder = *report.installationFolder;
    report.targetFolder = TargetFolderOf(folder);
    if (confirm && confirm(ConfirmationText(report.targetFolder), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        report.outcome = UpgradeOutcome::Declined;
        return;
    }
    if (report.kind != RunKind::Check) {
        sha256_.emplace();
        lock_.emplace(folder, folder_, *sha256_); // journal rule J4: to the record's end
        if (!lock_->Held()) {
            report.outcome = UpgradeOutcome::AnotherRunAtWork;
            return;
        }
        report.keepsRecord = !request.installationFolder || IsRegisteredInstallation(*request.installationFolder);
    }
    if (report.kind != RunKind::Undo) {
        // What every run refuses, a check says it would.
        if (const auto twins = CaseTwinsOf(forms.names)) {
            report.caseTwins = {twins->first, twins->second};
            report.outcome = UpgradeOutcome::CaseTwins;
            return;
        }
        NoteVirtualStoreCopies(forms, report);
    }
    journal_.emplace(folder, folder_, system_);
    open_ = true;
}

// Finds the installation and holds its folders. Run with an administrator's
// rights, a folder that is a link a standard user could have made is a
// failure. An installation whose "System" folder is gone (not found) counts as
// not installed, and so, but in the window, does one whose folder is gone: its
// record outlived the host, and nothing is created; one that cannot be held
// for another reason is a failure.
bool Installation::Find(const UpgradeRequest& request, UpgradeReport& report)
{
    // A check writes nothing, and asks nothing: it needs the folder as an
    // unattended run does.
    const bool unattended = request.unattended || report.kind == RunKind::Check;
    TRegistry registry(kInstallationView);
    report.installationFolder = InstallationFolder(registry, request.installationFolder, unattended);
    if (!report.installationFolder)
        return false;
    // With an administrator's rights, never into a folder a standard user has
    // redirected with a link (one that is missing has nothing to redirect);
    // held from here on (journal rule J10).
    const bool elevated = RunsElevated();
    const auto refuse = [&](const std::wstring& folder, unsigned long error) {
        report.missingFolder = folder;
        report.folderError = error;
        if (error != ERROR_PATH_NOT_FOUND)
            report.outcome = UpgradeOutcome::FolderUnreadable;
        return false;
    };
    // A run or an undo holds every folder above the installation's too, from the
    // top down, so that none can be renamed and replaced by a link while it
    // works; one this account may not list is only passed through. A check
    // writes nothing, and holds none of them.
    std::vector<std::wstring> above =
        report.kind == RunKind::Check ? std::vector<std::wstring>{} : FoldersOnTheWay(*report.installationFolder);
    if (!above.empty())
        above.pop_back(); // the installation's own, held below
    for (const std::wstring& folder : above) {
        Checked<HeldFolder> holding = HeldFolder::Hold(folder, elevated);
        if (holding.Found())
            above_.push_back(std::move(holding.value));
        else if (holding.error == kNotAPlainFile)
            return refuse(folder, holding.error);
    }
    for (auto [folder, hold] : {std::pair{*report.installationFolder, &folder_},
                                std::pair{TargetFolderOf(*report.installationFolder), &system_}}) {
        Checked<HeldFolder> holding = HeldFolder::Hold(folder, elevated);
        if (holding.Found()) {
            *hold = std::move(holding.value);
            continue;
        }
        const unsigned long error = holding.error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : holding.error;
        // Every kind of run changes System only through its held handle: one
        // that cannot hold it changes nothing and writes no journal. A window
        // run goes on without the installation's folder (an empty record's
        // "\System" is the current drive's), keeping no journal.
        if (hold == &system_ || error == kNotAPlainFile || unattended || report.kind == RunKind::Undo)
            return refuse(folder, error);
    }
    return true;
}
