#pragma once
// The main window's layout: the window's properties and each control's, in tab order.
#include "upgrade/FormList.h"
#include "window/Layout.h"

#include <array>

// The controls' ids, by which the main form binds its fields. They start at 100,
// clear of IDOK and IDCANCEL, which Enter and Esc send.
enum MainFormControlId : int {
    kFileListBox1Id = 100,
    kButton1Id,
    kProgressBar1Id,
    kMemo1Id,
};

inline constexpr std::array kMainFormControls{
    ControlLayout{
        .id = kFileListBox1Id,
        .left = 8, .top = 8, .width = 145, .height = 135,
        .tabStop = true,
        .accessibleName = L"要升级的表格",
        .mask = kFormMask,
        .itemHeight = 13,
        .sorted = true,
    },
    ControlLayout{
        .id = kButton1Id,
        .left = 264, .top = 124, .width = 75, .height = 25,
        .tabStop = true,
        .text = L"升级",
    },
    ControlLayout{
        .id = kProgressBar1Id,
        .left = 7, .top = 151, .width = 337, .height = 17,
        .tabStop = false,
        .accessibleName = L"升级进度",
        .min = 0, .max = 40, .step = 1, .position = 0,
        .smooth = true,
    },
    ControlLayout{
        .id = kMemo1Id,
        .left = 160, .top = 8, .width = 185, .height = 105,
        .tabStop = false,
        .text = L"    根所国家规范新要求，我们\r\n"
                L"\r\n"
                L"及时对软件中部分检验批表格进\r\n"
                L"\r\n"
                L"行了调整（共40张），请进行表\r\n"
                L"\r\n"
                L"格升级！",
        .accessibleName = L"说明",
        .readOnly = true,
        .border = false,
        .wordWrap = false,
        .color = COLOR_BTNFACE,
    },
};

inline constexpr FormLayout kMainFormLayout{
    .className = L"TMainForm",
    .caption = L"新表格升级",
    .clientWidth = 350, .clientHeight = 176,
    .color = COLOR_BTNFACE,
    .font = {.name = L"宋体", .height = -13, .charset = ANSI_CHARSET},
    .controls = kMainFormControls,
};
