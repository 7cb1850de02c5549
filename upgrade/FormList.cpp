#include "upgrade/FormList.h"

#include "system/Exceptions.h"
#include "files/FileSearch.h"
#include "system/Path.h"

std::wstring SourceFolder(const std::wstring& exeDir)
{
    return exeDir + L"\\" + kSourceFolderName;
}

std::wstring FormList::PathOf(std::size_t i) const
{
    return IncludeTrailingSeparator(folder) + names[i];
}

FormList ReadFormList(const std::wstring& exeDir)
{
    FormList forms{SourceFolder(exeDir), {}};
    try {
        forms.folder = EnterFolder(forms.folder);
    } catch (const EInOutError& failure) {
        forms.readError = failure.Error();
        return forms;
    }
    forms.names = FindFiles(forms.folder, kFormMask, &forms.readError);
    SortLikeListBox(forms.names);
    return forms;
}
