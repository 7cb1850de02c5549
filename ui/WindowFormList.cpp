#include "ui/WindowFormList.h"

#include "system/Exceptions.h"

void FillFormList(TFileListBox& list, const std::wstring& exeDir)
{
    try {
        list.ApplyFilePath(SourceFolder(exeDir));
    } catch (const EInOutError& failure) {
        // Opened inside the zip: only the program was extracted, and the one
        // thing to do is to unpack the whole zip.
        if (IsArchiveExtractionFolder(exeDir))
            throw EInOutError(kUnpackFirstText, failure.Error());
        throw;
    }
}

FormList FormsOf(const TFileListBox& list, const std::wstring& exeDir)
{
    FormList forms{list.Directory().empty() ? SourceFolder(exeDir) : list.Directory(), {}};
    const auto items = list.Items();
    for (int i = 0; i < items.Count(); ++i)
        forms.names.push_back(items[i]);
    return forms;
}
