/*
 * Copies the split arguments into a vector that owns them.
 */
#include "platform/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

std::vector<std::wstring> CommandLineArguments(const std::wstring& commandLine)
{
    std::vector<std::wstring> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(split[i]);
    // The split is a single block, freed only after its strings are copied.
    LocalFree(split);
    return arguments;
}
