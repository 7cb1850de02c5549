#include "system/Sha256.h"

#include "system/CopyObserver.h"
#include "system/Handles.h"

#include <windows.h>

#include <wincrypt.h>

#include <vector>

namespace {

// One hash under way; false from Add or Hex means the system's error is in GetLastError().
class Hasher {
public:
    Hasher()
    {
        HCRYPTPROV provider = 0;
        if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
            return;
        provider_.reset(provider);
        HCRYPTHASH hash = 0;
        if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash))
            hash_.reset(hash);
    }
    explicit operator bool() const { return static_cast<bool>(hash_); }

    bool Add(const void* bytes, std::size_t size)
    {
        return CryptHashData(hash_.get(), static_cast<const BYTE*>(bytes), static_cast<DWORD>(size), 0) != FALSE;
    }

    bool Hex(std::string& hex)
    {
        BYTE digest[32]{};
        DWORD size = sizeof digest;
        if (!CryptGetHashParam(hash_.get(), HP_HASHVAL, digest, &size, 0))
            return false;
        static constexpr char kDigits[] = "0123456789abcdef";
        hex.clear();
        for (DWORD i = 0; i < size; ++i) {
            hex += kDigits[digest[i] >> 4];
            hex += kDigits[digest[i] & 0x0F];
        }
        return true;
    }

private:
    UniqueCryptProvider provider_;
    UniqueCryptHash hash_;
};

std::string Failed(unsigned long& error)
{
    error = GetLastError();
    if (error == ERROR_SUCCESS)
        error = ERROR_INVALID_FUNCTION;
    return {};
}

} // namespace

std::string Sha256Hex(std::string_view bytes, unsigned long& error)
{
    Hasher hasher;
    std::string hex;
    if (!hasher || !hasher.Add(bytes.data(), bytes.size()) || !hasher.Hex(hex))
        return Failed(error);
    error = ERROR_SUCCESS;
    return hex;
}

std::string Sha256HexOfFile(const std::wstring& path, unsigned long& error)
{
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return Failed(error);
    Hasher hasher;
    if (!hasher)
        return Failed(error);
    std::vector<char> chunk(kFileChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
            return Failed(error);
        if (read == 0)
            break;
        if (!hasher.Add(chunk.data(), read))
            return Failed(error);
    }
    std::string hex;
    if (!hasher.Hex(hex))
        return Failed(error);
    error = ERROR_SUCCESS;
    return hex;
}
