#pragma once
// The log an administrator asks for: one entry appended per run, in UTF-8, to a
// file that other runs (other computers, on a share) may append to at once.
#include "system/Retry.h"
#include "files/SharedAppend.h"
#include "upgrade/FormRecord.h"
#include "upgrade/RunKit.h"

#include <optional>
#include <string>
#include <vector>

// What one log entry tells of a run or a check.
struct LogEntry {
    std::wstring programVersion;
    std::wstring computer, account; // who ran it, where: many computers may share one log
    bool nobodyCouldSee = false;    // silent because no person could see a window
    std::wstring sourceFolder;
    unsigned long sourceError = 0; // the source folder could not be read
    bool folderGiven = false;      // the installation folder came from the command line
    std::optional<UpgradeReport> report; // none when the run failed
    std::wstring outcomeWords;            // the report's, as the outcome table words them
    std::wstring failure;                 // the failure's text, when it failed
    std::optional<int> exitCode;          // none for a declined run, which sets no exit code
    RecordResult record;                  // what the run did to the record of the installed forms
    std::vector<std::wstring> ignoredSwitches; // given, but changing nothing here (/NORESTART ...)
    // A command line refused before anything ran: the line, and why.
    std::wstring commandLine, refusal;
};

// Opens the log file for appending (creating it empty when missing) to see that
// the run's entry can be written. Returns ERROR_SUCCESS or the system's error.
unsigned long OpenLog(const std::wstring& logFile, const PauseFor& pause);

// "无法写入日志文件"…"：" and the system's reason.
std::wstring LogNotWrittenText(const std::wstring& logFile, unsigned long error);

// The entry's lines: the local time with its UTC offset, the program version,
// the computer and the account, the source folder, the installation folder and
// where it came from, one line per form, the record, and a summary.
std::wstring LogText(const LogEntry& entry);

// A log past its limit as an entry is to be added is moved aside under this
// name, replacing an older one there, and a new one begins: "runs.log" becomes
// "runs.old.log", a name without an extension gains ".old".
std::wstring OldLogName(const std::wstring& logFile);

// The limit of a log named by /LOG=: one on a share gathers the entries of
// every computer of a deployment, a 10000-form run's half a MiB each.
inline constexpr unsigned long long kLogFileLimit = 16 * 1024 * 1024;

// Appends the entry in one write, with a UTF-8 byte-order mark in front when
// the file is empty; never through a link or a second name at its name, even
// one an administrator names, since the program may run as SYSTEM in a folder
// others can write. A log past the limit (in bytes) is moved aside first.
// Returns ERROR_SUCCESS or the system's error.
unsigned long AppendToLog(const std::wstring& logFile, unsigned long long limit, const LogEntry& entry,
                          const PauseFor& pause);
