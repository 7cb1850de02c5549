#pragma once
// What a file or folder is, whatever name reaches it: its volume and its file
// index, and the path Windows resolves an open handle to.
#include "system/Checked.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The volume's serial number and the file's id: 64 bits on NTFS and FAT, 128
// on ReFS (Windows 8 and later say all of it; `upper` is 0 where it is 64 bits).
struct FileIdentity {
    unsigned long volume = 0;
    unsigned long long index = 0;
    unsigned long long upper = 0;
};

// The identity of an open file or folder, or the system's error.
Checked<FileIdentity> IdentityOf(HANDLE file);

// The identity of an open file among the files of its volume (`volume` 0):
// its id alone, asked without the volume's serial number, which some systems
// take long to look up (under Wine, a thousand times as long as the id). Only
// for files reached by their names in one folder, never through a link, and
// so on one volume.
Checked<FileIdentity> IdentityOnItsVolume(HANDLE file);

// Whether two identities are one file's.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The identity as text: the volume's serial number and the index, in hex, of
// fixed length where the id is 64 bits; the upper half after them where not.
std::wstring IdentityText(const FileIdentity& identity);
// The identity that text says, or nullopt where it is not one IdentityText wrote.
std::optional<FileIdentity> IdentityFromText(std::wstring_view text);

// The path an open handle resolves to, every link on the way followed, in
// Windows' "\\?\C:\..." form; empty where the system cannot say (XP, some
// network redirectors).
std::wstring FinalPathOf(HANDLE file);

// Whether the account that owns the open file or folder is one only
// administrators act as: Administrators, SYSTEM or TrustedInstaller. The handle
// needs READ_CONTROL.
bool OwnedByAdministrators(HANDLE file);
