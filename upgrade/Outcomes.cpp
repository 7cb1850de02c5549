#include "upgrade/Outcomes.h"

#include "system/Text.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeMessages.h"

#include <windows.h>

namespace {

std::wstring Count(const std::vector<FormResult>& results, FormStatus status)
{
    return DecimalText(static_cast<long>(CountOf(results, status)));
}

// A run's counts, with how many forms were already current.
std::wstring RunCounts(const std::vector<FormResult>& forms)
{
    return Concat({CountsText(forms), L"，其中 ", Count(forms, FormStatus::Current), L" 个已是最新"});
}

std::wstring CheckCounts(const std::vector<FormResult>& forms)
{
    return Concat({L"共 ", DecimalText(static_cast<long>(forms.size())), L" 个表格，已是最新 ", Count(forms, FormStatus::Current),
                   L" 个，需要升级 ", Count(forms, FormStatus::Outdated), L" 个，无法检查 ",
                   Count(forms, FormStatus::Unchecked), L" 个"});
}

OutcomeView Told(int exitCode, std::wstring logWords, std::wstring boxText, unsigned boxIcon)
{
    return {exitCode, std::move(logWords), std::move(boxText), boxIcon};
}

} // namespace

OutcomeView ViewOf(const UpgradeReport& report, const std::wstring& formsFolder)
{
    const std::vector<FormResult>& forms = report.forms;
    const bool undo = report.kind == RunKind::Undo, check = report.kind == RunKind::Check; // a check shows no box
    constexpr unsigned kInformation = MB_ICONINFORMATION, kWarning = MB_ICONWARNING;
    switch (report.outcome) {
    case UpgradeOutcome::Installed:
        return Told(kExitInstalled, Concat({L"升级成功，", RunCounts(forms)}), DoneText(), kInformation);
    case UpgradeOutcome::Undone:
        return Told(kExitInstalled, Concat({L"撤销完成，已恢复为升级前的版本，", UndoCountsText(forms)}), UndoneText(),
                    kInformation);
    case UpgradeOutcome::SomeFailed:
        if (undo)
            return Told(kExitSomeFailed, Concat({L"撤销没有全部完成，备份保留，可再次撤销，", UndoCountsText(forms)}),
                        UndoFailureText(report.targetFolder, forms), kWarning);
        return Told(kExitSomeFailed, Concat({L"升级没有全部完成，", RunCounts(forms)}),
                    FailureText(report.targetFolder, forms), kWarning);
    case UpgradeOutcome::SomeInUse:
        if (check)
            return Told(kExitRetryLater,
                        Concat({L"检查没有全部完成，无法检查的表格都正被其他程序使用，请稍后重试，", CheckCounts(forms)}),
                        L"", 0);
        if (undo)
            return Told(kExitRetryLater,
                        Concat({L"撤销没有全部完成，未能恢复的表格都正被其他程序使用，请稍后重试，", UndoCountsText(forms)}),
                        UndoFailureText(report.targetFolder, forms), kWarning);
        return Told(kExitRetryLater,
                    Concat({L"升级没有全部完成，未能安装的表格都正被其他程序使用，请稍后重试，", RunCounts(forms)}),
                    FailureText(report.targetFolder, forms), kWarning);
    case UpgradeOutcome::NothingToUndo: return Told(kExitInstalled, NothingToUndoText(), NothingToUndoText(), kInformation);
    case UpgradeOutcome::NotThisPackage:
        return Told(kExitInstalled, NotThisPackageText(), NotThisPackageText(), kInformation);
    case UpgradeOutcome::JournalRefused: {
        const std::wstring text = JournalRefusedText(report.journalFolder, report.journalUnusable);
        return Told(kExitSomeFailed, text, text, kWarning);
    }
    case UpgradeOutcome::AnotherRunAtWork:
        return Told(kExitRetryLater, AnotherRunAtWorkText(), AnotherRunAtWorkText(), kWarning);
    case UpgradeOutcome::CaseTwins: {
        const std::wstring text = CaseTwinsText(report.caseTwins);
        return Told(kExitSomeFailed, text, text, kWarning);
    }
    case UpgradeOutcome::AllCurrent:
        return Told(kExitInstalled, Concat({L"检查完成，全部表格已是最新，", CheckCounts(forms)}), L"", 0);
    case UpgradeOutcome::SomeOutdated:
        return Told(kExitNeedsUpgrade, Concat({L"检查完成，需要升级，", CheckCounts(forms)}), L"", 0);
    case UpgradeOutcome::SomeUnchecked:
        return Told(kExitSomeFailed, Concat({L"检查没有全部完成，", CheckCounts(forms)}), L"", 0);
    case UpgradeOutcome::NoForms:
        return Told(kExitNoForms, check ? L"没有找到表格文件，没有检查任何表格" : L"没有找到表格文件，没有安装任何表格",
                    NoFormsText(formsFolder), kWarning);
    case UpgradeOutcome::NotInstalled:
        // An uninstall where the host is gone: nothing of the upgrade is left to undo.
        if (undo)
            return Told(kExitInstalled, Concat({L"本台计算机上没有安装 ", kProductName, L"，没有可撤销的升级"}),
                        NotInstalledText(), kInformation);
        return Told(kExitNotInstalled, Concat({L"本台计算机上没有安装 ", kProductName}), NotInstalledText(), kInformation);
    case UpgradeOutcome::FolderUnreadable:
        return Told(kExitSomeFailed,
                    check ? L"无法访问安装文件夹，没有检查任何表格" : L"无法访问安装文件夹，没有安装任何表格",
                    FolderUnreadableText(report.missingFolder, report.folderError), kWarning);
    case UpgradeOutcome::Declined: break;
    }
    return {std::nullopt, L"没有确认升级，没有安装任何表格", L"", 0};
}

void ShowClosingMessage(const FormList& forms, const UpgradeReport& report, const ProgramMessageBox& showMessage)
{
    const OutcomeView view = ViewOf(report, forms.folder);
    if (view.boxText.empty())
        return;
    const std::wstring virtualStore = VirtualStoreText(report.virtualStoreFolder, report.virtualStoreCopies);
    showMessage(virtualStore.empty() ? view.boxText : Concat({view.boxText, L"\n\n", virtualStore}), MB_OK | view.boxIcon);
}
