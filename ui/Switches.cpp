/*
 * Turns the command line into Switches plus an error text, and builds the texts of the help box.
 * ReadCommandLine splits the line, has ParseSwitches read the arguments, looks for a silent switch
 * once more among the plain words, and then completes the paths. An error does not stop the
 * parsing: later switches still take effect, so the caller knows whether a refused line may show a
 * box. An empty error text means the line is good.
 */
#include "ui/Switches.h"

#include "res/Version.h"
#include "system/CommandLine.h"
#include "system/ErrorText.h"
#include "system/Exceptions.h"
#include "system/Path.h"
#include "system/Text.h"
#include "upgrade/FormSet.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <algorithm>

namespace {

// /S, and the other installers' spellings of it that administrators type.
bool IsSilentSwitch(const std::wstring& word)
{
    // A lone "/" or "-" is too short to be a switch.
    if (word.size() < 2 || (word[0] != L'/' && word[0] != L'-'))
        return false;
    // The whole rest must match a spelling, so "/S=1" is not silent and ends as an unknown switch
    // in ParseSwitches.
    const std::wstring name = word.substr(1);
    for (const wchar_t* spelling : {L"S", L"SILENT", L"VERYSILENT", L"QUIET", L"Q", L"QN"})
        if (SameCaseless(name, spelling))
            return true;
    return false;
}

// Switches that installers' silent command lines carry, which ask for nothing
// this program would do otherwise: it never restarts the computer, shows no box
// in a silent run, and has no "this will install" prompt.
bool IsSwitchWithoutEffect(const std::wstring& name)
{
    // The name comes without its prefix, so "/SP-" arrives as "SP-" with its final hyphen.
    for (const wchar_t* spelling : {L"NORESTART", L"SUPPRESSMSGBOXES", L"SP-"})
        if (SameCaseless(name, spelling))
            return true;
    return false;
}

// Sets a switch's value once; a second time is an error.
template <class Value>
void SetOnce(Value& slot, Value value, bool given, const std::wstring& argument, std::wstring& error)
{
    // An earlier error is kept, so the message names the first thing wrong. The slot takes the new
    // value even then.
    if (given && error.empty())
        error = L"开关 " + argument + L" 重复出现";
    slot = std::move(value);
}

void SetPathOnce(std::optional<std::wstring>& slot, const std::wstring& value, const std::wstring& argument,
                 const wchar_t* missingText, std::wstring& error)
{
    // has_value() is read before SetOnce fills the slot, so it tells whether an earlier argument
    // set it. An empty value fills the slot too and is reported next.
    SetOnce(slot, std::optional<std::wstring>(value), slot.has_value(), argument, error);
    if (value.empty() && error.empty())
        error = missingText;
}

// Whole seconds from 1 to 3600, in decimal digits only; 0 for anything else.
unsigned long SecondsOf(const std::wstring& value)
{
    unsigned long seconds = 0;
    for (const wchar_t c : value) {
        // Testing the size before each multiplication keeps the number from overflowing: it can
        // reach at most 3600 * 10 + 9 = 36009. "3601" passes the loop and is turned into 0 at the
        // end, "007" gives 7, and an empty value gives 0.
        if (c < L'0' || c > L'9' || seconds > 3600)
            return 0;
        seconds = seconds * 10 + static_cast<unsigned long>(c - L'0');
    }
    return seconds <= 3600 ? seconds : 0;
}

void MakeFull(std::optional<std::wstring>& path)
{
    // An empty path has already been reported by SetPathOnce and stays empty.
    if (path && !path->empty())
        path = FullPathName(*path);
}

// A folder given as "C:\Host\" is the folder C:\Host: its texts and paths then
// show one backslash before "System", not two. A drive's root keeps its
// backslash: "C:" alone is that drive's current folder, "\\?\C:" its volume.
void DropTrailingSeparators(std::optional<std::wstring>& folder)
{
    if (!folder)
        return;
    // A backslash that follows another one is left alone, so the loop never cuts into a pair such
    // as a leading "\\". The size test keeps the look at the second last character in range.
    while (folder->size() > 1 && folder->back() == L'\\' && (*folder)[folder->size() - 2] != L'\\' &&
           !IsDriveRoot(*folder))
        folder->pop_back();
}

} // namespace

