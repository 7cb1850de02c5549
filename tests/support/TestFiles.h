#pragma once
// Real folders and files for tests, removed again afterwards.
#include <windows.h>

#include <string>

// A new, empty folder under the system's temporary folder (or under a given
// parent), removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& parent = L"");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    // The folder followed by a backslash and the name.
    std::wstring operator/(const std::wstring& name) const;

private:
    std::wstring path_;
};

void WriteTextFile(const std::wstring& path, const std::string& content);
std::string ReadTextFile(const std::wstring& path);
bool Exists(const std::wstring& path);
void MakeFolder(const std::wstring& path);
// Removes a file, or a folder and all it holds, read-only files included.
void RemoveTree(const std::wstring& path);
// The names of a folder's entries, sorted, "." and ".." left out.
std::wstring FolderListing(const std::wstring& folder);
// Every file of a folder with its bytes: what "byte for byte as before" compares.
std::string FolderContents(const std::wstring& folder);
// What the system says of a file or folder, asked without changing it; all
// zero where it cannot be opened.
BY_HANDLE_FILE_INFORMATION InformationOf(const std::wstring& path);
// Everything a run could change in a folder: each entry's name, identity (file
// index), last-write time and bytes, so that two snapshots differ when anything did.
std::string FolderSnapshot(const std::wstring& folder);
