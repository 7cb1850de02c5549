#include "system/Retry.h"

#include "system/Handles.h"
#include "system/Path.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr unsigned long kFirstPauseMs = 50, kLongestPauseMs = 400;

} // namespace

RetryBudget::RetryBudget(unsigned long perFileMs, unsigned long inAllMs) : perFileMs_(perFileMs), leftInAllMs_(inAllMs)
{
    StartFile();
}

void RetryBudget::StartFile()
{
    // Only the file's share starts again; the time left in all carries over from file to file.
    waitedForFileMs_ = 0;
    nextPauseMs_ = kFirstPauseMs;
}

unsigned long RetryBudget::NextPause()
{
    // The smallest limit wins, and the inner min keeps the unsigned subtraction from wrapping.
    // With 3000 ms per file the pauses run 50, 100, 200, six times 400, then the remaining 250,
    // then 0.
    const unsigned long pause =
        std::min({nextPauseMs_, perFileMs_ - std::min(perFileMs_, waitedForFileMs_), leftInAllMs_});
    waitedForFileMs_ += pause;
    leftInAllMs_ -= pause;
    nextPauseMs_ = std::min(nextPauseMs_ * 2, kLongestPauseMs);
    return pause;
}

bool IsBriefHold(unsigned long error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool IsHeldByAnotherProgram(unsigned long error, const std::wstring& path)
{
    // A folder standing where a file belongs is in the way for good, whoever reads it.
    if (IsFolder(path))
        return false;
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return true;
    return error == ERROR_ACCESS_DENIED && IsOpenInAnotherProgram(path);
}

bool IsOpenInAnotherProgram(const std::wstring& path)
{
    // Asking to share nothing conflicts with every handle that reads, writes or
    // deletes, whatever that handle shares: Windows replaces no file open so,
    // even one opened with FILE_SHARE_DELETE.
    const UniqueFile probe(
        CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

unsigned long WithRetries(const std::function<unsigned long()>& action, const PauseFor& pause, RetryBudget& budget,
                          bool (*isBriefHold)(unsigned long))
{
    for (;;) {
        const unsigned long error = action();
        // Success is not a brief hold either, so it returns here at once.
        if (!isBriefHold(error))
            return error;
        const unsigned long milliseconds = budget.NextPause();
        if (milliseconds == 0)
            return error;
        pause(milliseconds);
    }
}
