#pragma once
// Trying again while another program holds a file for a moment (a virus scanner,
// an indexer, another copy of this program), in short pauses that grow.
#include <functional>
#include <string>

// Waits the given time; a window's caller keeps answering meanwhile.
using PauseFor = std::function<void(unsigned long milliseconds)>;

// How long one may wait: so much per file, so much in all.
class RetryBudget {
public:
    explicit RetryBudget(unsigned long perFileMs = 3000, unsigned long inAllMs = 10000);
    // Starts a new file's share of the budget.
    void StartFile();
    // The pause before the next try, or 0 when no more waiting is allowed.
    unsigned long NextPause();

private:
    unsigned long perFileMs_, leftInAllMs_;
    unsigned long waitedForFileMs_ = 0, nextPauseMs_ = 0;
};

// Whether an error can come from another program holding a file for a moment.
bool IsBriefHold(unsigned long error);

// Whether a file failed with this error because another program has it open:
// a sharing or lock violation, or "access denied" for a file another program
// has open (Windows refuses a replace over a file open in any way that reads,
// writes or deletes it, whatever its sharing). Another "access denied", like a
// write-protected file or folder, is not; nor is a folder standing at the path.
bool IsHeldByAnotherProgram(unsigned long error, const std::wstring& path);

// Whether another program has the file open to read, write or delete it, so
// that it cannot be replaced now; a probe that writes nothing.
bool IsOpenInAnotherProgram(const std::wstring& path);

// Runs the action, which returns a Win32 error code, again while its error is a
// brief hold and the budget allows; returns the last error.
unsigned long WithRetries(const std::function<unsigned long()>& action, const PauseFor& pause, RetryBudget& budget,
                          bool (*isBriefHold)(unsigned long) = IsBriefHold);
