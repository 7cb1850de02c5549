#pragma once
// Copying a file over another without ever losing the old one.
#include "system/CopyObserver.h"
#include "system/Retry.h"

#include <string>

// Copies source to target, replacing an existing target in one step. The copy
// is written to a temporary file beside the target and flushed to disk first;
// on any failure the temporary file is removed and the old target is left as
// it was. Opening the source and the final replace are tried again while
// another program holds them, within the budget. Returns ERROR_SUCCESS or the
// Win32 error code of the failure.
// With leftAsItWas, the target is compared first (CompareWithTarget): when it
// already holds the source's bytes nothing is written and *leftAsItWas is true.
unsigned long CopyFileSafely(const std::wstring& source, const std::wstring& target, CopyObserver& observer,
                             RetryBudget& budget, bool* leftAsItWas = nullptr);

// Whether a file name is one of the temporary names CopyFileSafely uses.
bool IsCopyTemporaryName(const std::wstring& name);

// Removes the temporary files that an earlier copy cut off midway left in the
// folder: only names of CopyFileSafely's pattern, and only those no program
// holds open. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::wstring& folder);
