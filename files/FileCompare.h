#pragma once
// Whether a file already holds another file's bytes.
#include "system/CopyObserver.h"
#include "system/Sha256.h"

#include <windows.h>

#include <functional>
#include <string>

enum class Sameness {
    Same,      // the target holds exactly the source's bytes
    Different, // it differs in size or in some byte
    Missing,   // there is no target (or no folder for it)
    Unknown,   // one of the two could not be read; see error
};

struct FileComparison {
    Sameness sameness = Sameness::Unknown;
    unsigned long error = 0; // the system's error, when Unknown
    // Different: whether the target is a plain file reached by its own name,
    // under that one name (OpenedPlainFileError).
    bool targetPlain = true;
};

// Compares the source, already open and read from where it stands (its start),
// with the target in chunks, the observer's moment between chunks, and stops
// at the first chunk that differs, for a copy that compares before it writes.
// The target is read with sharing that lets other programs go on reading,
// writing and deleting it; neither is changed. With a digest, every source byte
// read is added to it: when Same, it has seen exactly the bytes compared equal.
// With a digest of the target as well, a target that differs is hashed from
// its first byte and the source read on to its end: each digest then holds
// every byte of its file. Whether a differing target is a plain file is said;
// one that is not is never hashed. A target
// that is the Same, or Missing, leaves the target's digest empty.
FileComparison CompareWithTarget(HANDLE source, const std::wstring& target, CopyObserver& observer,
                                 Sha256::Hash* sourceDigest = nullptr, Sha256::Hash* targetDigest = nullptr);

// Reads an open file from where it stands to its end, one chunk at a time, each
// given to the function. ERROR_SUCCESS or the system's error.
unsigned long ForEachChunk(HANDLE file, const std::function<void(const char* bytes, unsigned long size)>& each);

// Adds the bytes of an open file, from where it stands to its end, to the
// digest, the observer's moment between chunks. ERROR_SUCCESS or the system's error.
unsigned long AddFileToDigest(HANDLE file, Sha256::Hash& digest, CopyObserver& observer);
