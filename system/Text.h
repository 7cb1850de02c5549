#pragma once
// Putting texts together.
#include <initializer_list>
#include <string>
#include <string_view>

// The parts joined into one text, in one allocation: far less code at each use
// than a chain of + that makes a new string at every step.
std::wstring Concat(std::initializer_list<std::wstring_view> parts);
