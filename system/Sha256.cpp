#include "system/Sha256.h"

#include "system/CopyObserver.h"

#include <windows.h>

#include <vector>

namespace {

std::string Failed(unsigned long& error, unsigned long known = 0)
{
    error = known != 0 ? known : GetLastError();
    if (error == ERROR_SUCCESS)
        error = ERROR_INVALID_FUNCTION;
    return {};
}

// The digest of what add() feeds the hash; add returns false on a failure whose
// error is in GetLastError().
template <class Feed>
std::string Digest(HCRYPTPROV provider, unsigned long acquireError, unsigned long& error, const Feed& feed)
{
    if (acquireError != 0)
        return Failed(error, acquireError);
    HCRYPTHASH created = 0;
    if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &created))
        return Failed(error);
    const UniqueCryptHash hash(created);
    if (!feed([&](const void* bytes, std::size_t size) {
            return CryptHashData(hash.get(), static_cast<const BYTE*>(bytes), static_cast<DWORD>(size), 0) != FALSE;
        }))
        return Failed(error);
    BYTE digest[32]{};
    DWORD size = sizeof digest;
    if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &size, 0))
        return Failed(error);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    error = ERROR_SUCCESS;
    return hex;
}

} // namespace

Sha256::Sha256()
{
    HCRYPTPROV provider = 0;
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        provider_.reset(provider);
    else
        Failed(acquireError_);
}

std::string Sha256::Hex(std::string_view bytes, unsigned long& error) const
{
    return Digest(provider_.get(), acquireError_, error,
                  [&](const auto& add) { return add(bytes.data(), bytes.size()); });
}

std::string Sha256::HexOfFile(const std::wstring& path, unsigned long& error) const
{
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return Failed(error);
    return Digest(provider_.get(), acquireError_, error, [&](const auto& add) {
        std::vector<char> chunk(kFileChunkSize);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
                return false;
            if (read == 0)
                return true;
            if (!add(chunk.data(), read))
                return false;
        }
    });
}
