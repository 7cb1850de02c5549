#include "ui/Switches.h"

#include <windows.h>

namespace {

bool SameCaseless(const std::wstring& a, const wchar_t* b)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b, -1) ==
           CSTR_EQUAL;
}

// Sets a switch's value once; a second time is an error.
template <class Value>
void SetOnce(Value& slot, Value value, bool given, const std::wstring& argument, std::wstring& error)
{
    if (given && error.empty())
        error = L"开关 " + argument + L" 重复出现";
    slot = std::move(value);
}

} // namespace

ParsedSwitches ParseSwitches(const std::vector<std::wstring>& arguments)
{
    ParsedSwitches parsed;
    Switches& s = parsed.switches;
    std::wstring& error = parsed.error;
    for (const std::wstring& argument : arguments) {
        const bool isSwitch = argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-');
        const std::wstring body = isSwitch ? argument.substr(1) : L"";
        const std::size_t equals = body.find(L'=');
        const std::wstring name = body.substr(0, equals);
        const std::wstring value = equals == std::wstring::npos ? L"" : body.substr(equals + 1);
        const bool hasValue = equals != std::wstring::npos;

        if (!isSwitch) {
            if (error.empty())
                error = L"无法识别的参数：" + argument;
        } else if (!hasValue && SameCaseless(name, L"S")) {
            SetOnce(s.silent, true, s.silent, argument, error);
        } else if (!hasValue && (name == L"?" || SameCaseless(name, L"H"))) {
            SetOnce(s.help, true, s.help, argument, error);
        } else if (hasValue && SameCaseless(name, L"LOG")) {
            SetOnce(s.logFile, std::optional<std::wstring>(value), s.logFile.has_value(), argument, error);
            if (value.empty() && error.empty())
                error = L"开关 /LOG= 后面缺少日志文件";
        } else if (hasValue && SameCaseless(name, L"DIR")) {
            SetOnce(s.installationFolder, std::optional<std::wstring>(value), s.installationFolder.has_value(),
                    argument, error);
            if (value.empty() && error.empty())
                error = L"开关 /DIR= 后面缺少安装文件夹";
        } else if (error.empty()) {
            error = L"无法识别的开关：" + argument;
        }
    }
    return parsed;
}

std::wstring UsageText(const std::wstring& error)
{
    std::wstring text = error.empty() ? L"" : error + L"\n\n";
    text += L"用法：Project1.exe [/S] [/LOG=日志文件] [/DIR=安装文件夹]\n"
            L"\n"
            L"/S\t静默升级：不显示窗口和任何提示，直接安装全部表格后退出。\n"
            L"/LOG=文件\t把升级经过追加写入该日志文件（UTF-8）。\n"
            L"/DIR=文件夹\t使用该安装文件夹，不读取注册表；表格安装到其中的 System 文件夹。\n"
            L"/? 或 /H\t显示本说明。\n"
            L"开关不区分大小写，也可以用 - 开头；含空格的路径请加引号。\n"
            L"\n"
            L"退出代码：\n"
            L"0\t全部表格已安装\n"
            L"1\t本台计算机上没有安装 Tarvenzo3.0\n"
            L"2\t无法读取安装记录（类型错误等）\n"
            L"3\t有表格未能安装\n"
            L"4\t没有找到表格文件\n"
            L"5\t窗口关闭前没有完成任何一次升级\n"
            L"6\t命令行有误";
    return text;
}
