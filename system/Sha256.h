#pragma once
// SHA-256 through the system's own cryptography, as lowercase hex digits: CNG
// (bcrypt.dll, Vista and later), loaded from the system folder at run time, or
// where there is none (XP SP3) CryptoAPI's AES provider. CNG is the lighter of
// the two: CryptoAPI's provider brings several more DLLs into the process. The
// algorithm is opened once, for as many digests as are asked of it: opening it
// costs far more than hashing a small file.
#include "system/Checked.h"
#include "system/Handles.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // One digest fed in parts, as the bytes go by (a copy, a comparison).
    class Hash {
    public:
        explicit Hash(const Sha256& sha256);
        ~Hash();
        Hash(const Hash&) = delete;
        Hash& operator=(const Hash&) = delete;
        void Add(const void* bytes, std::size_t size);
        // The digest of everything added, or the system's error when the hash
        // could not be made or fed. Ends the hash.
        Checked<std::string> Hex();

    private:
        void Close();

        const Sha256& sha256_;
        void* cngHash_ = nullptr;
        std::vector<unsigned char> cngObject_; // the hash's own memory, as Vista's CNG wants it given
        UniqueCryptHash cryptHash_;
        unsigned long error_ = 0;
    };

    // The digest of the bytes, or the system's error.
    Checked<std::string> Hex(std::string_view bytes) const;

    // The digest of a file's bytes, read in chunks with sharing that lets other
    // programs go on reading, writing and deleting it; the system's error when
    // it cannot be read or hashed.
    Checked<std::string> HexOfFile(const std::wstring& path) const;
    // The same of a file already open for reading, from where it stands to its end.
    Checked<std::string> HexOfOpenFile(HANDLE file) const;

private:
    // CNG's functions, found in bcrypt.dll.
    using Status = long;
    struct Cng {
        Status(WINAPI* openAlgorithm)(void**, const wchar_t*, const wchar_t*, unsigned long);
        Status(WINAPI* closeAlgorithm)(void*, unsigned long);
        Status(WINAPI* getProperty)(void*, const wchar_t*, unsigned char*, unsigned long, unsigned long*, unsigned long);
        Status(WINAPI* createHash)(void*, void**, unsigned char*, unsigned long, unsigned char*, unsigned long,
                                   unsigned long);
        Status(WINAPI* hashData)(void*, unsigned char*, unsigned long, unsigned long);
        Status(WINAPI* finishHash)(void*, unsigned char*, unsigned long, unsigned long);
        Status(WINAPI* destroyHash)(void*);
    };
    bool OpenCng();
    static unsigned long ErrorOf(Status status);

    UniqueModule bcrypt_;
    Cng cng_{};
    void* algorithm_ = nullptr; // CNG's SHA-256, when open
    unsigned long objectLength_ = 0;
    UniqueCryptProvider provider_; // CryptoAPI, where CNG is not there
    unsigned long openError_ = 0;
};
