/*
 * Lists the form files in a folder beside the program and recognises a program started from an
 * archiver's temporary folder. ReadFormList enters the source folder, searches it by mask and
 * sorts the names; PathOf later joins a name to that same folder. A failure to enter or search it
 * comes back in readError.
 */
#include "upgrade/FormList.h"

#include "files/FileSearch.h"
#include "system/Path.h"
#include "system/Text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

std::wstring SourceFolder(const std::wstring& exeDir)
{
    return exeDir + L"\\" + kSourceFolderName;
}

std::wstring FormList::PathOf(std::size_t i) const
{
    return IncludeTrailingSeparator(folder) + names[i];
}

bool IsArchiveExtractionFolder(const std::wstring& exeDir)
{
    const std::wstring temporary = KnownFolderPath(KnownFolder::Temporary);
    if (temporary.empty() || !IsInFolder(exeDir, temporary) || SameFolder(exeDir, temporary))
        return false;
    // The folders below the temporary one, each looked at by its name.
    const std::wstring below = FullPathName(exeDir).substr(IncludeTrailingSeparator(FullPathName(temporary)).size());
    for (std::size_t start = 0; start < below.size();) {
        // The last name has no backslash after it: find gives npos, min cuts that to the length,
        // and start = end + 1 then ends the loop.
        const std::size_t end = std::min(below.find(L'\\', start), below.size());
        const std::wstring name = below.substr(start, end - start);
        // The length is tested first, so name[4] exists: "Temp1_a" has 7 characters and passes,
        // "Temp1_" has 6 and does not.
        const bool explorer = name.size() > 6 && SameCaseless(std::wstring_view(name).substr(0, 4), L"Temp") &&
                              std::iswdigit(name[4]) && name.find(L'_') != std::wstring::npos;
        if (explorer || name.starts_with(L"7zO") || name.starts_with(L"Rar$"))
            return true;
        start = end + 1;
    }
    return false;
}

FormList ReadFormList(const std::wstring& exeDir)
{
    FormList forms{SourceFolder(exeDir), {}};
    const Checked<std::wstring> entered = EnterFolder(forms.folder);
    if (!entered.Found()) {
        forms.readError = entered.error;
        return forms;
    }
    forms.folder = entered.value;
    Checked<std::vector<std::wstring>> found = FindFiles(forms.folder, kFormMask);
    forms.names = std::move(found.value);
    forms.readError = found.error;
    SortLikeListBox(forms.names);
    return forms;
}
