#pragma once
// Files opened, renamed and linked relative to an open folder, by the native
// calls that take a root directory (XP to 11): no path from a drive's root is
// read again, so whatever the folders above become meanwhile, the folder
// worked in is the one whose handle is given.
#include "system/Checked.h"
#include "system/Handles.h"

#include <string_view>

// What an open does where the name stands or does not (the native values).
enum class NativeDisposition : unsigned long {
    OpenExisting = 1, // FILE_OPEN
    CreateNew = 2,    // FILE_CREATE: ERROR_FILE_EXISTS where the name stands
    OpenAlways = 3,   // FILE_OPEN_IF: opened where the name stands, else made
};

// What an open asks besides its access, sharing and disposition.
struct NativeOpenOptions {
    // Every change through the handle (a rename too) is on the disk before
    // the call that makes it returns.
    bool writtenThrough = false;
    // The file goes once its last handle is closed, however the process ends;
    // until then it is there, and an open that it shares nothing with fails
    // with ERROR_SHARING_VIOLATION.
    bool deleteOnClose = false;
    // A file made by the open is hidden.
    bool hidden = false;
    // The name is a folder's, opened or made as one, never a file's.
    bool folder = false;
};

// Whether a name names a file of a folder itself: not empty, no separator, no
// stream or drive (":"), not "." or "..".
bool IsNameInFolder(std::wstring_view name);

// Opens (or makes) the file of that name in the open folder for synchronous
// reads and writes, as CreateFileW would with the same access and sharing; a
// reparse point at the name is opened itself, never followed, and a folder is
// opened only when asked for (and then nothing else is). ERROR_INVALID_NAME for a name that is not one of the folder's
// own, or the system's error.
Checked<UniqueFile> OpenInFolder(HANDLE folder, std::wstring_view name, unsigned long access, unsigned long share,
                                 NativeDisposition disposition, const NativeOpenOptions& options = {});

// Gives the open file (opened with DELETE) that name in the open folder, in one
// step, replacing what stands at the name when asked (a link there is replaced
// itself, never followed): ERROR_SUCCESS, ERROR_ALREADY_EXISTS where the name
// stands and no replace was asked, or the system's error.
unsigned long RenameIntoFolder(HANDLE file, HANDLE folder, std::wstring_view name, bool replace);

// Makes that name in the open folder a second name (a hard link) of the open
// file itself, whatever name it was opened by: ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS where the name stands, or the system's error.
unsigned long LinkIntoFolder(HANDLE file, HANDLE folder, std::wstring_view name);

// Marks the open file (opened with DELETE) for deletion once its last handle is
// closed: the name it has goes, whatever now stands at the name it was opened
// by. ERROR_SUCCESS or the system's error (ERROR_ACCESS_DENIED for a read-only
// file).
unsigned long DeleteWhenClosed(HANDLE file);

// The open file's or folder's attributes (opened with FILE_READ_ATTRIBUTES), and a change
// of them (opened with FILE_WRITE_ATTRIBUTES; its times left as they are), by
// the native basic information, the same call from XP to 11: ERROR_SUCCESS or
// the system's error.
Checked<unsigned long> AttributesOf(HANDLE file);
unsigned long SetAttributes(HANDLE file, unsigned long attributes);
// The open file's number of names (hard links), by the native standard information.
Checked<unsigned long> NamesOf(HANDLE file);
