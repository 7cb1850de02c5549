#include "upgrade/UpgradeRun.h"

#include "system/Path.h"
#include "upgrade/Backup.h"
#include "upgrade/FormRecord.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <algorithm>

namespace {

// Between two tries of forms held by another program, an unattended run that
// was told to wait (/WAIT) pauses this long.
constexpr unsigned long kHeldFormPauseMs = 2000;

// The id of the forms as the run installed them, from the digests it made.
FormSetId FormSetIdOfInstalled(const std::vector<FormResult>& installed, const Sha256& sha256)
{
    FormDigests digests;
    for (const FormResult& form : installed) {
        if (form.sha256.empty())
            return {L"", form.hashError, form.name};
        digests.push_back({form.name, form.sha256});
    }
    return FormSetIdOf(digests, sha256);
}

// Installs the run's forms, one at a time, into the report. Each form's bytes
// are hashed as they are compared or written; before a form is replaced its
// backup is kept, and on the registered installation FormSet goes before the
// first replace: a run cut off after it leaves no id that the "System" folder
// contradicts, and a backup that undoes what it did.
class FormInstaller {
public:
    FormInstaller(const FormList& forms, UpgradeReport& report, UpgradeProgress& progress)
        : forms_(forms), report_(report), progress_(progress),
          backup_(*report.installationFolder, report.keepsRecord)
    {
        options_.compareFirst = true;
        options_.digest = &sha256_;
        // Before a form is replaced or added: the backup keeps what it replaces,
        // then FormSet goes, once, before the first change.
        options_.beforeReplace = [this](const std::string& installedSha256, RetryBudget& budget) -> unsigned long {
            unsigned long error = backup_.Keep(name_, target_, installedSha256, progress_, budget);
            if (error == ERROR_SUCCESS && report_.keepsRecord && !formSetRemoved_) {
                error = RemoveFormSet();
                formSetRemoved_ = error == ERROR_SUCCESS;
            }
            return error;
        };
    }

    // A target that already holds the form's bytes is left as it is: no
    // temporary file, no flush, no replace, its times unchanged, and a program
    // that has it open for reading does not stop the run. "In use" is asked only
    // of the file that failed.
    void Install(int index, RetryBudget& budget)
    {
        progress_.FormStarting(index);
        const auto at = static_cast<std::size_t>(index);
        name_ = forms_.names[at];
        const std::wstring& name = name_;
        const std::wstring source = forms_.PathOf(at);
        target_ = TargetPathOf(report_.targetFolder, name);
        const std::wstring& target = target_;
        const SafeCopyResult copied = CopyFileSafely(source, target, progress_, budget, options_);
        FormResult result{name, copied.leftAsItWas ? FormStatus::Current : FormStatus::Installed};
        if (copied.error != ERROR_SUCCESS) {
            // A refusal before the replace is the target's too: its backup could not read it.
            result = FailedOn(name, copied.error, copied.failure == CopyFailure::Source ? source : target);
        } else {
            result.sha256 = copied.sha256;
            result.hashError = copied.digestError;
        }
        if (at < report_.forms.size())
            report_.forms[at] = result;
        else
            report_.forms.push_back(result);
        progress_.FormDone(index, result.error);
    }

