/*
 * Words one run as a log entry and appends it to a log file that other runs may be writing too.
 * AppendToLog first holds the folders on the way to the file, then moves a log that has grown too
 * large aside, and last hands the whole entry to AppendShared as one UTF-8 string. OpenLog takes
 * the same way to the file but moves nothing and adds no entry. Both work through a pointer into
 * the list of held folders, so that list has to live until the file work is done. LogText builds
 * the entry from top to bottom, leaving out lines that have nothing to tell.
 */
#include "upgrade/UpgradeLog.h"

#include "system/Clock.h"
#include "system/ErrorText.h"
#include "system/Exceptions.h"
#include "system/Path.h"
#include "files/PlainFile.h"
#include "files/SharedAppend.h"
#include "system/Account.h"
#include "system/Text.h"
#include "system/Utf8.h"
#include "upgrade/FormList.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/Outcomes.h"
#include "upgrade/UpgradeMessages.h"

#include <windows.h>

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// The form's line, without its line end; a held form's with who holds it.
std::wstring FormLine(const FormResult& form, const std::wstring& holders, bool undo)
{
    // Failed alone breaks out to the wording below the switch, which tells an undo from an
    // install. A status without a case here would be logged as a failure too.
    switch (form.status) {
    case FormStatus::Installed: return Concat({L"已安装：", form.name});
    case FormStatus::Current: return Concat({L"已是最新：", form.name});
    case FormStatus::Outdated: return Concat({L"需要升级：", form.name});
    case FormStatus::Unchecked:
        return Concat({L"无法检查：", form.name, L"：", form.inUse ? L"正被其他程序使用：" : L"", ErrorText(form.error)});
    case FormStatus::Restored: return Concat({L"已恢复：", form.name});
    case FormStatus::Removed: return Concat({L"已删除（上次升级新增）：", form.name});
    case FormStatus::Changed: return Concat({L"未能恢复：", form.name, L"：", UndoFailureReason(form)});
    case FormStatus::Failed: break;
    }
    // The caller passes the same holders for every form, so they are shown only inside the in-use
    // part; a form that failed for another reason never names them.
    const std::wstring heldBy = holders.empty() ? L"" : Concat({L"（", holders, L"）"});
    return Concat({undo ? L"未能恢复：" : L"未能安装：", form.name, L"：", form.inUse ? Concat({L"正被其他程序使用", heldBy, L"："}) : L"",
                   ErrorText(form.error)});
}

std::wstring InstallationLine(const LogEntry& entry, const std::wstring& folder)
{
    if (entry.folderGiven)
        return Concat({L"安装文件夹：", folder, L"（命令行 /DIR 指定）\r\n"});
    return Concat({L"安装文件夹：", folder, L"（注册表 HKLM\\", kInstallationKey, L" 的 ", kAppPathValue, L"）\r\n"});
}

std::wstring RecordLine(const RecordResult& record)
{
    const std::wstring key = Concat({L"HKLM\\", kFormRecordKey});
    // Looked at before the error below: with an unhashed form, record.error tells how removing the
    // form set value went, not a write. Change::None means no removal to report, so the second
    // line is left out.
    if (!record.unhashedForm.empty())
        return Concat({L"无法写入安装记录 ", key, L"：无法计算表格 ", record.unhashedForm, L" 的 SHA-256：",
                       ErrorText(record.hashError), L"\r\n",
                       record.change == RecordResult::Change::None ? L""
                       : record.error == ERROR_SUCCESS ? Concat({L"已从安装记录中删除 ", kFormSetValue, L"\r\n"})
                                                     : Concat({L"无法从安装记录中删除 ", kFormSetValue, L"：",
                                                               ErrorText(record.error), L"\r\n"})});
    // An error outranks the change. An undo refused at its start sets both FormSetRemoved and an
    // error, and must not be logged as a removal that happened.
    if (record.error != ERROR_SUCCESS)
        return Concat({L"无法写入安装记录 ", key, L"：", ErrorText(record.error), L"\r\n"});
    switch (record.change) {
    case RecordResult::Change::Written:
        // The key is left out of this line, because under virtualization the value may have landed
        // in the user's VirtualStore instead of HKLM.
        if (record.virtualized)
            return Concat({L"已写入安装记录 ", kFormSetValue, L" = ", record.formSet,
                           L"（UAC 虚拟化已开启：没有写入 HKLM 的权限时，Windows 把它写入本用户的 VirtualStore，"
                           L"部署工具读不到）\r\n"});
        return Concat({L"已写入安装记录 ", key, L"：", kFormSetValue, L" = ", record.formSet, L"\r\n"});
    case RecordResult::Change::Restored:
        return Concat({L"已将安装记录 ", key, L" 恢复为上次升级前的样子\r\n"});
    case RecordResult::Change::FormSetRemoved:
        return Concat({L"有表格未能安装，已从安装记录 ", key, L" 中删除 ", kFormSetValue, L"\r\n"});
    case RecordResult::Change::None: break;
    }
    // Nothing changed and nothing failed: an empty text, which LogText can append without a check.
    return {};
}

} // namespace

