#include "system/SystemLibrary.h"

#include <windows.h>

UniqueModule LoadSystemLibrary(const std::wstring& name)
{
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    if (length == 0 || length >= path.size())
        return UniqueModule();
    path.resize(length);
    return UniqueModule(LoadLibraryW((path + L"\\" + name).c_str()));
}
