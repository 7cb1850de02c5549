/*
 * Turns the report of a finished run, undo or check into an exit code, words for the log and, for
 * some outcomes, the text of a message box. ViewOf chooses by the report's outcome and, where the
 * wording differs, by its kind; the helpers above it count the form results or list the failed
 * ones. ShowClosingMessage needs the same report beside the view, because the VirtualStore copies
 * are read from the report and not held in the view.
 */
#include "upgrade/Outcomes.h"

#include "system/ErrorText.h"
#include "system/Text.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeMessages.h"

#include <windows.h>

namespace {

std::wstring Count(std::size_t count)
{
    // The cast narrows to long, 32 bits on Windows, so a count has to stay within 2147483647.
    return DecimalText(static_cast<long>(count));
}

// "共 N 个表格，已安装 K 个，M 个未能安装", with the verb of the run's kind:
// 安装 for a run, 恢复 for an undo.
std::wstring DoneCounts(const std::vector<FormResult>& forms, const wchar_t* verb)
{
    const std::size_t done = InPlaceCount(forms);
    // With 5 forms of which 3 are in place this reads "共 5 个表格，已安装 3 个，2 个未能安装". The last number
    // is an unsigned difference, so the count of forms in place must come from this same list.
    return Concat({L"共 ", Count(forms.size()), L" 个表格，已", verb, L" ", Count(done), L" 个，",
                   Count(forms.size() - done), L" 个未能", verb});
}

// A run's counts, with how many forms were already current.
std::wstring RunCounts(const std::vector<FormResult>& forms)
{
    return Concat({DoneCounts(forms, L"安装"), L"，其中 ", Count(CountOf(forms, FormStatus::Current)), L" 个已是最新"});
}

std::wstring CheckCounts(const std::vector<FormResult>& forms)
{
    // Each status is counted on its own, so a form with a status other than these three shows in
    // the total alone.
    return Concat({L"共 ", Count(forms.size()), L" 个表格，已是最新 ", Count(CountOf(forms, FormStatus::Current)),
                   L" 个，需要升级 ", Count(CountOf(forms, FormStatus::Outdated)), L" 个，无法检查 ",
                   Count(CountOf(forms, FormStatus::Unchecked)), L" 个"});
}

// Gives ErrorText the signature FailureLines takes for its reason, the same one UndoFailureReason
// has.
std::wstring SystemReason(const FormResult& result)
{
    return ErrorText(result.error);
}

// Each form that failed with its reason, a long list cut with a count of the rest.
std::wstring FailureLines(const std::vector<FormResult>& results, std::wstring (*reason)(const FormResult&),
                          const wchar_t* restNotDone)
{
    // The failures are gathered before any text is made, because the closing line needs their full
    // number. The pointers refer into results, which outlives them.
    std::vector<const FormResult*> failures;
    // A Changed form is listed beside the Failed ones, so the reason function has to have words
    // for both.
    for (const FormResult& result : results)
        if (result.status == FormStatus::Failed || result.status == FormStatus::Changed)
            failures.push_back(&result);
    std::wstring text;
    for (std::size_t i = 0; i < failures.size() && i < kMostFormsListed; ++i)
        text += Concat({L"\n", failures[i]->name, L"：", reason(*failures[i])});
    // Two failures more than kMostFormsListed give "另有 2 个表格"; exactly kMostFormsListed give no
    // such line.
    if (failures.size() > kMostFormsListed)
        text += Concat({L"\n……另有 ", Count(failures.size() - kMostFormsListed), L" 个表格", restNotDone, L"。"});
    return text;
}

// How many forms were installed, and each that was not with the system's reason.
std::wstring RunFailureBox(const std::wstring& targetFolder, const std::vector<FormResult>& forms)
{
    return Concat({L"升级没有全部完成：", DoneCounts(forms, L"安装"), L"到\"", targetFolder, L"\"：\n",
                   FailureLines(forms, SystemReason, L"未能安装"), L"\n\n未能安装的表格保持原样。请排除问题后再次升级。"});
}

// What could not be put back, and why; the backup keeps it for a later undo.
std::wstring UndoFailureBox(const std::wstring& targetFolder, const std::vector<FormResult>& forms)
{
    return Concat({L"撤销没有全部完成：", DoneCounts(forms, L"恢复"), L"（\"", targetFolder, L"\"）：\n",
                   FailureLines(forms, UndoFailureReason, L"未能恢复"),
                   L"\n\n未能恢复的表格仍保存在备份中。请排除问题后再次撤销。"});
}

std::wstring CaseTwinsWords(const std::vector<std::wstring>& twins)
{
    std::wstring names;
    // The separator goes before each name but the first, which is known by names still being
    // empty: a.tqf and A.tqf become "a.tqf"、"A.tqf".
    for (const std::wstring& name : twins)
        names += Concat({names.empty() ? L"" : L"、", L"\"", name, L"\""});
    return Concat({L"表格", names, L"的名称只有大小写不同，Windows 无法在一个文件夹中同时保存，没有安装任何表格"});
}

constexpr unsigned kInformation = MB_ICONINFORMATION, kWarning = MB_ICONWARNING;

OutcomeView Told(int exitCode, std::wstring logWords, std::wstring boxText, unsigned boxIcon)
{
    // The values follow the order of OutcomeView's fields. The two texts have the same type, so
    // swapping them would still compile and put the log's words in the box.
    return {exitCode, std::move(logWords), std::move(boxText), boxIcon};
}

// An outcome whose box says what the log says.
OutcomeView Said(int exitCode, const std::wstring& words, unsigned boxIcon)
{
    return {exitCode, words, words, boxIcon};
}

// A check's outcome: it shows no box.
OutcomeView OfACheck(int exitCode, std::wstring logWords)
{
    // The empty box text is what makes ShowClosingMessage return without showing anything.
    return {exitCode, std::move(logWords), L"", 0};
}

} // namespace

