#pragma once
// Path text helpers.
#include <string>
#include <vector>

// The folder part of a file path: the text up to its last backslash or colon,
// less that backslash unless a colon or another backslash stands before it.
std::wstring ExtractFileDir(const std::wstring& fileName);

// The file name with its folder: the text after the last backslash or colon.
std::wstring ExtractFileName(const std::wstring& fileName);

// The folder with a backslash at its end, added only when it has none.
std::wstring IncludeTrailingSeparator(const std::wstring& folder);

// The path made absolute as the system does for any program's argument: a
// relative path is read against the current folder.
std::wstring FullPathName(const std::wstring& path);

// The text with its environment references (%ProgramFiles% and the like)
// expanded as the system expands them; a reference to no variable stays as written.
std::wstring ExpandEnvironmentText(const std::wstring& text);

// The folders Windows names, without a trailing backslash (unless a drive's
// root); empty text when the system does not say.
enum class KnownFolder { Windows, System, Temporary, LocalAppData };
std::wstring KnownFolderPath(KnownFolder folder);

// A folder's text as SameFolder compares it: made full, without trailing
// backslashes, in upper case; one text for every spelling of one folder.
std::wstring ComparableFolderText(const std::wstring& folder);

// A file name as Windows folds its letter case (upper case, as the invariant
// locale maps it): every spelling of one name in a folder has the same.
std::wstring CaseFoldedName(const std::wstring& name);

// Whether two texts name the same folder: made full, without trailing
// backslashes, letter case ignored.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// Whether the path is the folder or lies inside it, as SameFolder compares.
bool IsInFolder(const std::wstring& path, const std::wstring& folder);

// Whether the path is a drive's root, "C:\\" or "\\\\?\\C:\\": its backslash is
// part of its name ("C:" is that drive's current folder, "\\\\?\\C:" its volume).
bool IsDriveRoot(const std::wstring& path);

// Every folder on the way to this one (its full path), from the first below
// its drive's or its share's root down to the folder itself; none for a root.
std::vector<std::wstring> FoldersOnTheWay(const std::wstring& folder);

// Whether this account may create files in the existing folder (a probe that
// writes nothing): where it may not, nothing of it can be replaced either.
bool CanAddFilesTo(const std::wstring& folder);

// Whether the path names an existing folder.
bool IsFolder(const std::wstring& path);

// ERROR_SUCCESS when the path names an existing folder; ERROR_PATH_NOT_FOUND
// when nothing, or a file, stands there; otherwise the system's error of
// looking (access denied, a network path not reachable, a drive not ready).
unsigned long FolderError(const std::wstring& path);
