/*
 * Lists a folder's visible files by mask, sorts names for display and changes the process's
 * current folder. FindFiles lets the system search first, then filters each hit by attributes and
 * by its long name; its order is the file system's until SortLikeListBox is applied.
 */
#include "files/FileSearch.h"

#include "system/Handles.h"
#include "system/Path.h"
#include "files/Wildcard.h"

#include <algorithm>

namespace {

std::wstring CurrentDirectory()
{
    // The first call returns the size with the terminating null, the second the length without it:
    // for "C:\Temp" 8, then 7, so the resize drops the null.
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

bool IsListedFile(const WIN32_FIND_DATAW& found)
{
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

} // namespace

Checked<std::wstring> EnterFolder(const std::wstring& folder)
{
    if (!SetCurrentDirectoryW(folder.c_str()))
        return {{}, GetLastError()};
    return {CurrentDirectory(), ERROR_SUCCESS};
}

Checked<std::vector<std::wstring>> FindFiles(const std::wstring& folder, const std::wstring& mask)
{
    Checked<std::vector<std::wstring>> names;
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW((IncludeTrailingSeparator(folder) + mask).c_str(), &found));
    if (!search) {
        // An empty result is no error, but a missing folder is, as it gives ERROR_PATH_NOT_FOUND.
        if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
            names.error = error;
        return names;
    }
    do {
        // The system's search also matches short 8.3 names ("x.tqfa" for "*.tqf").
        if (IsListedFile(found) && MatchesMask(found.cFileName, mask))
            names.value.emplace_back(found.cFileName);
    } while (FindNextFileW(search.get(), &found));
    return names;
}

void SortLikeListBox(std::vector<std::wstring>& names)
{
    // Stable, so names differing only in case keep their found order.
    std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size())) == CSTR_LESS_THAN;
    });
}
