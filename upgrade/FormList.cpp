#include "upgrade/FormList.h"

std::wstring SourceFolder(const std::wstring& exeDir)
{
    return exeDir + L"\\" + kSourceFolderName;
}

void FillFormList(TFileListBox& list, const std::wstring& exeDir)
{
    list.ApplyFilePath(SourceFolder(exeDir));
}
