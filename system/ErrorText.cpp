#include "system/ErrorText.h"

#include "system/Text.h"

#include <windows.h>

namespace {

std::wstring FormatSystemMessage(DWORD errorCode, DWORD languageId)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, errorCode, languageId, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

} // namespace

std::wstring ErrorText(unsigned long error)
{
    switch (error) {
    case kNotAPlainFile: return L"它是链接或另一个文件的硬链接，不会经由它读写";
    case kJournalNotTrusted: return L"不是本程序写的撤销日志";
    default: break;
    }
    // Chinese first: the program speaks Chinese whatever the system's own language.
    std::wstring text = FormatSystemMessage(error, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    if (text.empty())
        text = FormatSystemMessage(error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
    if (text.empty())
        text = L"系统错误 " + DecimalText(static_cast<long>(error));
    return text;
}
