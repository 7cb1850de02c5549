#pragma once
// The switches an administrator gives the program for unattended upgrades.
#include <optional>
#include <string>
#include <vector>

struct Switches {
    bool silent = false;                            // /S: no window, no box
    bool help = false;                              // /? or /H
    std::optional<std::wstring> logFile;            // /LOG=<file>
    std::optional<std::wstring> installationFolder; // /DIR=<folder>
};

struct ParsedSwitches {
    Switches switches;
    std::wstring error; // empty: the command line is good
};

// Reads the arguments: each switch begins with / or -, its name in any letter
// case, each at most once. /S is taken even when something else is wrong, so a
// bad silent command line stays silent.
ParsedSwitches ParseSwitches(const std::vector<std::wstring>& arguments);

// The help: every switch and exit code, in Chinese; an error, when given, first.
std::wstring UsageText(const std::wstring& error = L"");
