#pragma once
// The program's command line.
#include <string>
#include <vector>

// The arguments of a command line split as Windows splits them
// (CommandLineToArgvW), less the program's own name, with one exception: a
// quoted argument that ends in a backslash keeps it. Windows reads the \" of
// "C:\Host\" as a literal quote and runs the rest of the line into that
// argument; here a \" that a space or the line's end follows closes the quotes.
std::vector<std::wstring> CommandLineArguments(const std::wstring& commandLine);

// The words of a command line after the program's name, split at spaces and tabs
// only, quotes and all: what a person sees standing alone on the line. A word
// that starts inside a pair of quotes is part of a quoted value, not a word of
// its own, and is left out.
std::vector<std::wstring> CommandLineWords(const std::wstring& commandLine);

// Whether the arguments hold an odd number of double quotes: one of them opens
// a value that swallows the rest of the line.
bool HasUnpairedQuote(const std::wstring& commandLine);
