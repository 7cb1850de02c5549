#pragma once
// SHA-256 through the system's own cryptography (CryptoAPI's AES provider, on
// every Windows from XP SP3), as lowercase hex digits.
#include <string>
#include <string_view>

// The digest of the bytes, or empty text when the system cannot hash (error set).
std::string Sha256Hex(std::string_view bytes, unsigned long& error);

// The digest of a file's bytes, read in chunks with sharing that lets other
// programs go on reading, writing and deleting it; empty text and the system's
// error when it cannot be read or hashed.
std::string Sha256HexOfFile(const std::wstring& path, unsigned long& error);
