#include "files/PlainFile.h"

#include "system/FileIdentity.h"
#include "system/NativeFile.h"
#include "system/Path.h"
#include "system/Text.h"

#include <windows.h>

#include <map>

namespace {

// What the checks of a plain file need of an open file.
struct AttributesAndLinks {
    unsigned long attributes = 0;
    unsigned long links = 0;
};

// The open file's attributes and number of names, or the system's error: just
// these two asked (GetFileInformationByHandle also looks up the volume's
// serial number, which costs more than the rest).
Checked<AttributesAndLinks> AttributesAndLinksOf(HANDLE file)
{
    const Checked<unsigned long> attributes = AttributesOf(file), links = NamesOf(file);
    return {{attributes.value, links.value}, attributes.Found() ? links.error : attributes.error};
}

// ERROR_SUCCESS for a plain file; a folder is refused as Windows refuses to open
// one as a file (Wine opens it), anything else as not plain.
unsigned long PlainFileError(HANDLE file, OtherNames otherNames = OtherNames::Refused)
{
    const Checked<AttributesAndLinks> found = AttributesAndLinksOf(file);
    if (!found.Found())
        return found.error;
    const AttributesAndLinks& information = found.value;
    if ((information.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_ACCESS_DENIED;
    if ((information.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (information.links != 1 && otherNames == OtherNames::Refused))
        return kNotAPlainFile;
    return ERROR_SUCCESS;
}

// The path a folder resolves to, every link on the way followed; empty where
// the system cannot say. Asked of the system once per folder in a thread: a
// run opens many files in each of its few folders, and a folder swapped for a
// link since it was asked can then only make a file refused, never let one
// through.
std::wstring FinalPathOfFolder(const std::wstring& folder)
{
    constexpr std::size_t kFoldersKept = 16;
    thread_local std::map<std::wstring, std::wstring> known;
    if (const auto found = known.find(folder); found != known.end())
        return found->second;
    const UniqueFile opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring final = opened ? FinalPathOf(opened.get()) : std::wstring();
    if (final.empty())
        return final;
    if (known.size() >= kFoldersKept)
        known.clear();
    return known[folder] = final;
}

// Whether the open file or folder is the one that stands at the path's name in
// its folder, and not one a link there leads to: Windows shows its own links
// as reparse points, but a link of another file system may not show so (Wine's
// Unix links do not). Where the system cannot say, it is taken as so.
bool ReachedByItsOwnName(HANDLE file, const std::wstring& path)
{
    const std::wstring final = FinalPathOf(file), full = FullPathName(path), name = ExtractFileName(full);
    if (final.empty() || name.empty())
        return true;
    const std::wstring folderFinal = FinalPathOfFolder(ExtractFileDir(full));
    if (folderFinal.empty())
        return true;
    if (!SameCaseless(ExtractFileDir(final), ExtractFileDir(IncludeTrailingSeparator(folderFinal) + name)))
        return false;
    // The final path spells the name in full: the path may give it short (8.3).
    const std::wstring finalName = ExtractFileName(final);
    if (SameCaseless(finalName, name))
        return true;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(full.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return SameCaseless(finalName, found.cFileName);
}

// ERROR_SUCCESS for a plain file reached by its own name, else the error it is refused with.
unsigned long PlainOrError(HANDLE file, const std::wstring& path, OtherNames otherNames)
{
    const unsigned long error = PlainFileError(file, otherNames);
    if (error == ERROR_SUCCESS && !ReachedByItsOwnName(file, path))
        return kNotAPlainFile;
    return error;
}

} // namespace

Checked<UniqueFile> OpenPlainFile(const std::wstring& path, unsigned long access, unsigned long share,
                                  unsigned long disposition, OtherNames otherNames)
{
    UniqueFile file(
        CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return {{}, GetLastError()};
    if (const unsigned long error = PlainOrError(file.get(), path, otherNames); error != ERROR_SUCCESS)
        return {{}, error};
    return {std::move(file), ERROR_SUCCESS};
}

unsigned long OpenedPlainFileError(HANDLE file, const std::wstring& path, OtherNames otherNames)
{
    return PlainOrError(file, path, otherNames);
}

Checked<bool> TrustedFolderLinkOf(HANDLE folder, const std::wstring& path)
{
    const Checked<AttributesAndLinks> found = AttributesAndLinksOf(folder);
    if (!found.Found())
        return {false, found.error};
    const AttributesAndLinks& information = found.value;
    if ((information.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {false, ERROR_DIRECTORY};
    const bool link =
        (information.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !ReachedByItsOwnName(folder, path);
    return {link, !link || OwnedByAdministrators(folder) ? ERROR_SUCCESS : kNotAPlainFile};
}



// The attribute goes first, and comes back for the file's other names once
// this one is marked.
unsigned long DeleteOpenPlainFile(HANDLE plain)
{
    const Checked<bool> wasReadOnly = SetReadOnly(plain, false);
    if (!wasReadOnly.Found())
        return wasReadOnly.error;
    const unsigned long error = DeleteWhenClosed(plain);
    if (wasReadOnly.value)
        SetReadOnly(plain, true);
    return error;
}

Checked<bool> SetReadOnly(HANDLE file, bool readOnly)
{
    const Checked<unsigned long> attributes = AttributesOf(file);
    if (!attributes.Found())
        return {false, attributes.error};
    const bool was = (attributes.value & FILE_ATTRIBUTE_READONLY) != 0;
    if (was == readOnly)
        return {was, ERROR_SUCCESS};
    DWORD changed = readOnly ? attributes.value | FILE_ATTRIBUTE_READONLY
                             : attributes.value & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // No attribute at all is said as "normal"; 0 would leave them as they are.
    if ((changed & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) == 0)
        changed = FILE_ATTRIBUTE_NORMAL;
    else
        changed &= ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    return {was, SetAttributes(file, changed)};
}
