#include "window/FileListBox.h"

#include "system/ErrorText.h"
#include "system/Exceptions.h"
#include "files/FileSearch.h"
#include "system/Path.h"
#include "system/Text.h"

int TFileListBox::TItems::Count() const
{
    return static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
}

std::wstring TFileListBox::TItems::operator[](int index) const
{
    const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR)
        throw Exception(L"列表索引越界 (" + DecimalText(index) + L")");
    // One character more than the length, for the terminator LB_GETTEXT writes; the resize then
    // drops it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void TFileListBox::CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    DWORD style = WS_VSCROLL | WS_HSCROLL | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_DISABLENOSCROLL;
    if (layout.sorted)
        style |= LBS_SORT;
    CreateChild(parent, L"LISTBOX", std::wstring(layout.accessibleName), style, WS_EX_CLIENTEDGE, layout, scale,
                font);
    // An entry without a mask keeps the one already set.
    if (!layout.mask.empty())
        mask_ = layout.mask;
}

void TFileListBox::Place(const ControlLayout& layout, const LayoutScale& scale, HFONT font) const
{
    TControl::Place(layout, scale, font);
    // Sent after the base class has set the font, so this height has the last word; 0 leaves the
    // list box's own.
    if (layout.itemHeight > 0)
        Send(LB_SETITEMHEIGHT, 0, scale(layout.itemHeight));
}

void TFileListBox::ApplyFilePath(const std::wstring& folder)
{
    Send(LB_RESETCONTENT);
    directory_.clear();
    const Checked<std::wstring> entered = EnterFolder(folder);
    if (!entered.Found())
        throw EInOutError(Concat({L"无法打开文件夹 \"", folder, L"\" (", ErrorText(entered.error), L")"}),
                          entered.error);
    directory_ = entered.value;
    Send(WM_SETREDRAW, FALSE);
    for (const std::wstring& name : FindFiles(directory_, mask_).value)
        Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Send(WM_SETREDRAW, TRUE);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TFileListBox::SetItemIndex(int index)
{
    // An index of -1 clears the selection.
    Send(LB_SETCURSEL, static_cast<WPARAM>(index));
}
