#pragma once
// Which programs hold files open, to name them to whoever must close them.
// Nothing here closes or signals another program.
#include <string>
#include <vector>

// A running program: its file name ("Tarvenzo.exe") and its process id.
struct ProgramInProcess {
    std::wstring name;
    unsigned long processId = 0;
};

// The programs the system's Restart Manager finds holding any of the files (one
// session, every file registered in one call), a service by its display name;
// never this program itself. Empty where it names nobody: Windows XP has none,
// and a holder may be out of its sight.
std::vector<ProgramInProcess> ProgramsHolding(const std::vector<std::wstring>& files);

// The programs whose own file lies in the folder or below it, but this one.
std::vector<ProgramInProcess> ProgramsRunningFrom(const std::wstring& folder);
