#include "system/Sha256.h"

#include "system/CopyObserver.h"

#include <windows.h>

#include <vector>

namespace {

// The system's error of the call that just failed, never ERROR_SUCCESS.
unsigned long LastError()
{
    const unsigned long error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION;
}

} // namespace

Sha256::Sha256()
{
    HCRYPTPROV provider = 0;
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        provider_.reset(provider);
    else
        acquireError_ = LastError();
}

Sha256::Hash::Hash(const Sha256& sha256) : error_(sha256.acquireError_)
{
    HCRYPTHASH created = 0;
    if (error_ == 0 && !CryptCreateHash(sha256.provider_.get(), CALG_SHA_256, 0, 0, &created))
        error_ = LastError();
    hash_.reset(created);
}

void Sha256::Hash::Add(const void* bytes, std::size_t size)
{
    if (error_ == 0 && !CryptHashData(hash_.get(), static_cast<const BYTE*>(bytes), static_cast<DWORD>(size), 0))
        error_ = LastError();
}

std::string Sha256::Hash::Hex(unsigned long& error)
{
    BYTE digest[32]{};
    DWORD size = sizeof digest;
    if (error_ == 0 && !CryptGetHashParam(hash_.get(), HP_HASHVAL, digest, &size, 0))
        error_ = LastError();
    hash_.reset();
    error = error_ != 0 ? error_ : ERROR_SUCCESS;
    if (error_ != 0)
        return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

std::string Sha256::Hex(std::string_view bytes, unsigned long& error) const
{
    Hash hash(*this);
    hash.Add(bytes.data(), bytes.size());
    return hash.Hex(error);
}

std::string Sha256::HexOfFile(const std::wstring& path, unsigned long& error) const
{
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = LastError();
        return {};
    }
    Hash hash(*this);
    std::vector<char> chunk(kFileChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
            error = LastError();
            return {};
        }
        if (read == 0)
            return hash.Hex(error);
        hash.Add(chunk.data(), read);
    }
}
