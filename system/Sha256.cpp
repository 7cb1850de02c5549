/*
 * Computes SHA-256 digests through CNG, or through CryptoAPI when CNG cannot be set up. The
 * constructor opens one of the two, and a non-null algorithm_ tells each Hash which one to use. A
 * Hash is created, fed with Add and finished once with Hex; the first error is kept, turns later
 * steps into no-ops and comes out of Hex. Failure to open either provider travels the same way, so
 * constructing the object reports nothing by itself. The Sha256 must outlive its hashes, which
 * hold a reference to it.
 */
#include "system/Sha256.h"

#include "system/CopyObserver.h"
#include "system/SystemLibrary.h"

#include <windows.h>

namespace {

// The system's error of the call that just failed, never ERROR_SUCCESS.
unsigned long LastError()
{
    // Must run straight after the failed call, before another one can change the thread's last
    // error.
    const unsigned long error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION;
}

} // namespace

Sha256::Sha256()
{
    if (OpenCng())
        return;
    HCRYPTPROV provider = 0;
    // CRYPT_VERIFYCONTEXT needs no stored key container, which hashing has no use for, and
    // CRYPT_SILENT keeps the provider from showing any window.
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        provider_.reset(provider);
    else
        openError_ = LastError();
}

Sha256::~Sha256()
{
    // The body runs before the members are destroyed, so bcrypt.dll is still loaded when its
    // closing function is called.
    if (algorithm_)
        cng_.closeAlgorithm(algorithm_, 0);
}

bool Sha256::OpenCng()
{
    bcrypt_ = LoadSystemLibrary(L"bcrypt.dll");
    const HMODULE module = bcrypt_.get();
    if (!FindFunction(module, "BCryptOpenAlgorithmProvider", cng_.openAlgorithm) ||
        !FindFunction(module, "BCryptCloseAlgorithmProvider", cng_.closeAlgorithm) ||
        !FindFunction(module, "BCryptGetProperty", cng_.getProperty) ||
        !FindFunction(module, "BCryptCreateHash", cng_.createHash) ||
        !FindFunction(module, "BCryptHashData", cng_.hashData) ||
        !FindFunction(module, "BCryptFinishHash", cng_.finishHash) ||
        !FindFunction(module, "BCryptDestroyHash", cng_.destroyHash))
        return false;
    // A CNG status below zero is a failure. The pointer is cleared because non-null means "CNG is
    // in use", both to Hash and to the destructor.
    if (cng_.openAlgorithm(&algorithm_, L"SHA256", nullptr, 0) < 0) {
        algorithm_ = nullptr;
        return false;
    }
    unsigned long size = 0;
    // The size of the working memory each hash must supply; without it no hash can be created, so
    // the algorithm is closed again and CryptoAPI takes over.
    if (cng_.getProperty(algorithm_, L"ObjectLength", reinterpret_cast<unsigned char*>(&objectLength_),
                         sizeof objectLength_, &size, 0) < 0) {
        cng_.closeAlgorithm(algorithm_, 0);
        algorithm_ = nullptr;
        return false;
    }
    return true;
}

// Turns a CNG status into a Win32 error, so callers see one kind of code. It never returns
// ERROR_SUCCESS, because 0 in error_ would mean that nothing failed.
unsigned long Sha256::ErrorOf(Status status)
{
    using ToDosError = ULONG(WINAPI*)(LONG);
    ToDosError toDosError = nullptr;
    const unsigned long error = FindFunction(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError", toDosError)
                                    ? toDosError(status)
                                    : ERROR_INVALID_FUNCTION;
    return error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION;
}

Sha256::Hash::Hash(const Sha256& sha256) : sha256_(sha256), error_(sha256.openError_)
{
    if (error_ != 0)
        return;
    if (sha256.algorithm_) {
        // CNG works inside this buffer until the hash is destroyed, so it must not be resized or
        // freed before Close().
        cngObject_.resize(sha256.objectLength_);
        if (const Status status = sha256.cng_.createHash(sha256.algorithm_, &cngHash_, cngObject_.data(),
                                                         static_cast<unsigned long>(cngObject_.size()), nullptr, 0, 0);
            status < 0) {
            cngHash_ = nullptr;
            error_ = ErrorOf(status);
        }
        return;
    }
    HCRYPTHASH created = 0;
    if (!CryptCreateHash(sha256.provider_.get(), CALG_SHA_256, 0, 0, &created))
        error_ = LastError();
    // After a failed creation this is still 0, the wrapper's empty value, so nothing will be
    // closed.
    cryptHash_.reset(created);
}

Sha256::Hash::~Hash()
{
    Close();
}

void Sha256::Hash::Close()
{
    // Clearing the pointer afterwards makes a second Close() harmless: Hex() closes, and the
    // destructor closes again. This must come before cngObject_ is freed, which member order
    // ensures as the destructor body runs first.
    if (cngHash_)
        sha256_.cng_.destroyHash(cngHash_);
    cngHash_ = nullptr;
    cryptHash_.reset();
}

void Sha256::Hash::Add(const void* bytes, std::size_t size)
{
    if (error_ != 0)
        return;
    // CNG declares its input as non-const but only reads it.
    auto* data = static_cast<unsigned char*>(const_cast<void*>(bytes));
    if (cngHash_) {
        if (const Status status = sha256_.cng_.hashData(cngHash_, data, static_cast<unsigned long>(size), 0); status < 0)
            error_ = ErrorOf(status);
    } else if (!CryptHashData(cryptHash_.get(), data, static_cast<DWORD>(size), 0)) {
        error_ = LastError();
    }
}

Checked<std::string> Sha256::Hash::Hex()
{
    unsigned char digest[32]{};
    if (error_ == 0 && cngHash_) {
        if (const Status status = sha256_.cng_.finishHash(cngHash_, digest, sizeof digest, 0); status < 0)
            error_ = ErrorOf(status);
    } else if (error_ == 0) {
        DWORD size = sizeof digest;
        if (!CryptGetHashParam(cryptHash_.get(), HP_HASHVAL, digest, &size, 0))
            error_ = LastError();
    }
    // The handles go whether or not finishing worked, so nothing can be added after this and Hex()
    // is called once per hash.
    Close();
    if (error_ != 0)
        return {{}, error_};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // High half first: byte 0xA7 gives "a", then "7". The 32 bytes make 64 digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return {hex, ERROR_SUCCESS};
}

Checked<std::string> Sha256::Hex(std::string_view bytes) const
{
    Hash hash(*this);
    hash.Add(bytes.data(), bytes.size());
    return hash.Hex();
}

Checked<std::string> Sha256::HexOfFile(const std::wstring& path) const
{
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return {{}, LastError()};
    return HexOfOpenFile(file.get());
}

Checked<std::string> Sha256::HexOfOpenFile(HANDLE file) const
{
    Hash hash(*this);
    std::vector<char> chunk(kFileChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
            return {{}, LastError()};
        // A successful read of 0 bytes marks the end of the file. An error while hashing does not
        // stop the reading; Hex() reports it here.
        if (read == 0)
            return hash.Hex();
        hash.Add(chunk.data(), read);
    }
}
