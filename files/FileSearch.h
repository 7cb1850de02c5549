#pragma once
// Finding the files of a folder.
#include "system/Checked.h"

#include <string>
#include <vector>

// Makes the folder the process's current folder and returns its absolute path as
// the system gives it, or the system's error when it cannot be entered.
Checked<std::wstring> EnterFolder(const std::wstring& folder);

// The names of the folder's files whose own names match the mask, in the order
// the system finds them. Folders, hidden and system files are left out, and so
// are names that match only through their short 8.3 form. The system's error
// only when the search itself fails (not when it merely finds nothing).
Checked<std::vector<std::wstring>> FindFiles(const std::wstring& folder, const std::wstring& mask);

// Sorts names as the system's sorted list box does: alphabetically in the
// user's locale, letter case ignored.
void SortLikeListBox(std::vector<std::wstring>& names);
