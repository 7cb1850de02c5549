// Shows the program at work on a machine with no display: starts it, clicks
// "升级", answers "是", and prints every box's text, with screenshots on the way,
// the last at 144 dpi.
//   demo_driver.exe PROGRAM
#include "system/Utf8.h"
#include "tests/e2e/Driver.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

void Print(const std::wstring& text)
{
    std::printf("%s\n", Utf8(text).c_str());
    std::fflush(stdout);
}

void PrintBox(const char* when, const MessageBoxSeen& box)
{
    std::printf("%s: a box with the %s icon, titled ", when, Name(box.icon));
    Print(L"\"" + box.caption + L"\", says:\n    " + box.text);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_driver.exe PROGRAM\n");
        return 2;
    }
    try {
        RunningProgram app(argv[1]);
        const HWND main = app.WaitForMainWindow();
        std::printf("The window is open with %zu forms listed.\n", app.ListEntries().size());
        SaveScreenshot(main, L"demo-1-window");

        app.ClickUpgrade();
        MessageBoxSeen box = app.WaitForBox();
        PrintBox("After clicking 升级", box);
        SaveScreenshot(box.window, L"demo-2-confirmation");
        if (box.buttons.size() == 2) { // the confirmation: answer 是 (Yes)
            app.Answer(box, IDYES);
            box = app.WaitForBox();
            PrintBox("After answering 是", box);
            SaveScreenshot(main, L"demo-3-progress-done");
            SaveScreenshot(box.window, L"demo-4-result");
        }
        app.Answer(box, box.buttons.front());
        app.WaitUntilIdle();
        std::printf("The bar stands at %d of %d.\n", app.BarPosition(), app.BarMax());
        // As on a monitor at 150%, where Windows tells the window of its resolution.
        app.MoveToMonitorOfDpi(144);
        SaveScreenshot(main, L"demo-5-window-144dpi");
        std::printf("At 144 dpi the window is laid out again.\n");
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "demo: %s\n", failure.what());
        return 1;
    }
}
