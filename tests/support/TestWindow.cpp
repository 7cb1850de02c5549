/*
 * Builds a top-level window that is never shown and puts a real file list and progress bar in it,
 * both with the same scale and font.
 */
#include "tests/support/TestWindow.h"

#include <stdexcept>

ListAndBar::ListAndBar()
{
    // STATIC is a class the system registers itself, so the test needs no window class of its own.
    window_.reset(CreateWindowExW(0, L"STATIC", L"test host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    if (!window_)
        throw std::runtime_error("cannot create the test window");
    // Window and font come first because both CreateFrom calls take their handles.
    font_.reset(GetStockObject(DEFAULT_GUI_FONT));
    const LayoutScale scale{};
    list.CreateFrom(window_.get(),
                    ControlLayout{.id = 100, .left = 8, .top = 8, .width = 145, .height = 135,
                                  .mask = L"*.tqf", .itemHeight = 13, .sorted = true},
                    scale, static_cast<HFONT>(font_.get()));
    bar.CreateFrom(window_.get(),
                   ControlLayout{.id = 101, .left = 7, .top = 151, .width = 337, .height = 17,
                                 .tabStop = false, .max = 40, .smooth = true},
                   scale, static_cast<HFONT>(font_.get()));
}
