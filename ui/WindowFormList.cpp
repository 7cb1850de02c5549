#include "ui/WindowFormList.h"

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
