#include "tests/support/TestFiles.h"

#include "system/Handles.h"
#include "system/Utf8.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The first call returns the size with the terminating null, the second the length without it: for
// "C:\Temp\" 9 and then 8, so the resize drops the null.
std::wstring TempRoot()
{
    std::wstring path(GetTempPathW(0, nullptr), L'\0');
    path.resize(GetTempPathW(static_cast<DWORD>(path.size()), path.data()));
    return path;
}

// A missing folder gives an empty list, just like an empty one. Sorting makes the result
// independent of the file system's order; it goes by character code, so "A.tqf" comes before
// "a.tqf".
std::vector<std::wstring> Entries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search)
        return names;
    do {
        const std::wstring name = found.cFileName;
        // Without this, RemoveTree would descend into the folder itself and its parent.
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search.get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TempFolder::TempFolder(const std::wstring& parent)
{
    static int counter = 0;
    std::wstring base = parent.empty() ? TempRoot() : parent;
    if (base.back() != L'\\')
        base += L'\\';
    for (;;) {
        // The process id keeps test programs that run side by side apart, and the counter
        // separates folders within one process. A name left by an earlier process is skipped by
        // trying the next number.
        path_ = base + L"fu-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr))
            return;
        // Any other error would come back with every number, so it ends the loop.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create a temporary folder");
    }
}

TempFolder::~TempFolder()
{
    RemoveTree(path_);
}

std::wstring TempFolder::operator/(const std::wstring& name) const
{
    return path_ + L"\\" + name;
}

void WriteTextFile(const std::wstring& path, const std::string& content)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        throw std::runtime_error("cannot write a test file");
}

// "<missing>" also comes back for a file that exists but is held without sharing; an empty file
// gives an empty string.
std::string ReadTextFile(const std::wstring& path)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return "<missing>";
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::wstring& path)
{
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create a test folder");
}

void RemoveTree(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A read-only file cannot be deleted, so its attributes are reset first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    for (const std::wstring& name : Entries(path)) {
        const std::wstring entry = path + L"\\" + name;
        // Read before the reset below, and used afterwards to choose between descending and
        // deleting.
        const DWORD attributes = GetFileAttributesW(entry.c_str());
        SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            RemoveTree(entry);
        else
            DeleteFileW(entry.c_str());
    }
    // Works only once the folder is empty. For a path that does not exist, it fails without
    // notice.
    RemoveDirectoryW(path.c_str());
}

std::wstring FolderListing(const std::wstring& folder)
{
    std::wstring listing;
    for (const std::wstring& name : Entries(folder))
        listing += (listing.empty() ? L"" : L" ") + name;
    return listing;
}

std::string FolderContents(const std::wstring& folder)
{
    std::string contents;
    for (const std::wstring& name : Entries(folder))
        contents += Utf8(name) + ": " + ReadTextFile(folder + L"\\" + name) + "\n";
    return contents;
}

BY_HANDLE_FILE_INFORMATION InformationOf(const std::wstring& path)
{
    const UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file.get(), &information))
        return {};
    return information;
}

std::string FolderSnapshot(const std::wstring& folder)
{
    std::string snapshot;
    for (const std::wstring& name : Entries(folder)) {
        const std::wstring path = folder + L"\\" + name;
        const BY_HANDLE_FILE_INFORMATION info = InformationOf(path);
        if (info.nNumberOfLinks == 0)
            throw std::runtime_error("cannot read a test file's identity");
        snapshot += Utf8(name) + " id " + std::to_string(info.nFileIndexHigh) + ":" +
                    std::to_string(info.nFileIndexLow) + " written " + std::to_string(info.ftLastWriteTime.dwHighDateTime) +
                    ":" + std::to_string(info.ftLastWriteTime.dwLowDateTime) + " bytes " + ReadTextFile(path) + "\n";
    }
    return snapshot;
}