std::wstring LogNotWrittenText(const std::wstring& logFile, unsigned long error)
{
    return Concat({L"无法写入日志文件\"", logFile, L"\"：", ErrorText(error)});
}

namespace {

// Run with an administrator's rights, a log is written only where no link a
// standard user could have made leads on the way to it: every folder on the
// way held and checked through the handle that holds it, and the log reached
// through the last one (journal rule J10). Without those rights, nothing is
// held and the log is reached by its path.
Checked<std::vector<HeldFolder>> HoldLogFolders(const std::wstring& logFile)
{
    // An empty list without an error means "go by the path"; callers tell it from a failure to
    // hold the folders through Found().
    if (!RunsElevated())
        return {{}, ERROR_SUCCESS};
    // Made a full path first, since a bare name such as "runs.log" has no folder part to hold.
    return HeldFolder::HoldTheWay(ExtractFileDir(FullPathName(logFile)), true);
}

const HeldFolder* LogFolderOf(const std::vector<HeldFolder>& way)
{
    // The last folder held is the one the log lies in. The pointer is good only while the list it
    // points into lives.
    return way.empty() ? nullptr : &way.back();
}

} // namespace

std::wstring OldLogName(const std::wstring& logFile)
{
    const std::wstring name = ExtractFileName(logFile);
    // Sought in the name alone, so that a dot in a folder's name is not taken for the extension's:
    // "D:\v1.2\runs" becomes "D:\v1.2\runs.old".
    const std::size_t dot = name.rfind(L'.');
    // Turns the dot's place in the name into one in the whole path. For "C:\a\runs.log" that is 13
    // - 8 + 4 = 9, just before ".log". A name that only starts with a dot counts as having no
    // extension, so ".log" becomes ".log.old".
    const std::size_t at = dot == std::wstring::npos || dot == 0 ? logFile.size() : logFile.size() - name.size() + dot;
    return logFile.substr(0, at) + L".old" + logFile.substr(at);
}

