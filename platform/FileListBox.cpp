/*
 * Fills a system list box with the names of the files in one folder that fit a mask. ApplyFilePath
 * makes the folder the process's current directory, keeps its path in directory_ and lets Fill add
 * the names; FileName later joins that path with the selected item. The names live in the list box
 * itself, so counts, texts and the selection are asked of it by message.
 */
#include "platform/FileListBox.h"

#include "platform/Exceptions.h"
#include "platform/Handles.h"
#include "platform/Path.h"
#include "platform/Wildcard.h"

namespace {

std::wstring CurrentDirectory()
{
    // The first call returns the size with the terminating null, the second the length without it.
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

bool IsListedFile(const WIN32_FIND_DATAW& found)
{
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

} // namespace

int TFileListBox::TItems::Count() const
{
    return static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
}

std::wstring TFileListBox::TItems::operator[](int index) const
{
    const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR)
        throw Exception(L"列表索引越界 (" + std::to_wstring(index) + L")");
    // One character more for the null that LB_GETTEXT writes but does not count.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void TFileListBox::CreateFrom(HWND parent, int id, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    DWORD style = WS_VSCROLL | WS_HSCROLL | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_DISABLENOSCROLL;
    if (layout.sorted)
        style |= LBS_SORT;
    CreateChild(parent, id, L"LISTBOX", L"", style, WS_EX_CLIENTEDGE, layout, scale, font);
    if (layout.itemHeight > 0)
        Send(LB_SETITEMHEIGHT, 0, scale(layout.itemHeight));
    // An empty layout mask leaves mask_ as it was.
    if (!layout.mask.empty())
        mask_ = layout.mask;
}

void TFileListBox::ApplyFilePath(const std::wstring& folder)
{
    // Cleared first, so that a failed change of folder leaves an empty list and no path, not the
    // old folder's entries.
    Send(LB_RESETCONTENT);
    directory_.clear();
    if (!SetCurrentDirectoryW(folder.c_str())) {
        const DWORD error = GetLastError();
        throw EInOutError(L"无法打开文件夹 \"" + folder + L"\" (" + SystemErrorText(error) + L")");
    }
    directory_ = CurrentDirectory();
    Fill();
}

void TFileListBox::Fill()
{
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW((IncludeTrailingSeparator(directory_) + mask_).c_str(), &found));
    if (!search)
        return;
    // Drawing is off while names are added, which saves a repaint for each; the list is then
    // invalidated as a whole.
    Send(WM_SETREDRAW, FALSE);
    do {
        // The system's search also matches short 8.3 names ("x.tqfa" for "*.tqf"):
        // only names that match the mask themselves are listed.
        if (IsListedFile(found) && MatchesMask(found.cFileName, mask_))
            Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
    } while (FindNextFileW(search.get(), &found));
    Send(WM_SETREDRAW, TRUE);
    InvalidateRect(Handle(), nullptr, TRUE);
}

int TFileListBox::ItemIndex() const
{
    return static_cast<int>(Send(LB_GETCURSEL));
}

void TFileListBox::SetItemIndex(int index)
{
    Send(LB_SETCURSEL, static_cast<WPARAM>(index));
}

std::wstring TFileListBox::FileName() const
{
    const int index = ItemIndex();
    // With nothing selected LB_GETCURSEL gives LB_ERR, which is -1.
    if (index < 0)
        return {};
    return IncludeTrailingSeparator(directory_) + Items()[index];
}