    // The end of the run: the id of a complete run that keeps the record, and
    // the backup of a run that changed anything in the place of the last one.
    void Finish()
    {
        if (report_.keepsRecord && InstalledCount(report_.forms) == report_.forms.size() && !report_.forms.empty())
            report_.formSet = FormSetIdOfInstalled(report_.forms, sha256_);
        backup_.Finish();
    }

private:
    const FormList& forms_;
    UpgradeReport& report_;
    UpgradeProgress& progress_;
    Sha256 sha256_;
    RunBackup backup_;
    SafeCopyOptions options_;
    std::wstring name_, target_; // the form being installed
    bool formSetRemoved_ = false;
};

std::vector<int> HeldForms(const std::vector<FormResult>& forms)
{
    std::vector<int> held;
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (forms[i].inUse)
            held.push_back(static_cast<int>(i));
    return held;
}

// Who holds these forms: the Restart Manager's answer, or where it names nobody
// (XP, or a holder out of its sight), the programs running from the
// installation folder, the likely holders.
std::wstring HoldersOf(const std::vector<int>& held, const UpgradeReport& report)
{
    std::vector<std::wstring> files;
    for (const int index : held)
        files.push_back(report.forms[static_cast<std::size_t>(index)].heldFile);
    std::vector<ProgramInProcess> holders = ProgramsHolding(files);
    if (holders.empty() && report.installationFolder)
        holders = ProgramsRunningFrom(*report.installationFolder);
    return HoldersText(holders);
}

// Forms another program holds are tried again while someone asks for it: the
// person in the window answering "重试" (each try with the brief retries), or an
// unattended run told to wait, every few seconds until its time is up. Nothing
// is ever closed or signalled. Returns with the holders of what is still held.
void TryHeldFormsAgain(FormInstaller& installer, const UpgradeRequest& request, UpgradeReport& report,
                       UpgradeProgress& progress, const ProgramMessageBox& showMessage)
{
    unsigned long waitedMs = 0;
    for (std::vector<int> held = HeldForms(report.forms); !held.empty(); held = HeldForms(report.forms)) {
        report.holders = HoldersOf(held, report);
        RetryBudget budget;
        if (request.unattended) {
            const unsigned long waitMs = request.waitSeconds * 1000;
            if (waitedMs >= waitMs)
                return;
            const unsigned long pause = std::min(kHeldFormPauseMs, waitMs - waitedMs);
            progress.Pause(pause);
            waitedMs += pause;
            if (progress.SessionEnding())
                return;
            budget = RetryBudget(0, 0); // the wait itself is the retry
        } else {
            std::vector<std::wstring> names;
            for (const int index : held)
                names.push_back(report.forms[static_cast<std::size_t>(index)].name);
            if (showMessage(HeldFormsText(names, report.holders), MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
                return;
        }
        for (const int index : held)
            installer.Install(index, budget);
    }
    report.holders.clear();
}

} // namespace

FormResult FailedOn(const std::wstring& name, unsigned long error, const std::wstring& file)
{
    FormResult result{name, FormStatus::Failed, error, IsHeldByAnotherProgram(error, file)};
    if (result.inUse)
        result.heldFile = file;
    return result;
}

UpgradeOutcome RunOutcomeOf(const std::vector<FormResult>& forms)
{
    if (forms.empty())
        return UpgradeOutcome::NoForms;
    const std::size_t notInstalled = forms.size() - InstalledCount(forms);
    if (notInstalled == 0)
        return UpgradeOutcome::Installed;
    const auto inUse = static_cast<std::size_t>(
        std::count_if(forms.begin(), forms.end(), [](const FormResult& form) { return form.inUse; }));
    return inUse == notInstalled ? UpgradeOutcome::SomeInUse : UpgradeOutcome::SomeFailed;
}

std::wstring TargetFolderOf(const std::wstring& installationFolder)
{
    return installationFolder + L"\\System";
}

std::wstring TargetPathOf(const std::wstring& targetFolder, const std::wstring& name)
{
    return targetFolder + L"\\" + name;
}

bool FindInstallation(const UpgradeRequest& request, UpgradeReport& report)
{
    TRegistry registry(kInstallationView);
    report.installationFolder = InstallationFolder(registry, request.installationFolder, request.unattended);
    if (!report.installationFolder)
        return false;
    if (request.unattended) {
        for (const std::wstring& folder : {*report.installationFolder, TargetFolderOf(*report.installationFolder)})
            if (const unsigned long error = FolderError(folder); error != ERROR_SUCCESS) {
                report.missingFolder = folder;
                report.folderError = error;
                if (error != ERROR_PATH_NOT_FOUND)
                    report.outcome = UpgradeOutcome::FolderUnreadable;
                return false;
            }
    }
    return true;
}

UpgradeReport RunUpgrade(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                         const ProgramMessageBox& showMessage)
{
    UpgradeReport report;
    if (!FindInstallation(request, report))
        return report;
    if (showMessage(ConfirmationText(*report.installationFolder), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        report.outcome = UpgradeOutcome::Declined;
        return report;
    }

    report.targetFolder = TargetFolderOf(*report.installationFolder);
    report.keepsRecord = !request.installationFolder || IsRegisteredInstallation(*request.installationFolder);
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder);
    FormInstaller installer(forms, report, progress);
    const int formCount = static_cast<int>(forms.names.size());
    progress.Starting(formCount);
    RetryBudget budget;
    for (int i = 0; i < formCount; ++i)
        installer.Install(i, budget);
    TryHeldFormsAgain(installer, request, report, progress, showMessage);
    installer.Finish();
    report.outcome = RunOutcomeOf(report.forms);
    return report;
}

void ShowClosingMessage(const FormList& forms, const UpgradeReport& report, const ProgramMessageBox& showMessage)
{
    switch (report.outcome) {
    case UpgradeOutcome::NotInstalled: showMessage(NotInstalledText(), MB_OK | MB_ICONINFORMATION); break;
    case UpgradeOutcome::NoForms: showMessage(NoFormsText(forms.folder), MB_OK | MB_ICONWARNING); break;
    case UpgradeOutcome::Installed: showMessage(DoneText(), MB_OK | MB_ICONINFORMATION); break;
    case UpgradeOutcome::SomeFailed:
    case UpgradeOutcome::SomeInUse:
        showMessage(FailureText(report.targetFolder, report.forms), MB_OK | MB_ICONWARNING);
        break;
    default: break;
    }
}
