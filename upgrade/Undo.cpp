#include "upgrade/Undo.h"

#include "files/PlainFile.h"
#include "files/SafeCopy.h"
#include "system/SystemWideLock.h"
#include "system/Path.h"
#include "system/Sha256.h"
#include "upgrade/FormSet.h"
#include "upgrade/Journal.h"

#include <windows.h>

#include <algorithm>

namespace {

// The hex SHA-256 of a file; empty when there is no file, and the error when
// it cannot be read. A form another program holds for a moment is waited for,
// as a run does.
std::string DigestOf(const Sha256& sha256, const std::wstring& path, UpgradeProgress& progress, RetryBudget& budget,
                     unsigned long& error)
{
    std::string digest;
    error = WithRetries(
        [&] {
            unsigned long readError = ERROR_SUCCESS;
            digest = sha256.HexOfFile(path, readError);
            return readError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : readError;
        },
        progress.Pauser(), budget);
    return digest;
}

// What a form of the journal holds now, against its bytes before and after the upgrade.
enum class Now { Before, After, Other };

struct FormNow {
    Now now = Now::Other;
    unsigned long error = 0; // it could not be read
};

FormNow LookAt(const JournalForm& form, const std::wstring& target, const Sha256& sha256, UpgradeProgress& progress,
               RetryBudget& budget)
{
    budget.StartFile();
    FormNow look;
    const std::string current = DigestOf(sha256, target, progress, budget, look.error);
    if (look.error == ERROR_SUCCESS)
        look.now = current == form.before ? Now::Before : current == form.after ? Now::After : Now::Other;
    return look;
}

// Puts one form back as it was before the upgrade: an added form removed, a
// replaced one restored from its kept copy, linked back into its place (the
// same file, never a new copy of its bytes), but only from a kept copy that is
// a plain file, no link, and still holds exactly the bytes of before.
FormResult PutBack(const JournalForm& form, const std::wstring& target, const Journal& journal, const Sha256& sha256,
                   UpgradeProgress& progress, RetryBudget& budget)
{
    if (form.before.empty()) {
        const unsigned long error = WithRetries(
            // Never through a link at its name: a user may have put one there.
            [&] { return DeletePlainFile(target, OtherNames::Allowed); },
            progress.Pauser(), budget);
        return error == ERROR_SUCCESS ? FormResult{form.name, FormStatus::Removed} : FailedOn(form.name, error, target);
    }
    const std::wstring kept = journal.KeptCopy(form.before);
    unsigned long error = ERROR_SUCCESS;
    if (!OpenPlainFile(kept, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                       0, error, OtherNames::Allowed))
        return FailedOn(form.name, error, kept);
    if (DigestOf(sha256, kept, progress, budget, error) != form.before || error != ERROR_SUCCESS)
        return FailedOn(form.name, error != ERROR_SUCCESS ? error : ERROR_FILE_CORRUPT, kept);
    const SafeCopyResult restored = LinkIntoPlace(kept, target, progress, budget);
    if (restored.error != ERROR_SUCCESS)
        return FailedOn(form.name, restored.error, restored.failure == CopyFailure::Source ? kept : target);
    return {form.name, FormStatus::Restored};
}

// The kept copies the journal names that are there: an undo cut off between
// linking one back and its rename left a second name of it beside the form.
std::vector<FileIdentity> KeptCopiesOf(const Journal& journal, const JournalContents& contents)
{
    std::vector<FileIdentity> kept;
    for (const JournalForm& form : contents.forms) {
        unsigned long error = ERROR_SUCCESS;
        const UniqueFile file = form.before.empty() ? UniqueFile()
                                                    : OpenPlainFile(journal.KeptCopy(form.before), FILE_READ_ATTRIBUTES,
                                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                                    OPEN_EXISTING, 0, error, OtherNames::Allowed);
        if (FileIdentity identity; file && IdentityOf(file.get(), identity))
            kept.push_back(identity);
    }
    return kept;
}

FormResult Done(const JournalForm& form)
{
    return {form.name, form.before.empty() ? FormStatus::Removed : FormStatus::Restored};
}

} // namespace

