#include "files/HeldFolder.h"

#include "files/PlainFile.h"
#include "system/Path.h"

#include <windows.h>

namespace {

// How long a folder that another program has open for deleting is waited for:
// a virus scanner's look, never a rename that goes on.
constexpr int kSharingRetries = 20;
constexpr DWORD kSharingPauseMs = 100;

// The folder opened for listing: Windows counts a handle's sharing only when it
// has some right to read, write or delete, and listing is reading.
UniqueFile OpenUnsharedForDeleting(const std::wstring& path, DWORD access, DWORD flags)
{
    UniqueFile folder;
    for (int attempt = 0; attempt <= kSharingRetries; ++attempt) {
        folder.reset(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE | access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
        if (folder || GetLastError() != ERROR_SHARING_VIOLATION || attempt == kSharingRetries)
            break;
        Sleep(kSharingPauseMs);
    }
    return folder;
}

// The open error said as a look at the folder says it: gone, or not reachable
// (a server that does not answer), or there and yet not to be opened.
unsigned long OpenErrorOf(const std::wstring& path)
{
    const DWORD openError = GetLastError();
    const unsigned long folderError = FolderError(path);
    return folderError != ERROR_SUCCESS ? folderError : openError;
}

// ERROR_SUCCESS for an open folder, ERROR_DIRECTORY for a file.
unsigned long NotAFolderError(HANDLE opened)
{
    const Checked<unsigned long> attributes = AttributesOf(opened);
    if (!attributes.Found())
        return attributes.error;
    return (attributes.value & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

} // namespace

Checked<HeldFolder> HeldFolder::Hold(const std::wstring& path, bool trustedOnly)
{
    HeldFolder held;
    held.path_ = path;
    if (trustedOnly) {
        // What stands at the name is checked through the handle that holds it,
        // so the folder checked is the folder held. A link there that may be
        // trusted is held too, and then the folder it leads to: while both are
        // held, the name leads where it led when it was checked.
        UniqueFile atName = OpenUnsharedForDeleting(path, READ_CONTROL, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!atName)
            return {{}, OpenErrorOf(path)};
        const Checked<bool> link = TrustedFolderLinkOf(atName.get(), path);
        if (!link.Found())
            return {{}, link.error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : link.error};
        if (!link.value)
            held.handle_ = std::move(atName);
        else
            held.link_ = std::move(atName);
    }
    if (!held.handle_) {
        held.handle_ = OpenUnsharedForDeleting(path, 0, 0);
        if (!held.handle_)
            return {{}, OpenErrorOf(path)};
        if (const unsigned long error = NotAFolderError(held.handle_.get()); error != ERROR_SUCCESS)
            return {{}, error};
    }
    return {std::move(held), ERROR_SUCCESS};
}

Checked<FileIdentity> HeldFolder::Identity() const
{
    if (!handle_)
        return {{}, ERROR_INVALID_HANDLE};
    return IdentityOf(handle_.get());
}

Checked<std::vector<HeldFolder>> HeldFolder::HoldTheWay(const std::wstring& folder, bool trustedOnly)
{
    std::vector<HeldFolder> way;
    for (const std::wstring& at : FoldersOnTheWay(folder)) {
        Checked<HeldFolder> holding = Hold(at, trustedOnly);
        if (!holding.Found())
            return {{}, holding.error};
        way.push_back(std::move(holding.value));
    }
    return {std::move(way), ERROR_SUCCESS};
}

Checked<FileIdentity> HeldFolder::IdentityOfFile(const std::wstring& name) const
{
    const Checked<UniqueFile> file = OpenFile(name, FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              NativeDisposition::OpenExisting);
    if (!file.Found())
        return {{}, file.error};
    return IdentityOf(file.value.get());
}

Checked<UniqueFile> HeldFolder::OpenPlainFile(const std::wstring& name, unsigned long access, unsigned long share,
                                              OtherNames otherNames, NativeDisposition disposition) const
{
    Checked<UniqueFile> opened = OpenFile(name, access, share, disposition);
    if (!opened.Found())
        return opened;
    if (const unsigned long error = OpenedPlainFileError(opened.value.get(), PathOf(name), otherNames);
        error != ERROR_SUCCESS)
        return {{}, error};
    return opened;
}

unsigned long HeldFolder::DeletePlainFile(const std::wstring& name, OtherNames otherNames) const
{
    // Unshared: it opens only while no program holds the file.
    const Checked<UniqueFile> plain = OpenPlainFile(name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                                    otherNames);
    return plain.Found() ? DeleteOpenPlainFile(plain.value.get()) : plain.error;
}

Checked<bool> HeldFolder::ChangeReadOnly(const std::wstring& name, bool readOnly) const
{
    const Checked<UniqueFile> plain =
        OpenPlainFile(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OtherNames::Allowed);
    return plain.Found() ? SetReadOnly(plain.value.get(), readOnly) : Checked<bool>{false, plain.error};
}

bool HeldFolder::Has(const std::wstring& name) const
{
    return OpenFile(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NativeDisposition::OpenExisting)
        .Found();
}

unsigned long HeldFolder::MakeFolder(const std::wstring& name) const
{
    return OpenFile(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NativeDisposition::OpenAlways, {.folder = true})
        .error;
}

unsigned long HeldFolder::LetGoAndRemoveIfEmpty()
{
    const Checked<FileIdentity> held = Identity();
    LetGo();
    if (!held.Found())
        return held.error;
    const UniqueFile atName(CreateFileW(path_.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!atName)
        return GetLastError();
    const Checked<FileIdentity> there = IdentityOf(atName.get());
    if (!there.Found())
        return there.error;
    if (!SameFile(there.value, held.value))
        return kNotAPlainFile;
    // A folder with anything in it is refused (ERROR_DIR_NOT_EMPTY).
    return DeleteWhenClosed(atName.get());
}

std::wstring HeldFolder::PathOf(const std::wstring& name) const
{
    return IncludeTrailingSeparator(path_) + name;
}
