#pragma once
// Finding the files of a folder.
#include <string>
#include <vector>

// Makes the folder the process's current folder and returns its absolute path as
// the system gives it. A folder that cannot be entered raises EInOutError naming it.
std::wstring EnterFolder(const std::wstring& folder);

// The names of the folder's files whose own names match the mask, in the order
// the system finds them. Folders, hidden and system files are left out, and so
// are names that match only through their short 8.3 form. When the search itself
// fails (not merely finds nothing), searchError gets the system's error code.
std::vector<std::wstring> FindFiles(const std::wstring& folder, const std::wstring& mask,
                                    unsigned long* searchError = nullptr);

// Sorts names as the system's sorted list box does: alphabetically in the
// user's locale, letter case ignored.
void SortLikeListBox(std::vector<std::wstring>& names);
