#pragma once
// The form list: the form files that travel beside the program.
#include "platform/FileListBox.h"

#include <string>

// The folder beside the program that holds the form files.
inline constexpr wchar_t kSourceFolderName[] = L"北京建安部分改动表格";

// The program folder followed by a backslash and the source folder's name,
// joined as plain text.
std::wstring SourceFolder(const std::wstring& exeDir);

// Lists the form files of the source folder in the list, once. A source folder
// that cannot be entered raises EInOutError and leaves the list empty.
void FillFormList(TFileListBox& list, const std::wstring& exeDir);
