#pragma once
// The program's command line.
#include <string>
#include <vector>

// The arguments of a command line split as Windows splits them
// (CommandLineToArgvW), less the program's own name.
std::vector<std::wstring> CommandLineArguments(const std::wstring& commandLine);
