#include "upgrade/UpgradeMessages.h"

#include "system/ErrorText.h"
#include "system/Text.h"
#include "upgrade/InstallationLookup.h"

#include <algorithm>

namespace {

constexpr std::size_t kMostFailuresListed = 10;

} // namespace

std::wstring VirtualStoreText(const std::wstring& folder, const std::vector<std::wstring>& names)
{
    if (names.empty())
        return {};
    std::wstring listed;
    for (const std::wstring& name : names)
        listed += Concat({listed.empty() ? L"" : L"、", name});
    return Concat({L"本用户的 VirtualStore 中有这些表格的旧副本（", folder, L"）：", listed,
                   L"。以 UAC 虚拟化运行的程序看到的是这些副本，而不是 System 中的表格；请删除它们。"});
}

std::wstring NotInstalledText()
{
    return Concat({L"您没有在本台计算机上安装过\"", kProductName, L"\"软件！"});
}

std::wstring ConfirmationText(const std::wstring& targetFolder)
{
    return Concat({L"要将升级表格复制到\"", targetFolder, L"\"中吗？"});
}

std::wstring DoneText()
{
    return L"升级成功";
}

std::wstring NoFormsText(const std::wstring& sourceFolder)
{
    return Concat({L"在文件夹\"", sourceFolder, L"\"中没有找到表格文件 (*.tqf)，没有安装任何表格。"});
}

std::size_t CountOf(const std::vector<FormResult>& results, FormStatus status)
{
    return static_cast<std::size_t>(std::count_if(results.begin(), results.end(),
                                                  [status](const FormResult& result) { return result.status == status; }));
}

std::size_t InstalledCount(const std::vector<FormResult>& results)
{
    return CountOf(results, FormStatus::Installed) + CountOf(results, FormStatus::Current) +
           CountOf(results, FormStatus::Restored) + CountOf(results, FormStatus::Removed);
}

std::wstring CountsText(const std::vector<FormResult>& results)
{
    const std::size_t installed = InstalledCount(results);
    return Concat({L"共 ", DecimalText(static_cast<long>(results.size())), L" 个表格，已安装 ", DecimalText(static_cast<long>(installed)), L" 个，",
                   DecimalText(static_cast<long>(results.size() - installed)), L" 个未能安装"});
}

namespace {

// Each form that failed with its reason, a long list cut with a count of the rest.
std::wstring FailureLines(const std::vector<FormResult>& results, std::wstring (*reason)(const FormResult&),
                          const wchar_t* restNotDone)
{
    std::vector<const FormResult*> failures;
    for (const FormResult& result : results)
        if (result.status == FormStatus::Failed || result.status == FormStatus::Changed)
            failures.push_back(&result);
    std::wstring text;
    for (std::size_t i = 0; i < failures.size() && i < kMostFailuresListed; ++i)
        text += Concat({L"\n", failures[i]->name, L"：", reason(*failures[i])});
    if (failures.size() > kMostFailuresListed)
        text += Concat({L"\n……另有 ", DecimalText(static_cast<long>(failures.size() - kMostFailuresListed)), L" 个表格",
                        restNotDone, L"。"});
    return text;
}

std::wstring SystemReason(const FormResult& result)
{
    return ErrorText(result.error);
}

} // namespace

std::wstring FailureText(const std::wstring& targetFolder, const std::vector<FormResult>& results)
{
    return Concat({L"升级没有全部完成：", CountsText(results), L"到\"", targetFolder, L"\"：\n",
                   FailureLines(results, SystemReason, L"未能安装"), L"\n\n未能安装的表格保持原样。请排除问题后再次升级。"});
}

std::wstring UndoCountsText(const std::vector<FormResult>& results)
{
    const std::size_t restored = InstalledCount(results);
    return Concat({L"共 ", DecimalText(static_cast<long>(results.size())), L" 个表格，已恢复 ",
                   DecimalText(static_cast<long>(restored)), L" 个，", DecimalText(static_cast<long>(results.size() - restored)),
                   L" 个未能恢复"});
}

