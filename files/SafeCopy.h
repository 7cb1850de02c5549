#pragma once
// Copying a file over another without ever losing the old one.
#include "files/FileCompare.h"
#include "files/HeldFolder.h"
#include "system/CopyObserver.h"
#include "system/FileIdentity.h"
#include "system/Retry.h"
#include "system/Sha256.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// What a safe copy may do besides copying.
struct SafeCopyOptions {
    // The target's folder, held: the copy is made there and put in the
    // target's place through its handle, never by a path (journal rule J10).
    const HeldFolder& folder;
    // Hash the bytes the copy itself wrote.
    const Sha256* digest = nullptr;
    // Called once the copy is written and flushed, before the target is
    // replaced, with the digest of the copy when one is made and the copy's
    // budget for waiting; an error it returns stops the copy with the target
    // untouched.
    std::function<unsigned long(const std::string& sha256, RetryBudget& budget)> beforeReplace = {};
    // The copy gets the source's read-only attribute, whatever the target had.
    bool readOnlyAsSource = false;
};

// Which file a copy failed on, so that "in use" is asked of that one only.
enum class CopyFailure {
    None,
    Source,  // opening or reading the source
    Target,  // writing its copy beside the target, or replacing the target
    Refused, // beforeReplace said no
};

struct SafeCopyResult {
    unsigned long error = 0; // ERROR_SUCCESS, or the Win32 error of the failure
    CopyFailure failure = CopyFailure::None;
    // The target replaced had the read-only attribute: the new file has it now,
    // and the old one, under any other name it still has, no longer has it.
    bool replacedReadOnly = false;
    bool copied = false;      // a keep: no link could be made, the bytes were copied
    std::string sha256;       // with a digest: the hex digest, empty when it could not be made
    unsigned long digestError = 0;
};

// What a copy finds before it writes anything: whether the target already holds
// the source's bytes, and the digests of both, each file read to its end, for a
// journal that must name the bytes before and after before anything changes.
struct CopySurvey {
    Sameness sameness = Sameness::Unknown;
    std::string sourceSha256;
    std::string targetSha256; // empty when there is no target (Missing), or it is no plain file
    // Different: whether the target is a plain file reached by its own name,
    // under that one name. Another file's second name, or a link, holds bytes
    // the users of its folder may not read: its digest must not be written.
    bool targetPlain = true;
    unsigned long error = 0;  // when Unknown: the system's error ...
    CopyFailure failure = CopyFailure::None; // ... and on which file
};

// Surveys a copy: the source opened, and the target read, each tried again while
// another program holds it for a moment, within the budget. Without a hasher
// (a check, which keeps no journal) both are compared only: no digest is made.
CopySurvey SurveyCopy(const std::wstring& source, const std::wstring& target, const Sha256* sha256,
                      CopyObserver& observer, RetryBudget& budget);

// Copies source to target, replacing an existing target in one step (a
// read-only one too, whose attribute the copy then takes). The copy is written
// to a temporary file in the target's held folder and flushed to disk first;
// on any failure the temporary file is removed and the old target is left as
// it was. Opening the source and the final replace are tried again while
// another program holds them, within the budget.
SafeCopyResult CopyFileSafely(const std::wstring& source, const std::wstring& target, CopyObserver& observer,
                              RetryBudget& budget, const SafeCopyOptions& options);

// A file to keep: open with FILE_READ_ATTRIBUTES and FILE_WRITE_ATTRIBUTES (as
// a link asks), the path a copy reads it by where no link can be made (checked
// to reach that same file), and the digest its bytes have.
struct FileToKeep {
    HANDLE file;
    std::wstring path;
    std::string sha256;
};

// Keeps the bytes of the file under a name of the held folder that nothing
// else has, through the folder's handle: a hard link of the very file open
// where the volume allows (no byte copied), else a copy of the bytes read from
// its path (tried again as CopyFileSafely does), flushed under a temporary
// name and then given that name. Never writes over anything: when something
// stands at the name, ERROR_ALREADY_EXISTS (or ERROR_FILE_EXISTS).
SafeCopyResult KeepUnderNewName(const FileToKeep& kept, const HeldFolder& folder, const std::wstring& newName,
                                Waits waits);

// Keeps them under a name of the held folder that another file holds: kept
// under a temporary name there as KeepUnderNewName keeps them, its bytes read
// through one handle and checked against the digest, then renamed over the
// name (a link there is replaced, never followed, and no other file is read
// or changed).
SafeCopyResult KeepInPlaceOf(const FileToKeep& kept, const HeldFolder& folder, const std::wstring& newName,
                             const Sha256& sha256, Waits waits);

// The same, from a source already open (and checked) for reading, read from
// where it stands.
SafeCopyResult CopyOpenFileSafely(HANDLE source, const std::wstring& target, CopyObserver& observer,
                                  RetryBudget& budget, const SafeCopyOptions& options);

// Puts an open file back in the target's place, in the folder held, as a new
// name of the same file: a hard link of the very file open made beside the
// target, then renamed over it in one step, both through the folder's handle,
// so that it keeps its own access list and no new file holds its bytes; where
// the volume allows no link, a copy of the open file as CopyOpenFileSafely
// makes one, read-only where it is. The target is never without a form
// meanwhile.
SafeCopyResult LinkIntoPlace(HANDLE file, const HeldFolder& folder, const std::wstring& target, CopyObserver& observer,
                             RetryBudget& budget);

// Writes all the bytes where the open file stands and flushes them to disk.
// ERROR_SUCCESS or the system's error.
unsigned long WriteAllAndFlush(HANDLE file, const std::string& bytes);

// Writes the bytes as the whole file of that name in the held folder in the
// same safe way, through the folder's handle: a temporary file there, flushed,
// then put in its place in one step. Returns ERROR_SUCCESS or the system's error.
unsigned long WriteFileSafely(const HeldFolder& folder, const std::wstring& name, const std::string& bytes);

// The bytes of an open file from where it stands to its end, or the system's error.
Checked<std::string> ReadOpenFile(HANDLE file);

// Whether a file name is one of the temporary names CopyFileSafely uses.
bool IsCopyTemporaryName(const std::wstring& name);

// Removes the temporary files that an earlier copy cut off midway left in the
// held folder, through its handle: only plain files named in CopyFileSafely's
// pattern, and only those no program holds open; one with other names only
// when it is one of ownFiles (a file of the program's linked in, cut off
// before its rename). Returns how many were removed; none from a folder not held.
int RemoveLeftoverTemporaries(const HeldFolder& folder, const std::vector<FileIdentity>& ownFiles = {});
