#include "upgrade/UpgradeRun.h"

#include "platform/SafeCopy.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeMessages.h"

#include <windows.h>

void RunUpgrade(TFileListBox& list, TProgressBar& bar, const std::wstring& sourceFolder,
                const ProgramMessageBox& showMessage)
{
    // Released when the run ends, after its last message, on every path.
    TRegistry registry(kInstallationView);
    const auto installationFolder = LookupInstallation(registry);
    if (!installationFolder) {
        showMessage(NotInstalledText(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (showMessage(ConfirmationText(*installationFolder), MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;

    const std::wstring targetFolder = *installationFolder + L"\\System";
    const int formCount = list.Items().Count();
    bar.SetMax(formCount);
    std::vector<FailedForm> failures;
    for (int i = 0; i < formCount; ++i) {
        list.SetItemIndex(i);
        list.Update();
        const std::wstring name = list.Items()[i];
        if (const unsigned long error = CopyFileSafely(list.FileName(), targetFolder + L"\\" + name))
            failures.push_back({name, error});
        bar.SetPosition(i + 1);
        bar.Update();
    }

    if (formCount == 0)
        showMessage(NoFormsText(list.Directory().empty() ? sourceFolder : list.Directory()), MB_OK | MB_ICONWARNING);
    else if (failures.empty())
        showMessage(DoneText(), MB_OK | MB_ICONINFORMATION);
    else
        showMessage(FailureText(targetFolder, formCount, failures), MB_OK | MB_ICONWARNING);
}
