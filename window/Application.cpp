#include "window/Application.h"

#include "system/Path.h"
#include "window/MessageLoop.h"

TApplication Application;

void TApplication::Adopt(TForm& form)
{
    const bool isMain = mainForm_ == nullptr;
    if (isMain)
        mainForm_ = &form;
    form.OnFailure = [this](const std::wstring& message) { ShowException(message); };
    if (isMain)
        form.OnDestroy = [] { PostQuitMessage(0); };
}

void TApplication::Run()
{
    // With no form created there is nothing to close, so the loop is not entered.
    if (!mainForm_)
        return;
    mainForm_->Show();
    while (HandleNextMessage(mainForm_->Handle()))
        ;
}

std::wstring TApplication::ExeName() const
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut: double the buffer and ask
        // again.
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

void TApplication::ShowException(const std::wstring& message) const noexcept
{
    try {
        const HWND owner = mainForm_ ? mainForm_->Handle() : nullptr;
        MessageBoxW(owner, ErrorReportText(message).c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {
        // Building the text or title may throw; this box uses literals only.
        MessageBoxW(nullptr, L"内存不足", L"", MB_OK | MB_ICONERROR);
    }
}

std::wstring DefaultApplicationTitle(const std::wstring& exeName)
{
    std::wstring title = ExtractFileName(exeName);
    // SETUP.NEW.EXE becomes SETUP, then Setup.
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1)
        CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

std::wstring ErrorReportText(std::wstring message)
{
    // "Failed" gains a stop; "Failed!" does not, as ! sorts before it.
    if (!message.empty() && message.back() > L'.')
        message += L'.';
    return message;
}
