#pragma once
// The switches an administrator gives the program for unattended upgrades.
#include <optional>
#include <string>
#include <vector>

struct Switches {
    bool silent = false;                            // /S: no window, no box
    bool check = false;                             // /CHECK: compare only, write nothing, show nothing
    bool help = false;                              // /? or /H
    bool undo = false;                              // /UNDO: undo the last run that changed anything
    bool force = false;                             // /FORCE: undo also forms changed since that run
    bool upgradeNow = false; // /UPGRADE: the window's run starts as it opens (the elevated run of a window's click)
    std::optional<std::wstring> logFile;            // /LOG=<file>
    std::optional<std::wstring> installationFolder; // /DIR=<folder>
    unsigned long waitSeconds = 0;                  // /WAIT=<seconds>: unattended, for held forms
    // Switches of other installers' silent lines that change nothing here
    // (/NORESTART, /SUPPRESSMSGBOXES, /SP-), as given: accepted and logged.
    std::vector<std::wstring> ignored;
    // Not a switch: no person can see a window here (a service, SYSTEM in
    // session 0), so the program runs as with /S.
    bool nobodyCanSee = false;
};

struct ParsedSwitches {
    Switches switches;
    std::wstring error; // empty: the command line is good
};

// Reads the arguments: each switch begins with / or -, its name in any letter
// case, each at most once but /S, whose spellings may come together (/S
// /SILENT). /S is taken even when something else is wrong, so a bad silent
// command line stays silent. A value that holds a double quote is bad.
ParsedSwitches ParseSwitches(const std::vector<std::wstring>& arguments);

// Reads the program's command line as any Windows command-line tool would: split
// as Windows splits it (a quoted folder may end in a backslash), relative paths
// made full against the current folder, the one the program was started in. A
// stand-alone /S anywhere in the line keeps it silent, however broken the rest.
ParsedSwitches ReadCommandLine(const std::wstring& commandLine);

// The help: every switch and exit code, in Chinese; an error, when given, first.
std::wstring UsageText(const std::wstring& error = L"");

// The program's version and the id of the forms beside it, as a detection rule
// compares it with the installed record.
std::wstring AboutText(const std::wstring& exeDir);