UpgradeReport UndoLastRun(const FormList& package, const UpgradeRequest& request, bool force,
                          UpgradeProgress& progress)
{
    UpgradeReport report;
    report.undo = true;
    if (!FindInstallation(request, report))
        return report;
    const std::wstring& installation = *report.installationFolder;
    const Sha256 sha256;
    const SystemWideLock lock(InstallationLockName(installation, sha256));
    if (!lock.Held()) {
        report.outcome = UpgradeOutcome::AnotherRunAtWork;
        return report;
    }
    report.targetFolder = TargetFolderOf(installation);
    report.keepsRecord = !request.installationFolder || IsRegisteredInstallation(*request.installationFolder);

    const Journal journal(installation);
    JournalContents contents;
    if (const unsigned long error = journal.Read(contents); error != ERROR_SUCCESS) {
        if (error == ERROR_FILE_NOT_FOUND)
            journal.RemoveLeftovers(); // journal rule J8
        report.outcome = error == ERROR_FILE_NOT_FOUND ? UpgradeOutcome::NothingToUndo : UpgradeOutcome::JournalRefused;
        report.journalPath = JournalFolderOf(installation);
        report.folderError = error;
        return report;
    }
    // Only the package whose forms the upgrade installed undoes it.
    const FormSetId packageId = FormSetIdOf(JournaledForms(package));
    if (package.names.empty() || packageId.id.empty() ||
        std::find(contents.packages.begin(), contents.packages.end(), packageId.id) == contents.packages.end()) {
        report.outcome = UpgradeOutcome::NotThisPackage;
        return report;
    }

    // A run or an undo cut off midway left its temporary files.
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder, KeptCopiesOf(journal, contents));
    // Each form as it is now. A form changed since the upgrade stops the whole
    // undo before anything changes (unless forced): an older upgrade is never
    // undone over a newer one, nor half of it.
    RetryBudget budget;
    std::vector<FormNow> looks;
    for (const JournalForm& form : contents.forms)
        looks.push_back(LookAt(form, TargetPathOf(report.targetFolder, form.name), sha256, progress, budget));
    if (!force)
        for (std::size_t i = 0; i < looks.size(); ++i)
            if (looks[i].error == ERROR_SUCCESS && looks[i].now == Now::Other)
                report.forms.push_back({contents.forms[i].name, FormStatus::Changed});
    if (!report.forms.empty()) {
        report.outcome = UpgradeOutcome::SomeFailed;
        return report;
    }

    // From here on the journal says an undo is under way: a cut is finished by
    // the next /UNDO, and a run in between adds to the journal.
    if (const unsigned long error = journal.Mark(JournalContents::State::Undoing); error != ERROR_SUCCESS) {
        report.outcome = UpgradeOutcome::JournalRefused;
        report.journalPath = JournalFolderOf(installation);
        report.folderError = error;
        return report;
    }
    // FormSet goes before any form changes; while it cannot, no form does (journal
    // rule J3), and the journal stays for an undo once it can.
    const bool putsRecordBack = report.keepsRecord && contents.recordKept;
    if (putsRecordBack)
        if (const unsigned long error = RemoveFormSet(); error != ERROR_SUCCESS) {
            report.record.change = RecordResult::Change::FormSetRemoved;
            report.record.error = error;
            for (const JournalForm& form : contents.forms)
                report.forms.push_back(FailedOn(form.name, error, TargetPathOf(report.targetFolder, form.name)));
            report.outcome = UpgradeOutcome::SomeFailed;
            return report;
        }
    // One form put back, or found so already; tried again while it is held.
    const auto undoForm = [&](std::size_t i, RetryBudget& formBudget) {
        const JournalForm& form = contents.forms[i];
        const std::wstring target = TargetPathOf(report.targetFolder, form.name);
        formBudget.StartFile();
        if (looks[i].error != ERROR_SUCCESS)
            return FailedOn(form.name, looks[i].error, target);
        if (looks[i].now == Now::Before)
            return Done(form);
        if (looks[i].now == Now::Other && !force)
            return FormResult{form.name, FormStatus::Changed};
        return PutBack(form, target, journal, sha256, progress, formBudget);
    };
    for (std::size_t i = 0; i < contents.forms.size(); ++i)
        report.forms.push_back(undoForm(i, budget));
    if (request.unattended)
        TryHeldFormsAgain(
            [&](const std::vector<int>& held, RetryBudget& retryBudget) {
                for (const int index : held) {
                    const auto i = static_cast<std::size_t>(index);
                    looks[i] = LookAt(contents.forms[i], TargetPathOf(report.targetFolder, contents.forms[i].name),
                                      sha256, progress, retryBudget);
                    report.forms[i] = undoForm(i, retryBudget);
                }
            },
            request, report, progress, [](const std::wstring&, unsigned) { return IDCANCEL; });

    report.outcome = report.forms.empty() ? UpgradeOutcome::Installed : RunOutcomeOf(report.forms);
    if (report.outcome != UpgradeOutcome::Installed)
        return report; // the journal and every kept copy stay, for a later undo: journal rule J7
    if (putsRecordBack) {
        report.record.change = RecordResult::Change::Restored;
        report.record.error = RestoreFormRecord(contents.recordBefore);
        if (report.record.error != ERROR_SUCCESS)
            return report; // the journal stays until the record is back too
    }
    journal.Remove(contents);
    return report;
}