std::wstring UndoQuestionText()
{
    return L"要将表格恢复为升级前的版本吗？";
}

std::wstring UndoneText()
{
    return L"已将表格恢复为升级前的版本";
}

std::wstring NothingToUndoText()
{
    return L"没有可撤销的升级";
}

std::wstring NotThisPackageText()
{
    return L"上次升级安装的不是本程序旁边的表格，没有撤销任何表格";
}

std::wstring JournalRefusedText(const std::wstring& journalFolder, unsigned long error)
{
    return Concat({L"备份\"", journalFolder, L"\"中的撤销日志无法使用，没有更改任何文件：",
                   ErrorText(error)});
}

std::wstring FolderUnreadableText(const std::wstring& folder, unsigned long error)
{
    return Concat({L"无法访问文件夹：", folder, L"：",
                   error == kNotAPlainFile ? std::wstring(L"它是标准用户可以建立的链接，以管理员权限运行时不会跟随")
                                           : ErrorText(error)});
}

std::wstring AnotherRunAtWorkText()
{
    return L"另一个升级正在进行，没有更改任何文件，请稍后重试";
}

std::wstring CaseTwinsText(const std::vector<std::wstring>& twins)
{
    std::wstring names;
    for (const std::wstring& name : twins)
        names += Concat({names.empty() ? L"" : L"、", L"\"", name, L"\""});
    return Concat({L"表格", names, L"的名称只有大小写不同，Windows 无法在一个文件夹中同时保存，没有安装任何表格"});
}

std::wstring NotUndoableText(unsigned long error)
{
    return Concat({L"本次升级无法撤销：无法保存升级前的表格：", ErrorText(error)});
}

std::wstring UndoFailureReason(const FormResult& result)
{
    if (result.status == FormStatus::Changed)
        return L"升级后已被改动，没有恢复（可用 /FORCE 强制恢复）";
    return Concat({result.inUse ? L"正被其他程序使用：" : L"", ErrorText(result.error)});
}

std::wstring UndoFailureText(const std::wstring& targetFolder, const std::vector<FormResult>& results)
{
    return Concat({L"撤销没有全部完成：", UndoCountsText(results), L"（\"", targetFolder, L"\"）：\n",
                   FailureLines(results, UndoFailureReason, L"未能恢复"),
                   L"\n\n未能恢复的表格仍保存在备份中。请排除问题后再次撤销。"});
}

std::wstring HoldersText(const std::vector<ProgramInProcess>& holders)
{
    if (holders.empty())
        return L"另一个程序";
    std::wstring text;
    for (std::size_t i = 0; i < holders.size() && i < kMostHoldersNamed; ++i)
        text += Concat({text.empty() ? L"" : L"、", holders[i].name, L"（进程 ",
                        DecimalText(static_cast<long>(holders[i].processId)), L"）"});
    if (holders.size() > kMostHoldersNamed)
        text += Concat({L"等 ", DecimalText(static_cast<long>(holders.size())), L" 个程序"});
    return text;
}

std::wstring HeldFormsText(const std::vector<std::wstring>& heldForms, const std::wstring& holders)
{
    std::wstring text = L"以下表格正被其他程序使用，无法替换：\n";
    for (std::size_t i = 0; i < heldForms.size() && i < kMostFailuresListed; ++i)
        text += Concat({L"\n", heldForms[i]});
    if (heldForms.size() > kMostFailuresListed)
        text += Concat({L"\n……另有 ", DecimalText(static_cast<long>(heldForms.size() - kMostFailuresListed)), L" 个表格。"});
    return Concat({text, L"\n\n使用它们的程序：", holders,
                   L"\n\n请保存工作并关闭这些程序，然后点“重试”。点“取消”则不再安装这些表格。"});
}
