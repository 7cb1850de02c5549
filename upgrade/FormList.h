#pragma once
// The form list: the form files that travel beside the program.
#include <string>
#include <vector>

// The folder beside the program that holds the form files, and their mask.
inline constexpr wchar_t kSourceFolderName[] = L"北京建安部分改动表格";
inline constexpr wchar_t kFormMask[] = L"*.tqf";

// The program folder followed by a backslash and the source folder's name,
// joined as plain text.
std::wstring SourceFolder(const std::wstring& exeDir);

// The forms an upgrade installs: the folder they were listed from and their
// names, in list order. The window's list and the unattended mode both make one.
struct FormList {
    std::wstring folder;
    std::vector<std::wstring> names;
    unsigned long readError = 0; // the system's error when the folder could not be read

    // The full path of form i.
    std::wstring PathOf(std::size_t i) const;
};

// Whether the program folder is one an archiver extracts a single double-clicked
// file into, inside the temporary folder: Explorer's "Temp1_<zip name>", 7-Zip's
// "7zO…", WinRAR's "Rar$…". Run from there, the forms folder is not beside it.
bool IsArchiveExtractionFolder(const std::wstring& exeDir);
// What to tell someone who opened the program inside the zip.
inline constexpr wchar_t kUnpackFirstText[] = L"请先将压缩包全部解压，再运行解压后的 Project1.exe";

// The forms without a window, as the window's list finds them: the source folder
// entered, the same search and the same order. A folder that cannot be entered or
// read gives no names and the system's error.
FormList ReadFormList(const std::wstring& exeDir);
