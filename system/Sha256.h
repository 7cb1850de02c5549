#pragma once
// SHA-256 through the system's own cryptography (CryptoAPI's AES provider, on
// every Windows from XP SP3), as lowercase hex digits. The provider is acquired
// once, for as many digests as are asked of it: acquiring it costs far more
// than hashing a small file.
#include "system/Handles.h"

#include <cstddef>
#include <string>
#include <string_view>

class Sha256 {
public:
    Sha256();

    // One digest fed in parts, as the bytes go by (a copy, a comparison).
    class Hash {
    public:
        explicit Hash(const Sha256& sha256);
        void Add(const void* bytes, std::size_t size);
        // The digest of everything added, or empty text and the system's error
        // when the hash could not be made or fed. Ends the hash.
        std::string Hex(unsigned long& error);

    private:
        UniqueCryptHash hash_;
        unsigned long error_ = 0;
    };

    // The digest of the bytes, or empty text and the system's error.
    std::string Hex(std::string_view bytes, unsigned long& error) const;

    // The digest of a file's bytes, read in chunks with sharing that lets other
    // programs go on reading, writing and deleting it; empty text and the
    // system's error when it cannot be read or hashed.
    std::string HexOfFile(const std::wstring& path, unsigned long& error) const;

private:
    UniqueCryptProvider provider_;
    unsigned long acquireError_ = 0;
};
