#pragma once
// The form list as the window holds it: its file list shows the forms, and a run
// takes them from there as plain data.
#include "upgrade/FormList.h"
#include "window/FileListBox.h"

// Lists the form files of the source folder in the window's list, once. A source
// folder that cannot be entered raises EInOutError and leaves the list empty.
void FillFormList(TFileListBox& list, const std::wstring& exeDir);

// The forms the window's list holds, in its order. A list that could not enter
// its folder names the source folder.
FormList FormsOf(const TFileListBox& list, const std::wstring& exeDir);
