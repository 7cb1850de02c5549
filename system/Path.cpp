#include "system/Path.h"

#include "system/Handles.h"
#include "system/Text.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cwctype>

namespace {

// Index just past the last backslash or colon; 0 when there is none.
std::size_t FolderPartLength(const std::wstring& fileName)
{
    const std::size_t last = fileName.find_last_of(L"\\:");
    return last == std::wstring::npos ? 0 : last + 1;
}

// The system's answer to a folder query that says how long a buffer it needs.
std::wstring AskForFolder(KnownFolder folder)
{
    std::wstring text(MAX_PATH, L'\0');
    const auto ask = [&] {
        const auto size = static_cast<UINT>(text.size());
        switch (folder) {
        // The system's own, never a Remote Desktop user's copy of it.
        case KnownFolder::Windows: return GetSystemWindowsDirectoryW(text.data(), size);
        case KnownFolder::System: return GetSystemDirectoryW(text.data(), size);
        case KnownFolder::Temporary: return static_cast<UINT>(GetTempPathW(size, text.data()));
        case KnownFolder::LocalAppData: break; // below: no length is told
        }
        return UINT{0};
    };
    UINT length = ask();
    if (length >= text.size()) {
        text.assign(length, L'\0');
        length = ask();
    }
    text.resize(length < text.size() ? length : 0);
    return text;
}

} // namespace

std::wstring ExtractFileDir(const std::wstring& fileName)
{
    std::size_t length = FolderPartLength(fileName);
    // "C:\Dir\a.txt" has a folder part of 7 characters and becomes "C:\Dir". For "C:\a.txt" the
    // part is 3 and a colon precedes the backslash, so "C:\" stays whole: "C:" alone would mean
    // the drive's current folder.
    if (length > 1 && fileName[length - 1] == L'\\' && fileName[length - 2] != L':' && fileName[length - 2] != L'\\')
        --length;
    return fileName.substr(0, length);
}

std::wstring ExtractFileName(const std::wstring& fileName)
{
    return fileName.substr(FolderPartLength(fileName));
}

std::wstring IncludeTrailingSeparator(const std::wstring& folder)
{
    if (!folder.empty() && folder.back() == L'\\')
        return folder;
    return folder + L'\\';
}

bool CanAddFilesTo(const std::wstring& folder)
{
    const UniqueFile opened(CreateFileW(folder.c_str(), FILE_ADD_FILE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return static_cast<bool>(opened);
}

bool IsDriveRoot(const std::wstring& path)
{
    const std::wstring drive = path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
    return drive.size() == 3 && std::iswalpha(drive[0]) && drive[1] == L':' && drive[2] == L'\\';
}

namespace {

// Whether the path is a share's root or its server ("\\\\server\\share",
// "\\\\?\\UNC\\server\\share"): the server's to resolve.
bool IsShareRoot(const std::wstring& path)
{
    const std::wstring prefix = L"\\\\?\\UNC\\";
    const std::wstring share = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size())
                               : path.rfind(L"\\\\", 0) == 0 ? path.substr(2)
                                                               : std::wstring();
    return path.rfind(L"\\\\", 0) == 0 && std::count(share.begin(), share.end(), L'\\') <= 1;
}

} // namespace

std::vector<std::wstring> FoldersOnTheWay(const std::wstring& folder)
{
    std::wstring full = FullPathName(folder);
    if (full.size() > 1 && full.back() == L'\\' && !IsDriveRoot(full))
        full.pop_back();
    std::vector<std::wstring> above;
    for (std::wstring at = full; !at.empty() && !IsDriveRoot(at) && !IsShareRoot(at);) {
        above.push_back(at);
        const std::wstring next = ExtractFileDir(at);
        if (next.size() >= at.size())
            break;
        at = next;
    }
    std::reverse(above.begin(), above.end());
    return above;
}

std::wstring FullPathName(const std::wstring& path)
{
    // Without a buffer the call returns the size including the NUL; the second call returns the
    // length without it, so the resize trims the NUL. On failure the path comes back as given.
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty())
        return path;
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

std::wstring ExpandEnvironmentText(const std::wstring& text)
{
    std::wstring expanded(text.size() + 1, L'\0');
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0)
            return text;
        // This call counts the NUL whether or not the text fits, hence the minus one. It loops
        // because the environment can change between two calls.
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.assign(needed, L'\0');
    }
}

namespace {

std::wstring ComparableFolder(const std::wstring& folder)
{
    std::wstring full = FullPathName(folder);
    // A drive root loses its backslash too, "C:\" becoming "C:", so the result is good for
    // comparing but not for opening.
    while (full.size() > 1 && full.back() == L'\\')
        full.pop_back();
    return full;
}

} // namespace

std::wstring ComparableFolderText(const std::wstring& folder)
{
    std::wstring text = ComparableFolder(folder);
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring CaseFoldedName(const std::wstring& name)
{
    std::wstring folded = name;
    // LCMapStringW rejects an empty source, so an empty name is returned as it is.
    if (!folded.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.c_str(), static_cast<int>(name.size()), folded.data(),
                     static_cast<int>(folded.size()));
    return folded;
}

bool SameFolder(const std::wstring& a, const std::wstring& b)
{
    const std::wstring first = ComparableFolder(a), second = ComparableFolder(b);
    return SameCaseless(first, second);
}

bool IsInFolder(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring inner = ComparableFolder(path), outer = ComparableFolder(folder);
    if (inner.size() < outer.size() || (inner.size() > outer.size() && inner[outer.size()] != L'\\'))
        return false;
    return SameCaseless(std::wstring_view(inner).substr(0, outer.size()), outer);
}

bool IsFolder(const std::wstring& path)
{
    return FolderError(path) == ERROR_SUCCESS;
}

unsigned long FolderError(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing last part and a missing parent give the same answer. ERROR_SUCCESS is replaced
        // as well, since returning it would say the folder exists.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND : error;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

std::wstring KnownFolderPath(KnownFolder folder)
{
    std::wstring text;
    if (folder == KnownFolder::LocalAppData) {
        text.assign(MAX_PATH, L'\0'); // SHGetFolderPathW's documented size
        if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, text.data()) != S_OK)
            return {};
        text.resize(wcslen(text.c_str()));
    } else {
        text = AskForFolder(folder);
    }
    while (text.size() > 3 && text.back() == L'\\')
        text.pop_back();
    return text;
}
