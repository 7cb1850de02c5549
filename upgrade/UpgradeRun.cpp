#include "upgrade/UpgradeRun.h"

#include "upgrade/InstallationLookup.h"

#include <windows.h>

namespace {

// Copies each form, with progress, and says how it went.
void InstallForms(const FormList& forms, UpgradeReport& report, UpgradeProgress& progress)
{
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder);
    const int formCount = static_cast<int>(forms.names.size());
    progress.Starting(formCount);
    RetryBudget budget;
    for (int i = 0; i < formCount; ++i) {
        progress.FormStarting(i);
        const std::wstring& name = forms.names[static_cast<std::size_t>(i)];
        const unsigned long error =
            CopyFileSafely(forms.PathOf(static_cast<std::size_t>(i)), report.targetFolder + L"\\" + name, progress, budget);
        report.forms.push_back({name, error});
        progress.FormDone(i, error);
    }
}

} // namespace

UpgradeReport RunUpgrade(const FormList& forms, const std::optional<std::wstring>& givenInstallationFolder,
                         UpgradeProgress& progress, const ProgramMessageBox& showMessage)
{
    UpgradeReport report;
    // Released when the run ends, after its last message, on every path.
    TRegistry registry(kInstallationView);
    report.installationFolder = givenInstallationFolder ? givenInstallationFolder : LookupInstallation(registry);
    if (!report.installationFolder) {
        showMessage(NotInstalledText(), MB_OK | MB_ICONINFORMATION);
        return report;
    }
    if (showMessage(ConfirmationText(*report.installationFolder), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        report.outcome = UpgradeOutcome::Declined;
        return report;
    }

    report.targetFolder = *report.installationFolder + L"\\System";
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
