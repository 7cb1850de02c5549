#pragma once
// UTF-8, the encoding of the files the program writes for people to read.
#include <string>

std::string Utf8(const std::wstring& text);

// The text of UTF-8 bytes.
std::wstring FromUtf8(const std::string& bytes);
