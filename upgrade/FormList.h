#pragma once
// The form list: the form files that travel beside the program.
#include "platform/FileListBox.h"

#include <string>
#include <vector>

// The folder beside the program that holds the form files, and their mask.
inline constexpr wchar_t kSourceFolderName[] = L"北京建安部分改动表格";
inline constexpr wchar_t kFormMask[] = L"*.tqf";

// The program folder followed by a backslash and the source folder's name,
// joined as plain text.
std::wstring SourceFolder(const std::wstring& exeDir);

// The forms an upgrade installs: the folder they were listed from and their
// names, in list order.
struct FormList {
    std::wstring folder;
    std::vector<std::wstring> names;

    // The full path of form i.
    std::wstring PathOf(std::size_t i) const;
};

// Lists the form files of the source folder in the window's list, once. A source
// folder that cannot be entered raises EInOutError and leaves the list empty.
void FillFormList(TFileListBox& list, const std::wstring& exeDir);

// The forms the window's list holds, in its order. A list that could not enter
// its folder names the source folder.
FormList FormsOf(const TFileListBox& list, const std::wstring& exeDir);

// The same forms without a window: the same folder entered, the same search and
// the same order. A source folder that cannot be entered raises EInOutError.
FormList ReadFormList(const std::wstring& exeDir);
