#pragma once
// Copying a file over another without ever losing the old one.
#include "platform/Retry.h"

#include <string>

// What a copy asks of its caller while it works: a moment to keep a window
// answering between chunks, and a pause before trying a held file again.
class CopyObserver {
public:
    virtual ~CopyObserver() = default;
    virtual void BetweenChunks() {}
    virtual void Pause(unsigned long milliseconds);
    // The pause as a function, for the retries.
    PauseFor Pauser()
    {
        return [this](unsigned long milliseconds) { Pause(milliseconds); };
    }
};

// Copies source to target, replacing an existing target in one step. The copy
// is written to a temporary file beside the target and flushed to disk first;
// on any failure the temporary file is removed and the old target is left as
// it was. Opening the source and the final replace are tried again while
// another program holds them, within the budget. Returns ERROR_SUCCESS or the
// Win32 error code of the failure.
unsigned long CopyFileSafely(const std::wstring& source, const std::wstring& target, CopyObserver& observer,
                             RetryBudget& budget);

// Whether a file name is one of the temporary names CopyFileSafely uses.
bool IsCopyTemporaryName(const std::wstring& name);

// Removes the temporary files that an earlier copy cut off midway left in the
// folder: only names of CopyFileSafely's pattern, and only those no program
// holds open. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::wstring& folder);
