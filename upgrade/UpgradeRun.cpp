#include "upgrade/UpgradeRun.h"

#include "system/Path.h"
#include "upgrade/FormRecord.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace {

// A target that already holds the form's bytes is left as it is: no temporary
// file, no flush, no replace, its times unchanged, and a program that has it
// open for reading does not stop the run. "In use" is asked only of the file
// that failed.
FormResult InstallForm(const std::wstring& source, const std::wstring& target, const std::wstring& name,
                       UpgradeProgress& progress, RetryBudget& budget, const SafeCopyOptions& options)
{
    const SafeCopyResult copied = CopyFileSafely(source, target, progress, budget, options);
    if (copied.error != ERROR_SUCCESS) {
        const std::wstring* failedFile = copied.failure == CopyFailure::Source   ? &source
                                         : copied.failure == CopyFailure::Target ? &target
                                                                                 : nullptr;
        return {name, FormStatus::Failed, copied.error, failedFile && IsHeldByAnotherProgram(copied.error, *failedFile)};
    }
    FormResult result{name, copied.leftAsItWas ? FormStatus::Current : FormStatus::Installed};
    result.sha256 = copied.sha256;
    result.hashError = copied.digestError;
    return result;
}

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

// Installs each form, with progress. On the registered installation, each
// form's bytes are hashed as they are compared or written, and FormSet goes
// before the first replace: a run cut off after it leaves no id that the
// "System" folder contradicts.
void InstallForms(const FormList& forms, UpgradeReport& report, UpgradeProgress& progress)
{
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder);
    std::optional<Sha256> sha256;
    SafeCopyOptions options;
    options.compareFirst = true;
    bool formSetRemoved = false;
    if (report.keepsRecord) {
        options.digest = &sha256.emplace();
        options.beforeReplace = [&formSetRemoved]() -> unsigned long {
            const unsigned long error = formSetRemoved ? ERROR_SUCCESS : RemoveFormSet();
            formSetRemoved = error == ERROR_SUCCESS;
            return error;
        };
    }
    const int formCount = static_cast<int>(forms.names.size());
    progress.Starting(formCount);
    RetryBudget budget;
    for (int i = 0; i < formCount; ++i) {
        progress.FormStarting(i);
        const auto index = static_cast<std::size_t>(i);
        const std::wstring& name = forms.names[index];
        report.forms.push_back(
            InstallForm(forms.PathOf(index), TargetPathOf(report.targetFolder, name), name, progress, budget, options));
        progress.FormDone(i, report.forms.back().error);
    }
    if (sha256 && InstalledCount(report.forms) == report.forms.size() && !report.forms.empty())
        report.formSet = FormSetIdOfInstalled(report.forms, *sha256);
}

// How a run that copied ended: 1618's "try again later" only when every form
// that failed was held by another program, which will let go of it.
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

} // namespace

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
    InstallForms(forms, report, progress);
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
