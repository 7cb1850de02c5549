#pragma once
// What copying and comparing files ask of their caller.
#include "system/Retry.h"

// Files are copied and compared in chunks of this size; the caller gets its
// moment between two chunks.
inline constexpr unsigned long kFileChunkSize = 64 * 1024;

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

// The waiting of one step for files another program holds: who pauses (a
// window keeps answering meanwhile) and how long it may wait, handed down together.
struct Waits {
    CopyObserver& observer;
    RetryBudget& budget;
};