OutcomeView ViewOf(const UpgradeReport& report, const std::wstring& formsFolder)
{
    const std::vector<FormResult>& forms = report.forms;
    const bool undo = report.kind == RunKind::Undo, check = report.kind == RunKind::Check;
    // Every case returns except Declined, which breaks out to the return at the end.
    switch (report.outcome) {
    case UpgradeOutcome::Installed:
        return Told(kExitInstalled, Concat({L"升级成功，", RunCounts(forms)}), L"升级成功", kInformation);
    case UpgradeOutcome::Undone:
        return Told(kExitInstalled, Concat({L"撤销完成，已恢复为升级前的版本，", DoneCounts(forms, L"恢复")}),
                    L"已将表格恢复为升级前的版本", kInformation);
    case UpgradeOutcome::SomeFailed:
        // An undo needs its own verb and its own reasons for failure, and its box says that the
        // backup still holds the forms.
        if (undo)
            return Told(kExitSomeFailed, Concat({L"撤销没有全部完成，备份保留，可再次撤销，", DoneCounts(forms, L"恢复")}),
                        UndoFailureBox(report.targetFolder, forms), kWarning);
        return Told(kExitSomeFailed, Concat({L"升级没有全部完成，", RunCounts(forms)}),
                    RunFailureBox(report.targetFolder, forms), kWarning);
    // The three kinds share the exit code for trying again later. The check is told apart first
    // because it has no box; an undo and an upgrade then differ in their words and in the box they
    // build.
    case UpgradeOutcome::SomeInUse:
        if (check)
            return OfACheck(kExitRetryLater,
                            Concat({L"检查没有全部完成，无法检查的表格都正被其他程序使用，请稍后重试，", CheckCounts(forms)}));
        if (undo)
            return Told(kExitRetryLater,
                        Concat({L"撤销没有全部完成，未能恢复的表格都正被其他程序使用，请稍后重试，", DoneCounts(forms, L"恢复")}),
                        UndoFailureBox(report.targetFolder, forms), kWarning);
        return Told(kExitRetryLater,
                    Concat({L"升级没有全部完成，未能安装的表格都正被其他程序使用，请稍后重试，", RunCounts(forms)}),
                    RunFailureBox(report.targetFolder, forms), kWarning);
    // Having nothing to undo ends with the same exit code as success, so a repeated undo does not
    // count as a failure.
    case UpgradeOutcome::NothingToUndo: return Said(kExitInstalled, L"没有可撤销的升级", kInformation);
    case UpgradeOutcome::NotThisPackage:
        return Said(kExitInstalled, L"上次升级安装的不是本程序旁边的表格，没有撤销任何表格", kInformation);
    case UpgradeOutcome::JournalRefused:
        return Said(kExitSomeFailed,
                    Concat({L"备份\"", report.journalFolder, L"\"中的撤销日志无法使用，没有更改任何文件：",
                            ErrorText(report.journalUnusable)}),
                    kWarning);
    case UpgradeOutcome::AnotherRunAtWork:
        return Said(kExitRetryLater, L"另一个升级正在进行，没有更改任何文件，请稍后重试", kWarning);
    case UpgradeOutcome::CaseTwins: return Said(kExitSomeFailed, CaseTwinsWords(report.caseTwins), kWarning);
    // The endings of a check differ in exit code: all current, an upgrade needed, or some forms
    // that could not be checked.
    case UpgradeOutcome::AllCurrent:
        return OfACheck(kExitInstalled, Concat({L"检查完成，全部表格已是最新，", CheckCounts(forms)}));
    case UpgradeOutcome::SomeOutdated:
        return OfACheck(kExitNeedsUpgrade, Concat({L"检查完成，需要升级，", CheckCounts(forms)}));
    case UpgradeOutcome::SomeUnchecked:
        return OfACheck(kExitSomeFailed, Concat({L"检查没有全部完成，", CheckCounts(forms)}));
    // The one outcome that uses formsFolder, so that the person sees which folder was searched.
    case UpgradeOutcome::NoForms:
        return Told(kExitNoForms, check ? L"没有找到表格文件，没有检查任何表格" : L"没有找到表格文件，没有安装任何表格",
                    Concat({L"在文件夹\"", formsFolder, L"\"中没有找到表格文件 (*.tqf)，没有安装任何表格。"}), kWarning);
    // The braces give box a scope of its own; without them the later case labels would jump past
    // its initialization, which C++ does not allow. Each return may move it, since only one of
    // them runs.
    case UpgradeOutcome::NotInstalled: {
        std::wstring box = Concat({L"您没有在本台计算机上安装过\"", kProductName, L"\"软件！"});
        // An uninstall where the host is gone: nothing of the upgrade is left to undo.
        if (undo)
            return Told(kExitInstalled, Concat({L"本台计算机上没有安装 ", kProductName, L"，没有可撤销的升级"}),
                        std::move(box), kInformation);
        return Told(kExitNotInstalled, Concat({L"本台计算机上没有安装 ", kProductName}), std::move(box), kInformation);
    }
    case UpgradeOutcome::FolderUnreadable:
        return Told(kExitSomeFailed,
                    check ? L"无法访问安装文件夹，没有检查任何表格" : L"无法访问安装文件夹，没有安装任何表格",
                    FolderUnreadableText(report.missingFolder, report.folderError), kWarning);
    case UpgradeOutcome::Declined: break;
    }
    // No exit code is given here, so the caller has to handle an empty optional, and the empty box
    // text keeps the closing message away.
    return {std::nullopt, L"没有确认升级，没有安装任何表格", L"", 0};
}

void ShowClosingMessage(const OutcomeView& view, const UpgradeReport& report, const ProgramMessageBox& showMessage)
{
    // This comes before the VirtualStore text is made, so copies found there do not bring up a box
    // on their own.
    if (view.boxText.empty())
        return;
    // When there is something to tell about VirtualStore, it follows the box's own text after a
    // blank line. The answer is not looked at, as OK is the only button.
    const std::wstring virtualStore = VirtualStoreText(report.virtualStoreFolder, report.virtualStoreCopies);
    showMessage(virtualStore.empty() ? view.boxText : Concat({view.boxText, L"\n\n", virtualStore}), MB_OK | view.boxIcon);
}
