#include "upgrade/UpgradeLog.h"

#include "platform/Exceptions.h"
#include "platform/Handles.h"
#include "platform/Utf8.h"
#include "res/Version.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Opens the log for appending; new says whether it was just created.
UniqueFile OpenLog(const std::wstring& logFile, bool& created)
{
    UniqueFile log(CreateFileW(logFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    created = log && GetLastError() != ERROR_ALREADY_EXISTS;
    return log;
}

bool Write(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::wstring Now()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[32]{};
    wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    return text;
}

std::wstring OutcomeText(const UpgradeReport& report)
{
    const std::wstring counts = CountsText(report.forms);
    switch (report.outcome) {
    case UpgradeOutcome::Installed: return L"升级成功，" + counts;
    case UpgradeOutcome::SomeFailed: return L"升级没有全部完成，" + counts;
    case UpgradeOutcome::NoForms: return L"没有找到表格文件，没有安装任何表格";
    case UpgradeOutcome::NotInstalled: return L"本台计算机上没有安装 Tarvenzo3.0";
    case UpgradeOutcome::Declined: break;
    }
    return L"没有确认升级，没有安装任何表格";
}

} // namespace

bool CanAppendToLog(const std::wstring& logFile)
{
    bool created = false;
    UniqueFile log = OpenLog(logFile, created);
    return log && (!created || Write(log.get(), kUtf8Mark));
}

std::wstring LogText(const LogEntry& entry)
{
    std::wstring text = L"==== " + Now() + L"  新表格升级 " + L"" PROGRAM_VERSION_TEXT + L" ====\r\n";
    text += L"表格来源文件夹：" + entry.sourceFolder + L"\r\n";
    const UpgradeReport* report = entry.report ? &*entry.report : nullptr;
    if (report && report->installationFolder)
        text += L"安装文件夹：" + *report->installationFolder +
                (entry.folderGiven ? std::wstring(L"（命令行 /DIR 指定）")
                                   : L"（注册表 HKLM\\" + std::wstring(kInstallationKey) + L" 的 " + kAppPathValue +
                                         L"）") +
                L"\r\n";
    if (report && !report->targetFolder.empty())
        text += L"目标文件夹：" + report->targetFolder + L"\r\n";
    if (report && report->leftoversRemoved > 0)
        text += L"已删除上次中断的升级留下的临时文件 " + std::to_wstring(report->leftoversRemoved) + L" 个\r\n";
    if (report)
        for (const FormResult& form : report->forms)
            text += (form.error == ERROR_SUCCESS ? L"已安装：" + form.name
                                                 : L"未能安装：" + form.name + L"：" + SystemErrorText(form.error)) +
                    L"\r\n";
    const std::wstring outcome = report ? OutcomeText(*report) : L"升级失败：" + entry.failure;
    text += L"结果：" + outcome + L"（退出代码 " + std::to_wstring(entry.exitCode) + L"）\r\n\r\n";
    return text;
}

bool AppendToLog(const std::wstring& logFile, const LogEntry& entry)
{
    bool created = false;
    UniqueFile log = OpenLog(logFile, created);
    return log && (!created || Write(log.get(), kUtf8Mark)) && Write(log.get(), Utf8(LogText(entry)));
}
