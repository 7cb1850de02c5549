/*
 * Runs the main form's message loop and turns exceptions from event handlers into message boxes.
 * HandleEvent sorts a failure by type and passes its text to ShowException, which words it through
 * ErrorReportText and takes the caption from Title, worked out anew from the executable's path.
 */
#include "platform/Application.h"

#include "platform/Exceptions.h"
#include "platform/Path.h"

TApplication Application;

namespace {

std::wstring AnsiToWide(const char* text)
{
    // With -1 as the length the count includes the terminating null, which the last resize drops;
    // a failed conversion gives an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

} // namespace

void TApplication::Initialize()
{
    // Nothing to prepare: every control the layer offers is a system class or its own.
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the form's controls.
        if (mainForm_->Handle() && IsDialogMessageW(mainForm_->Handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring TApplication::ExeName() const
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring TApplication::Title() const
{
    return DefaultApplicationTitle(ExeName());
}

void TApplication::HandleEvent(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const Exception& failure) {
        ShowException(failure.Message());
    } catch (const std::bad_alloc&) {
        ShowException(L"内存不足");
    } catch (const std::exception& failure) {
        ShowException(AnsiToWide(failure.what()));
    } catch (...) {
        ShowException(L"未知错误");
    }
}

void TApplication::ShowException(const std::wstring& message) const noexcept
{
    try {
        const HWND owner = mainForm_ ? mainForm_->Handle() : nullptr;
        MessageBoxW(owner, ErrorReportText(message).c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {
        // Building the text can itself run out of memory, so this fallback uses literals alone.
        MessageBoxW(nullptr, L"内存不足", L"", MB_OK | MB_ICONERROR);
    }
}

std::wstring DefaultApplicationTitle(const std::wstring& exeName)
{
    std::wstring title = ExtractFileName(exeName);
    // "PROJECT.EXE" ends up as "Project".
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1)
        CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

std::wstring ErrorReportText(std::wstring message)
{
    // "Disk full" gains a full stop; "Done!" does not, as '!' sorts before it.
    if (!message.empty() && message.back() > L'.')
        message += L'.';
    return message;
}
