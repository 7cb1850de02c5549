#include "upgrade/UpgradeRun.h"

#include "system/Path.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <algorithm>

namespace {

// A target that already holds the form's bytes is left as it is: no temporary
// file, no flush, no replace, its times unchanged, and a program that has it
// open for reading does not stop the run.
FormResult InstallForm(const std::wstring& source, const std::wstring& target, const std::wstring& name,
                       UpgradeProgress& progress, RetryBudget& budget)
{
    bool leftAsItWas = false;
    const unsigned long error = CopyFileSafely(source, target, progress, budget, &leftAsItWas);
    if (error != ERROR_SUCCESS)
        return {name, FormStatus::Failed, error, IsHeldByAnotherProgram(error, target) || IsHeldByAnotherProgram(error, source)};
    return {name, leftAsItWas ? FormStatus::Current : FormStatus::Installed};
}

// Installs each form, with progress.
void InstallForms(const FormList& forms, UpgradeReport& report, UpgradeProgress& progress)
{
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder);
    const int formCount = static_cast<int>(forms.names.size());
    progress.Starting(formCount);
    RetryBudget budget;
    for (int i = 0; i < formCount; ++i) {
        progress.FormStarting(i);
        const auto index = static_cast<std::size_t>(i);
        const std::wstring& name = forms.names[index];
        report.forms.push_back(
            InstallForm(forms.PathOf(index), TargetPathOf(report.targetFolder, name), name, progress, budget));
        progress.FormDone(i, report.forms.back().error);
    }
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
            if (!IsFolder(folder)) {
                report.missingFolder = folder;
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
