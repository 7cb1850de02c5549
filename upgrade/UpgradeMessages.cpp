/*
 * Puts together the Chinese texts for boxes and the log from names, counts and error codes, and
 * keeps no state. LogText and its helpers use several of them and add the line ends themselves.
 * HeldFormsText takes the holders as finished text, such as HoldersText returns.
 */
#include "upgrade/UpgradeMessages.h"

#include "system/ErrorText.h"
#include "system/Text.h"
#include "upgrade/InstallationLookup.h"

#include <algorithm>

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

std::wstring ConfirmationText(const std::wstring& targetFolder)
{
    return Concat({L"要将升级表格复制到\"", targetFolder, L"\"中吗？"});
}

std::wstring UndoQuestionText()
{
    return L"要将表格恢复为升级前的版本吗？";
}

std::wstring FolderUnreadableText(const std::wstring& folder, unsigned long error)
{
    // This error is worded here instead of by ErrorText, to say that the link is not followed with
    // administrator rights.
    return Concat({L"无法访问文件夹：", folder, L"：",
                   error == kNotAPlainFile ? std::wstring(L"它是标准用户可以建立的链接，以管理员权限运行时不会跟随")
                                           : ErrorText(error)});
}

std::wstring NotUndoableText(unsigned long error)
{
    return Concat({L"本次升级无法撤销：无法保存升级前的表格：", ErrorText(error)});
}

std::wstring UndoFailureReason(const FormResult& result)
{
    // Decided by the status alone: UndoForm fills in no error for a changed form.
    if (result.status == FormStatus::Changed)
        return L"升级后已被改动，没有恢复（可用 /FORCE 强制恢复）";
    return Concat({result.inUse ? L"正被其他程序使用：" : L"", ErrorText(result.error)});
}

std::wstring HoldersText(const std::vector<ProgramInProcess>& holders)
{
    if (holders.empty())
        return L"另一个程序";
    std::wstring text;
    for (std::size_t i = 0; i < holders.size() && i < kMostHoldersNamed; ++i)
        text += Concat({text.empty() ? L"" : L"、", holders[i].name, L"（进程 ",
                        DecimalText(static_cast<long>(holders[i].processId)), L"）"});
    // Counts all holders, not the rest: with five, three are named and then "等 5 个程序" follows.
    if (holders.size() > kMostHoldersNamed)
        text += Concat({L"等 ", DecimalText(static_cast<long>(holders.size())), L" 个程序"});
    return text;
}

std::wstring HeldFormsText(const std::vector<std::wstring>& heldForms, const std::wstring& holders)
{
    std::wstring text = L"以下表格正被其他程序使用，无法替换：\n";
    for (std::size_t i = 0; i < heldForms.size() && i < kMostFormsListed; ++i)
        text += Concat({L"\n", heldForms[i]});
    // Here the rest is counted: of 12 forms, 10 are listed and "另有 2" follows; with exactly 10
    // there is no such line.
    if (heldForms.size() > kMostFormsListed)
        text += Concat({L"\n……另有 ", DecimalText(static_cast<long>(heldForms.size() - kMostFormsListed)), L" 个表格。"});
    return Concat({text, L"\n\n使用它们的程序：", holders,
                   L"\n\n请保存工作并关闭这些程序，然后点“重试”。点“取消”则不再安装这些表格。"});
}
