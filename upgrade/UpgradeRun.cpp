#include "upgrade/UpgradeRun.h"

#include "upgrade/InstallationLookup.h"

#include <windows.h>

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
        return {name, FormStatus::Failed, error};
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

} // namespace

std::wstring TargetFolderOf(const std::wstring& installationFolder)
{
    return installationFolder + L"\\System";
}

std::wstring TargetPathOf(const std::wstring& targetFolder, const std::wstring& name)
{
    return targetFolder + L"\\" + name;
}

UpgradeReport RunUpgrade(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                         const ProgramMessageBox& showMessage)
{
    UpgradeReport report;
    // Released when the run ends, after its last message, on every path.
    TRegistry registry(kInstallationView);
    report.installationFolder = InstallationFolder(registry, request.installationFolder, request.unattended);
    if (!report.installationFolder) {
        showMessage(NotInstalledText(), MB_OK | MB_ICONINFORMATION);
        return report;
    }
    if (showMessage(ConfirmationText(*report.installationFolder), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        report.outcome = UpgradeOutcome::Declined;
        return report;
    }

    report.targetFolder = TargetFolderOf(*report.installationFolder);
    InstallForms(forms, report, progress);

    if (forms.names.empty()) {
        report.outcome = UpgradeOutcome::NoForms;
        showMessage(NoFormsText(forms.folder), MB_OK | MB_ICONWARNING);
    } else if (InstalledCount(report.forms) == report.forms.size()) {
        report.outcome = UpgradeOutcome::Installed;
        showMessage(DoneText(), MB_OK | MB_ICONINFORMATION);
    } else {
        report.outcome = UpgradeOutcome::SomeFailed;
        showMessage(FailureText(report.targetFolder, report.forms), MB_OK | MB_ICONWARNING);
    }
    return report;
}
