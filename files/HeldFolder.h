#pragma once
// A folder the program works in, held open from its check to the end of the
// work: shared for reading and writing, never for deleting, so that while it is
// held no other program can rename, move or delete it (nor, where the file
// system refuses to rename a folder with something open below it, any folder
// above it). Its name then reaches the folder that was checked for as long as
// the work lasts: no link can be put in its place meanwhile.
#include "files/PlainFile.h"
#include "system/Checked.h"
#include "system/FileIdentity.h"
#include "system/Handles.h"
#include "system/NativeFile.h"

#include <string>
#include <string_view>
#include <vector>

class HeldFolder {
public:
    HeldFolder() = default;

    // Holds the folder at the path (a link at its name followed, as every use
    // of the folder follows it), tried again for a moment while another
    // program has it open for deleting. With `trustedOnly`, a folder that
    // TrustedFolderLinkOf refuses is refused with kNotAPlainFile, and a link
    // it trusts is held as well. ERROR_DIRECTORY for a file at its name, or
    // the system's error (ERROR_PATH_NOT_FOUND when it is not there).
    static Checked<HeldFolder> Hold(const std::wstring& path, bool trustedOnly);
    // Every folder on the way to this one (FoldersOnTheWay), held as Hold holds
    // each, from the top down; the first that cannot be held refuses the way
    // with its error. None for a drive's or a share's root.
    static Checked<std::vector<HeldFolder>> HoldTheWay(const std::wstring& folder, bool trustedOnly);

    bool Held() const { return static_cast<bool>(handle_); }
    // The path it was held by, which reaches it for as long as it is held.
    const std::wstring& Path() const { return path_; }
    // The folder's identity, asked of the handle held (asked only when needed:
    // some systems take long to say a volume's serial number).
    Checked<FileIdentity> Identity() const;
    // The folder's files, named by their names in it and reached through the
    // handle held, never by a path (journal rule J10): OpenInFolder,
    // RenameIntoFolder and LinkIntoFolder of system/NativeFile.h.
    Checked<UniqueFile> OpenFile(std::wstring_view name, unsigned long access, unsigned long share,
                                 NativeDisposition disposition, const NativeOpenOptions& options = {}) const
    {
        if (!handle_)
            return {{}, ERROR_INVALID_HANDLE};
        return OpenInFolder(handle_.get(), name, access, share, disposition, options);
    }
    unsigned long Rename(HANDLE file, std::wstring_view name, bool replace) const
    {
        return RenameIntoFolder(file, handle_.get(), name, replace);
    }
    unsigned long Link(HANDLE file, std::wstring_view name) const { return LinkIntoFolder(file, handle_.get(), name); }
    // OpenPlainFile and DeletePlainFile (PlainFile.h) of a file of the folder
    // (existing, unless made where it is missing), named by its name in it and
    // reached through the handle held.
    Checked<UniqueFile> OpenPlainFile(const std::wstring& name, unsigned long access, unsigned long share,
                                      OtherNames otherNames = OtherNames::Refused,
                                      NativeDisposition disposition = NativeDisposition::OpenExisting) const;
    unsigned long DeletePlainFile(const std::wstring& name, OtherNames otherNames = OtherNames::Refused) const;
    // Gives a plain file of the folder (a second name allowed) the read-only
    // attribute or takes it away, as SetReadOnly does: whether it had it.
    Checked<bool> ChangeReadOnly(const std::wstring& name, bool readOnly) const;
    // The whole identity of the file of that name, asked through the handle
    // held, the file never read.
    Checked<FileIdentity> IdentityOfFile(const std::wstring& name) const;
    // Whether a file of that name is in the folder now, asked through the
    // handle held: one being deleted is not.
    bool Has(const std::wstring& name) const;
    // Makes a folder of that name in it, through the handle held, unless one
    // stands there: ERROR_SUCCESS, or the system's error (a file at the name
    // is refused; a link there is left as it is, for Hold to judge).
    unsigned long MakeFolder(const std::wstring& name) const;

    // Lets the folder go, so that it can be removed.
    void LetGo()
    {
        handle_.reset();
        link_.reset();
    }
    // Lets it go and removes it when it is empty and its name still reaches
    // it: what stands at the name is opened itself, checked to be the folder
    // held, and only that is removed (a link put there meanwhile, and the
    // folder it leads to, stay). ERROR_SUCCESS, or the error it stays with.
    unsigned long LetGoAndRemoveIfEmpty();

private:
    // The path of a file of the folder: the final path a plain file is checked against.
    std::wstring PathOf(const std::wstring& name) const;

    std::wstring path_;
    UniqueFile handle_;
    UniqueFile link_; // the trusted link at its name, where one leads to it
};
