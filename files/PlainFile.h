#pragma once
// Opening, moving and deleting files without ever going through a link: a name
// in a folder others can write (the temporary folder, an installation folder a
// standard user may write) can be a symbolic link, a junction or a hard link
// planted to make a program that runs as SYSTEM write, move or delete another
// file. Only a plain file is worked on: not a folder, not a reparse point, and
// under one name only.
#include "system/Checked.h"
#include "system/ErrorText.h"
#include "system/FileIdentity.h"
#include "system/Handles.h"
#include "system/NativeFile.h"
#include "system/Sha256.h"

#include <string>

// Whether a file that has other names (hard links) may be worked on: deleting
// one name never touches the bytes under another, so a name the program made as
// a second name of a file (a kept copy) may go, or be linked back.
enum class OtherNames { Refused, Allowed };

// Opens the path as CreateFileW would, but a reparse point at its end is opened
// itself, never followed; anything but a plain file is closed again and refused:
// a folder with ERROR_ACCESS_DENIED (as Windows refuses to open one as a file),
// a link, a second name (unless allowed) or a file reached through a link that
// is no reparse point (the handle's final path is not the name's) with
// kNotAPlainFile. Empty, with the error, when it cannot be opened.
Checked<UniqueFile> OpenPlainFile(const std::wstring& path, unsigned long access, unsigned long share,
                                  unsigned long disposition, OtherNames otherNames = OtherNames::Refused);

// Whether a file opened by its path (a link at its end followed) is a plain
// file reached by its own name, under that one name (unless others are
// allowed): ERROR_SUCCESS, or the error OpenPlainFile refuses it with.
unsigned long OpenedPlainFileError(HANDLE file, const std::wstring& path, OtherNames otherNames = OtherNames::Refused);

// Whether a folder the program writes in, running with an administrator's
// rights, is one a standard user cannot have redirected, asked of the folder
// already opened at the path's own name (FILE_FLAG_OPEN_REPARSE_POINT, with
// READ_CONTROL), so that the folder checked is the one opened: ERROR_SUCCESS
// when it is no link, or a link (a junction, a symbolic link, a link Windows
// does not show as a reparse point) that Administrators, SYSTEM or
// TrustedInstaller own, with whether it is a link, to be followed;
// kNotAPlainFile for any other link; ERROR_DIRECTORY for a file; or the
// system's error.
Checked<bool> TrustedFolderLinkOf(HANDLE folder, const std::wstring& path);

// Deletes a plain file already open (with DELETE, FILE_READ_ATTRIBUTES and
// FILE_WRITE_ATTRIBUTES), a read-only one too: the name it was opened by goes,
// and its other names keep the attribute.
unsigned long DeleteOpenPlainFile(HANDLE plain);

// Sets or clears the read-only attribute of an open file, through its handle
// (opened with FILE_READ_ATTRIBUTES and FILE_WRITE_ATTRIBUTES): whether it had
// the attribute before, with ERROR_SUCCESS or the system's error.
Checked<bool> SetReadOnly(HANDLE file, bool readOnly);
