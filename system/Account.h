#pragma once
// Who runs the program, and where: for entries that many computers write to one log.
#include <string>

// The computer's NetBIOS name, or empty text when the system does not say.
std::wstring ComputerName();

// The account the process runs as, "domain\user" ("NT AUTHORITY\SYSTEM" under
// SYSTEM), or empty text when the system does not say.
std::wstring AccountName();

// Whether the process runs as the computer's own account (SYSTEM), as
// deployment tools run installers.
bool RunsAsLocalSystem();

// Whether the process runs with an administrator's rights: SYSTEM, or an
// administrator's elevated token. Only then do the folders it writes and the
// records it trusts have to be ones standard users cannot change.
bool RunsElevated();

// Whether Windows can start a program for this account with an administrator's
// rights on request (UAC: Vista and later), the process having none now. On XP,
// whose "Run as" asks for another account's password, never.
bool CanAskForElevation();
