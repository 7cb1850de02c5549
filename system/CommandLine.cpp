#include "system/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Where the program's name ends: up to the closing quote when it is quoted, up
// to the first blank otherwise (Windows' own rule for the first argument).
std::size_t ProgramNameEnd(const std::wstring& line)
{
    if (!line.empty() && line[0] == L'"') {
        const std::size_t closing = line.find(L'"', 1);
        return closing == std::wstring::npos ? line.size() : closing + 1;
    }
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return end;
}

// The line with each quoted \" that ends an argument turned into \\", which
// Windows reads as a backslash and a closing quote. The quote states follow
// CommandLineToArgvW: an unescaped quote opens or closes, and in a run of
// quotes every third one is literal.
std::wstring CloseQuotesAfterTrailingBackslashes(const std::wstring& line)
{
    std::size_t i = ProgramNameEnd(line);
    std::wstring repaired = line.substr(0, i);
    int quotes = 0;
    std::size_t backslashes = 0;
    while (i < line.size()) {
        const wchar_t c = line[i];
        if (c == L'\\') {
            ++backslashes;
            repaired += c;
            ++i;
            continue;
        }
        if (c == L'"') {
            bool escaped = backslashes % 2 == 1;
            const bool endsArgument = i + 1 == line.size() || IsBlank(line[i + 1]);
            if (escaped && quotes == 1 && endsArgument) {
                repaired.append(backslashes, L'\\'); // each backslash now stands for itself
                escaped = false;
            }
            quotes += escaped ? 0 : 1;
            repaired += c;
            ++i;
            while (i < line.size() && line[i] == L'"') {
                quotes = (quotes + 1) % 3;
                repaired += line[i++];
            }
            if (quotes == 2)
                quotes = 0;
        } else {
            repaired += c;
            ++i;
        }
        backslashes = 0;
    }
    return repaired;
}

} // namespace

std::vector<std::wstring> CommandLineArguments(const std::wstring& commandLine)
{
    std::vector<std::wstring> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(CloseQuotesAfterTrailingBackslashes(commandLine).c_str(), &count);
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(split[i]);
    LocalFree(split);
    return arguments;
}

std::vector<std::wstring> CommandLineWords(const std::wstring& commandLine)
{
    // A word that starts inside a pair of quotes belongs to a quoted value. A
    // last quote without a partner opens nothing.
    const std::size_t start = ProgramNameEnd(commandLine);
    const auto quoteCount = std::count(commandLine.begin() + static_cast<std::ptrdiff_t>(start), commandLine.end(), L'"');
    const auto pairedQuotes = quoteCount - quoteCount % 2;
    std::ptrdiff_t quotesSeen = 0;
    bool inQuotes = false, wordInQuotes = false;

    std::vector<std::wstring> words;
    std::wstring word;
    for (std::size_t i = start; i <= commandLine.size(); ++i) {
        if (i == commandLine.size() || IsBlank(commandLine[i])) {
            if (!word.empty() && !wordInQuotes)
                words.push_back(word);
            word.clear();
            continue;
        }
        if (word.empty())
            wordInQuotes = inQuotes;
        if (commandLine[i] == L'"' && quotesSeen++ < pairedQuotes)
            inQuotes = !inQuotes;
        word += commandLine[i];
    }
    return words;
}

bool HasUnpairedQuote(const std::wstring& commandLine)
{
    const auto start = commandLine.begin() + static_cast<std::ptrdiff_t>(ProgramNameEnd(commandLine));
    return std::count(start, commandLine.end(), L'"') % 2 != 0;
}
