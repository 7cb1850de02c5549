#pragma once
// File and registry virtualization (Vista and later): a legacy program run by a
// standard user has its writes under Program Files redirected to that user's
// VirtualStore, where they succeed for nobody else.
#include <string>

// Turns it off for this process, so a write the account may not make fails
// instead. Where the system has no virtualization (XP), nothing changes.
void TurnOffVirtualization();

// Whether it is on for this process now; never on XP.
bool IsVirtualizationOn();

// Where Windows puts a virtualized program's writes to this folder for this
// account: its VirtualStore ("%LOCALAPPDATA%\VirtualStore\" and the path
// after the drive); empty for a folder Windows does not virtualize (outside
// Program Files, ProgramData and the Windows folder), or where it does not say.
std::wstring VirtualStoreFolderOf(const std::wstring& folder);
