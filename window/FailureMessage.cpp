#include "window/FailureMessage.h"

#include "system/Exceptions.h"

#include <windows.h>

#include <new>

namespace {

std::wstring AnsiToWide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

} // namespace

std::wstring CurrentFailureMessage() noexcept
{
    try {
        throw;
    } catch (const Exception& failure) {
        return failure.Message();
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& failure) {
        try {
            return AnsiToWide(failure.what());
        } catch (const std::bad_alloc&) {
        }
    } catch (...) {
        return L"未知错误";
    }
    return L"内存不足";
}
