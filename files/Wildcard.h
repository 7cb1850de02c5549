#pragma once
// File name masks: '*' stands for any run of characters, '?' for any one.
#include <string>

// Whether the whole name matches the mask, letter case ignored.
bool MatchesMask(const std::wstring& name, const std::wstring& mask);