// Tries each argument against the switches in turn. The order of the tests matters: a stray quote
// and a word without prefix are ruled out before any name is compared.
ParsedSwitches ParseSwitches(const std::vector<std::wstring>& arguments)
{
    ParsedSwitches parsed;
    Switches& s = parsed.switches;
    std::wstring& error = parsed.error;
    bool waitGiven = false;
    for (const std::wstring& argument : arguments) {
        const bool isSwitch = argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-');
        const std::wstring body = isSwitch ? argument.substr(1) : L"";
        // Only the first "=" splits, so "/LOG=a=b.txt" has the name LOG and the value a=b.txt.
        // Without one, equals is npos and the name is the whole body.
        const std::size_t equals = body.find(L'=');
        const std::wstring name = body.substr(0, equals);
        const std::wstring value = equals == std::wstring::npos ? L"" : body.substr(equals + 1);
        const bool hasValue = equals != std::wstring::npos;

        // A quote still inside an argument is refused here, before it could become part of a path.
        if (argument.find(L'"') != std::wstring::npos) {
            if (error.empty())
                error = L"引号不成对：" + argument;
        } else if (!isSwitch) {
            if (error.empty())
                error = L"无法识别的参数：" + argument;
        } else if (IsSilentSwitch(argument)) {
            // Set directly, not through SetOnce, so "/S /QUIET" is no repetition.
            s.silent = true;
        } else if (!hasValue && IsSwitchWithoutEffect(name)) {
            // Kept as typed, prefix included, for the log entry.
            s.ignored.push_back(argument);
        } else if (!hasValue && SameCaseless(name, L"CHECK")) {
            SetOnce(s.check, true, s.check, argument, error);
        } else if (!hasValue && (name == L"?" || SameCaseless(name, L"H") || SameCaseless(name, L"HELP"))) {
            SetOnce(s.help, true, s.help, argument, error);
        } else if (!hasValue && SameCaseless(name, L"UNDO")) {
            SetOnce(s.undo, true, s.undo, argument, error);
        } else if (!hasValue && SameCaseless(name, L"UPGRADE")) {
            SetOnce(s.upgradeNow, true, s.upgradeNow, argument, error);
        } else if (!hasValue && SameCaseless(name, L"FORCE")) {
            SetOnce(s.force, true, s.force, argument, error);
        } else if (hasValue && SameCaseless(name, L"LOG")) {
            SetPathOnce(s.logFile, value, argument, L"开关 /LOG= 后面缺少日志文件", error);
        } else if (hasValue && SameCaseless(name, L"DIR")) {
            SetPathOnce(s.installationFolder, value, argument, L"开关 /DIR= 后面缺少安装文件夹", error);
        } else if (hasValue && SameCaseless(name, L"WAIT")) {
            // Zero seconds also stands for a refused value, so waitGiven remembers that the switch
            // appeared at all. The check against /CHECK below relies on it too.
            SetOnce(s.waitSeconds, SecondsOf(value), s.waitSeconds != 0 || waitGiven, argument, error);
            waitGiven = true;
            if (s.waitSeconds == 0 && error.empty())
                error = L"开关 /WAIT= 的值必须是 1 到 3600 之间的秒数：" + argument;
        } else if (error.empty()) {
            // Also reached by a known switch in the wrong form, such as "/CHECK=1" or "/DIR"
            // without a value.
            error = L"无法识别的开关：" + argument;
        }
    }
    // Combinations are judged after the loop, so the order of the switches on the line makes no
    // difference. Each test needs an empty error, so the first conflict found is the one reported.
    if (error.empty() && s.undo && s.check)
        error = L"开关 /UNDO 与 /CHECK 不能同时使用";
    if (error.empty() && s.upgradeNow && (s.undo || s.check))
        error = L"开关 /UPGRADE 不能与 /UNDO 或 /CHECK 一起使用";
    if (error.empty() && s.force && !s.undo)
        error = L"开关 /FORCE 只能与 /UNDO 一起使用";
    if (error.empty() && s.check && waitGiven)
        error = L"开关 /WAIT= 不能与 /CHECK 一起使用：检查不会等待";
    return parsed;
}

ParsedSwitches ReadCommandLine(const std::wstring& commandLine)
{
    ParsedSwitches parsed = ParseSwitches(CommandLineArguments(commandLine));
    // Windows would run the rest of the line into the quoted value.
    if (HasUnpairedQuote(commandLine))
        parsed.error = L"命令行中的引号不成对";
    // A silent switch among these words counts even if ParseSwitches met none, so that a line
    // about to be refused shows no box.
    const std::vector<std::wstring> words = CommandLineWords(commandLine);
    parsed.switches.silent = parsed.switches.silent || std::any_of(words.begin(), words.end(), IsSilentSwitch);
    // Before anything changes the current folder.
    MakeFull(parsed.switches.logFile);
    // Complete the folder first: the drive root test then sees a full path, and a final backslash
    // that survives the completion is still dropped.
    MakeFull(parsed.switches.installationFolder);
    DropTrailingSeparators(parsed.switches.installationFolder);
    return parsed;
}