namespace {

// Only a plain file is moved, through the handle its size was read by and the
// folder held (or, where the way is not held, the log's folder held now): the
// log another run moved aside a moment ago, and the new one begun since, stay
// where they are. A log that another program holds unshared waits for the next run.
void MoveAsideWhenLarge(const std::wstring& logFile, const HeldFolder* folder, unsigned long long limit)
{
    // Declared outside the choice below because "through" may refer to its value until the end of
    // the function.
    const Checked<HeldFolder> own =
        folder ? Checked<HeldFolder>{} : HeldFolder::Hold(ExtractFileDir(FullPathName(logFile)), false);
    const HeldFolder& through = folder ? *folder : own.value;
    // DELETE access is what lets the file be renamed through this handle. Sharing everything keeps
    // other runs able to open the log meanwhile.
    const Checked<UniqueFile> file = through.OpenPlainFile(ExtractFileName(logFile), DELETE | FILE_READ_ATTRIBUTES,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    LARGE_INTEGER size{};
    // A log of exactly the limit stays. The size is taken before the new entry is added, so a log
    // may end up past the limit by that entry and is moved by a later run. Failing to move it is
    // not reported, and the entry is still appended.
    if (file.Found() && GetFileSizeEx(file.value.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > limit)
        through.Rename(file.value.get(), ExtractFileName(OldLogName(logFile)), true);
}

} // namespace

unsigned long OpenLog(const std::wstring& logFile, const PauseFor& pause)
{
    const Checked<std::vector<HeldFolder>> way = HoldLogFolders(logFile);
    if (!way.Found())
        return way.error;
    return OpenForAppending(logFile, LogFolderOf(way.value), pause);
}

std::wstring LogText(const LogEntry& entry)
{
    // Null when the run failed; each use below checks it first.
    const UpgradeReport* report = entry.report ? &*entry.report : nullptr;
    const bool check = report && report->kind == RunKind::Check, undo = report && report->kind == RunKind::Undo;
    std::wstring text =
        Concat({L"==== ", LocalTimeWithOffset(), L"  新表格升级 ", entry.programVersion, check ? L"  检查" : undo ? L"  撤销" : L"",
                L" ====\r\n计算机：", entry.computer, L"  账户：", entry.account, L"\r\n"});
    // A refused command line ends the entry here, since no run followed that could fill the other
    // lines.
    if (!entry.refusal.empty())
        return Concat({text, L"命令行：", entry.commandLine, L"\r\n结果：命令行有误，没有执行任何操作：", entry.refusal,
                       L"（退出代码 ", DecimalText(entry.exitCode.value_or(0)), L"）\r\n\r\n"});
    if (!entry.ignoredSwitches.empty()) {
        text += L"已忽略的开关（对本程序没有作用）：";
        for (std::size_t i = 0; i < entry.ignoredSwitches.size(); ++i)
            text += Concat({i == 0 ? L"" : L" ", entry.ignoredSwitches[i]});
        text += L"\r\n";
    }
    if (entry.nobodyCouldSee)
        text += L"无人能看到窗口（服务、会话 0 或无人登录时运行的任务），按 /S 无人值守运行\r\n";
    if (!entry.sourceFolder.empty())
        text += Concat({L"表格来源文件夹：", entry.sourceFolder, L"\r\n"});
    if (entry.sourceError != 0)
        text += Concat({L"无法读取表格来源文件夹：", ErrorText(entry.sourceError), L"\r\n"});
    // The hint to unpack first is given only when the source could not be read, and it is the
    // parent of the source folder that is tested.
    if (entry.sourceError != 0 && IsArchiveExtractionFolder(ExtractFileDir(entry.sourceFolder)))
        text += Concat({kUnpackFirstText, L"。\r\n"});
    if (report && report->installationFolder)
        text += InstallationLine(entry, *report->installationFolder);
    if (report && !report->missingFolder.empty())
        text += report->folderError == ERROR_PATH_NOT_FOUND
                    ? Concat({L"找不到文件夹：", report->missingFolder, L"\r\n"})
                    : FolderUnreadableText(report->missingFolder, report->folderError) + L"\r\n";
    if (report && !report->targetFolder.empty())
        text += Concat({L"目标文件夹：", report->targetFolder, L"\r\n"});
    if (report && report->leftoversRemoved > 0)
        text += Concat(
            {L"已删除上次中断的升级留下的临时文件 ", DecimalText(report->leftoversRemoved), L" 个\r\n"});
    if (report)
        for (const FormResult& form : report->forms)
            text += Concat({FormLine(form, report->holders, undo), L"\r\n"});
    if (report && !report->virtualStoreCopies.empty())
        text += Concat({VirtualStoreText(report->virtualStoreFolder, report->virtualStoreCopies), L"\r\n"});
    if (report && report->journalNotKept != ERROR_SUCCESS)
        text += Concat({NotUndoableText(report->journalNotKept), L"\r\n"});
    // Taken from the entry, not from the report, so it is logged even for a failed run that has no
    // report.
    text += RecordLine(entry.record);
    const std::wstring outcome = report ? entry.outcomeWords : Concat({L"升级失败：", entry.failure});
    const std::wstring exitCode =
        entry.exitCode ? Concat({L"（退出代码 ", DecimalText(*entry.exitCode), L"）"}) : std::wstring();
    // The empty line at the end separates this entry from the next one in the file.
    text += Concat({L"结果：", outcome, exitCode, L"\r\n\r\n"});
    return text;
}

// journal rule J10
unsigned long AppendToLog(const std::wstring& logFile, unsigned long long limit, const LogEntry& entry,
                          const PauseFor& pause)
{
    const Checked<std::vector<HeldFolder>> way = HoldLogFolders(logFile);
    if (!way.Found())
        return way.error;
    // Before the append, so that the entry goes into the new log and not the one moved aside. Both
    // steps use the same held folder.
    MoveAsideWhenLarge(logFile, LogFolderOf(way.value), limit);
    return AppendShared(logFile, LogFolderOf(way.value), kUtf8Mark, Utf8(LogText(entry)), pause);
}
