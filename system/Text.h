#pragma once
// Putting texts together.
#include <initializer_list>
#include <string>
#include <string_view>

// The parts joined into one text, in one allocation: far less code at each use
// than a chain of + that makes a new string at every step.
std::wstring Concat(std::initializer_list<std::wstring_view> parts);

// A whole number in decimal digits, written by the system's own formatter
// (wsprintf): the C runtime's, which std::to_wstring brings in, adds more code
// than the rest of the program's texts together.
std::wstring DecimalText(long value);

// Whether two texts are the same but for letter case, as Windows compares file
// names and switches: the same in every locale.
bool SameCaseless(std::wstring_view a, std::wstring_view b);