// Nothing ties this text to ParseSwitches or to the exit code constants, so a new switch, limit or
// code has to be entered here by hand. With an empty error the text starts at the usage line,
// without blank lines before it.
std::wstring UsageText(const std::wstring& error)
{
    // The usage, every switch and exit code; the error, when there is one, first.
    return Concat({error, error.empty() ? L"" : L"\n\n",
                   L"用法：Project1.exe [/S] [/CHECK] [/LOG=日志文件] [/DIR=安装文件夹] [/WAIT=秒数]\n"
                   L"　　　Project1.exe /UNDO [/FORCE] [/S] [/LOG=日志文件] [/DIR=安装文件夹]\n"
                   L"\n"
                   L"/S\t静默升级：不显示窗口和任何提示，直接安装全部表格后退出。"
                   L"/SILENT、/VERYSILENT、/QUIET、/Q、/QN 同 /S；无人能看到窗口时（服务、会话 0）也按 /S 运行。"
                   L"其他安装程序的 /NORESTART、/SUPPRESSMSGBOXES、/SP- 对本程序没有作用，接受并记入日志。\n"
                   L"/CHECK\t只检查表格是否已是最新，不写入任何文件，不显示窗口。\n"
                   L"/LOG=文件\t把升级经过追加写入该日志文件（UTF-8）。"
                   L"没有 /LOG 的静默升级写入 %WINDIR%\\Logs\\FormUpgrade.log（无权写入时为 %TEMP%\\FormUpgrade.log，SYSTEM 除外），"
                   L"超过 1 MiB 时改名为 FormUpgrade.old.log。\n"
                   L"/DIR=文件夹\t使用该安装文件夹，不读取注册表；表格安装到其中的 System 文件夹。\n"
                   L"/WAIT=秒数\t静默升级或撤销时，表格正被其他程序使用则最多等待这么久（1 到 3600 秒，不能与 /CHECK 一起使用），每隔几秒重试一次。\n"
                   L"/UPGRADE\t打开窗口后立即开始升级，如同单击\"升级\"（窗口为取得管理员权限而重新启动时使用）。\n"
                   L"/UNDO\t撤销上一次升级（只撤销本程序旁边这些表格的升级）：恢复被替换的表格，删除新增的表格，恢复安装记录。\n"
                   L"/FORCE\t与 /UNDO 一起使用：升级后又被改动过的表格也恢复。\n"                   L"/?、/H 或 /HELP\t显示本说明。\n"
                   L"开关不区分大小写，也可以用 - 开头；含空格的路径请加引号；相对路径从启动时的当前文件夹算起。\n"
                   L"\n"
                   L"退出代码：\n"
                   L"0\t全部表格已安装（检查：全部已是最新）\n"
                   L"1\t本台计算机上没有安装 ",
                   kProductName,
                   L"\n"
                   L"2\t无法读取安装记录（类型错误等；无人确认时 AppPath 为空）\n"
                   L"3\t有表格未能安装（检查：有表格无法读取）\n"
                   L"4\t没有找到表格文件\n"
                   L"5\t窗口关闭前没有完成任何一次升级\n"
                   L"6\t命令行有误\n"
                   L"7\t检查：有表格需要升级\n"
                   L"1618\t未能安装的表格都正被其他程序使用，请稍后重试"});
}

// Reads the forms beside the program at each call, so the text describes what is in the folder
// now.
std::wstring AboutText(const std::wstring& exeDir)
{
    const FormList forms = ReadFormList(exeDir);
    std::wstring formSet;
    if (forms.names.empty()) {
        formSet = Concat({L"没有找到表格文件：", forms.folder});
    } else {
        const FormSetId id = FormSetIdOf(forms);
        // An empty id means that a form could not be read; that form and the system's error then
        // take the place of the id and the number of forms.
        formSet = id.id.empty() ? Concat({L"无法读取表格 ", id.unreadableForm, L"：", ErrorText(id.error)})
                                : Concat({id.id, L"（", DecimalText(static_cast<long>(forms.names.size())), L" 个表格）"});
    }
    return Concat({L"版本：", L"" PROGRAM_VERSION_TEXT, L"\n表格集：", formSet});
}
