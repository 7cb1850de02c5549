#pragma once
// Copying a file over another without ever losing the old one.
#include "system/CopyObserver.h"
#include "system/Retry.h"
#include "system/Sha256.h"

#include <functional>

#include <string>

// What a safe copy may do besides copying.
struct SafeCopyOptions {
    // Compare first (CompareWithTarget): a target that already holds the
    // source's bytes is left as it is, and nothing is written.
    bool compareFirst = false;
    // Hash the bytes the copy itself read: the ones it compared equal, or the
    // ones it wrote.
    const Sha256* digest = nullptr;
    // Called once the copy is written and flushed, before the target is
    // replaced, with the digest of the copy when one is made and the copy's
    // budget for waiting; an error it returns stops the copy with the target
    // untouched.
    std::function<unsigned long(const std::string& sha256, RetryBudget& budget)> beforeReplace;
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
    bool leftAsItWas = false; // compared equal: nothing written
    std::string sha256;       // with a digest: the hex digest, empty when it could not be made
    unsigned long digestError = 0;
};

// Copies source to target, replacing an existing target in one step. The copy
// is written to a temporary file beside the target and flushed to disk first;
// on any failure the temporary file is removed and the old target is left as
// it was. Opening the source and the final replace are tried again while
// another program holds them, within the budget.
SafeCopyResult CopyFileSafely(const std::wstring& source, const std::wstring& target, CopyObserver& observer,
                              RetryBudget& budget, const SafeCopyOptions& options = {});

// Copies source to a file of its own that nothing else relies on while it is
// written (a backup being made), flushed to disk, without the temporary file
// and the replace. Opening the source is tried again as CopyFileSafely does.
SafeCopyResult CopyToNewFile(const std::wstring& source, const std::wstring& target, CopyObserver& observer,
                             RetryBudget& budget);

// Writes the bytes as the whole file in the same safe way: a temporary file
// beside it, flushed, then put in its place in one step. Returns ERROR_SUCCESS
// or the system's error.
unsigned long WriteFileSafely(const std::wstring& path, const std::string& bytes);

// The file's bytes, or the system's error.
unsigned long ReadWholeFile(const std::wstring& path, std::string& bytes);

// Whether a file name is one of the temporary names CopyFileSafely uses.
bool IsCopyTemporaryName(const std::wstring& name);

// Removes the temporary files that an earlier copy cut off midway left in the
// folder: only plain files named in CopyFileSafely's pattern, and only those no
// program holds open. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::wstring& folder);
