#include "upgrade/FormList.h"

#include "platform/FileSearch.h"
#include "platform/Path.h"

std::wstring SourceFolder(const std::wstring& exeDir)
{
    return exeDir + L"\\" + kSourceFolderName;
}

std::wstring FormList::PathOf(std::size_t i) const
{
    return IncludeTrailingSeparator(folder) + names[i];
}

void FillFormList(TFileListBox& list, const std::wstring& exeDir)
{
    list.ApplyFilePath(SourceFolder(exeDir));
}

FormList FormsOf(const TFileListBox& list, const std::wstring& exeDir)
{
    FormList forms{list.Directory().empty() ? SourceFolder(exeDir) : list.Directory(), {}};
    const auto items = list.Items();
    for (int i = 0; i < items.Count(); ++i)
        forms.names.push_back(items[i]);
    return forms;
}

FormList ReadFormList(const std::wstring& exeDir)
{
    FormList forms{EnterFolder(SourceFolder(exeDir)), {}};
    forms.names = FindFiles(forms.folder, kFormMask);
    SortLikeListBox(forms.names);
    return forms;
}
