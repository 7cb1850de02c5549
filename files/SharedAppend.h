#pragma once
// Appending to a file that other processes read and append to at the same time,
// such as one log on a share that many computers write.
#include "files/HeldFolder.h"
#include "system/Retry.h"

#include <string>

// Opens the file for appending as AppendShared does, creating
// it empty when missing, and closes it again. Returns ERROR_SUCCESS or the
// system's error (kNotAPlainFile for a link or a second name at its name).
// With its folder held, the file is opened through the folder's handle, by
// its name in it (journal rule J10), in this and in AppendShared.
unsigned long OpenForAppending(const std::wstring& path, const HeldFolder* folder, const PauseFor& pause);

// Appends the bytes in one write, so that entries of processes appending at once
// never interleave; header goes in front when the file is empty, and only one of
// several appenders starting at once finds it empty. Other processes may read and
// append meanwhile; while one holds the file in a way that keeps us out, it is
// tried again for a few seconds. Anything but a plain file (PlainFile.h) is
// refused with kNotAPlainFile and nothing is written: a log may lie in a folder
// others can write. Returns ERROR_SUCCESS or the system's error.
unsigned long AppendShared(const std::wstring& path, const HeldFolder* folder, const std::string& headerWhenEmpty,
                           const std::string& bytes, const PauseFor& pause);
