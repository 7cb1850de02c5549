/*
 * Turns failures into wide text for the user. Error codes go to the system's message table, first
 * in Chinese, then in the default language, and end as a bare number if neither has a text. A
 * caught exception is rethrown and sorted by type, so that the program's own messages pass
 * unchanged and others are converted from ANSI.
 */
#include "system/Exceptions.h"

#include "system/Text.h"

#include <windows.h>

#include <new>

Exception::Exception(std::wstring message) : message_(std::move(message)) {}

const char* Exception::what() const noexcept
{
    return "Exception (the message is wide text: see Message())";
}

namespace {

std::wstring AnsiToWide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The length counts the terminator, dropped below; when conversion fails, the one character
    // kept here lets that step leave an empty text.
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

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

std::wstring SystemErrorText(unsigned long errorCode)
{
    // Chinese first: the program speaks Chinese whatever the system's own language.
    std::wstring text = FormatSystemMessage(errorCode, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    if (text.empty())
        text = FormatSystemMessage(errorCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
    if (text.empty())
        text = L"系统错误 " + DecimalText(static_cast<long>(errorCode));
    return text;
}

std::wstring CurrentFailureMessage() noexcept
{
    try {
        // With no exception being handled, this would end the program.
        throw;
    } catch (const Exception& failure) {
        return failure.Message();
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& failure) {
        try {
            // Conversion allocates and may throw in turn; control then reaches the out-of-memory
            // text at the end, as it does for bad_alloc.
            return AnsiToWide(failure.what());
        } catch (...) {
        }
    } catch (...) {
        return L"未知错误";
    }
    return L"内存不足";
}
