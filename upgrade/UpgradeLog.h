#pragma once
// The log an administrator asks for: one entry appended per run, in UTF-8.
#include "upgrade/UpgradeRun.h"

#include <optional>
#include <string>

// What one log entry tells of a run.
struct LogEntry {
    std::wstring sourceFolder;
    bool folderGiven = false; // the installation folder came from the command line
    std::optional<UpgradeReport> report; // none when the run failed
    std::wstring failure;                 // the failure's text, when it failed
    int exitCode = 0;
};

// Whether the log file can be appended to (it is created when missing).
bool CanAppendToLog(const std::wstring& logFile);

// The entry's lines: the time, the program version, the source folder, the
// installation folder and where it came from, one line per form and a summary.
std::wstring LogText(const LogEntry& entry);

// Appends the entry to the log file, which gets a UTF-8 byte-order mark when new.
// Returns false when it could not be written.
bool AppendToLog(const std::wstring& logFile, const LogEntry& entry);
