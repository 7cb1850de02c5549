#pragma once
// The log every unattended run keeps on the computer itself when no /LOG is
// given, so that a 3 or a 1618 a deployment tool reports can be explained there:
// %WINDIR%\Logs\FormUpgrade.log, or %TEMP%\FormUpgrade.log for an account that
// may not write the first and whose temporary folder is its own (never
// SYSTEM's, which every user can write). It is written only as a plain file,
// never through a link, and stays small: over 1 MiB as an entry is added, it
// becomes FormUpgrade.old.log (OldLogName, replacing an older one) and a new one begins.
#include "upgrade/UpgradeLog.h"

#include <string>

inline constexpr wchar_t kLocalLogName[] = L"FormUpgrade.log";
inline constexpr unsigned long long kLocalLogLimit = 1024 * 1024;

// The folders it may be in, first choice first: the Windows folder's Logs, then
// the account's temporary folder.
std::wstring SystemLogFolder();
std::wstring TemporaryLogFolder();

// Appends the entry to the first of the logs that can be written, a brief hold
// waited out. Returns the log written, or empty text when none could be, or a
// link stands at the log's name: the run goes on as if nothing happened.
std::wstring AppendToLocalLog(const LogEntry& entry, const PauseFor& pause);
