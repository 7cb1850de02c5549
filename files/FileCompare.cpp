#include "files/FileCompare.h"

#include "system/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kChunkSize = kFileChunkSize;

UniqueFile OpenForComparing(const std::wstring& path)
{
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

FileComparison Unreadable(unsigned long error)
{
    return {Sameness::Unknown, error};
}

bool ReadWhole(HANDLE file, char* buffer, DWORD size)
{
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

// Reads both files to their ends in step, each chunk into its digest.
FileComparison CompareAndHashBoth(HANDLE sourceFile, HANDLE targetFile, CopyObserver& observer,
                                  Sha256::Hash& sourceDigest, Sha256::Hash& targetDigest)
{
    std::vector<char> sourceBytes(kChunkSize), targetBytes(kChunkSize);
    bool same = true;
    for (;;) {
        DWORD sourceRead = 0, targetRead = 0;
        if (!ReadFile(sourceFile, sourceBytes.data(), kChunkSize, &sourceRead, nullptr) ||
            !ReadFile(targetFile, targetBytes.data(), kChunkSize, &targetRead, nullptr))
            return Unreadable(GetLastError());
        if (sourceRead == 0 && targetRead == 0)
            return {same ? Sameness::Same : Sameness::Different, 0};
        same = same && sourceRead == targetRead && std::memcmp(sourceBytes.data(), targetBytes.data(), sourceRead) == 0;
        sourceDigest.Add(sourceBytes.data(), sourceRead);
        targetDigest.Add(targetBytes.data(), targetRead);
        observer.BetweenChunks();
    }
}

} // namespace

FileComparison CompareFiles(const std::wstring& source, const std::wstring& target, CopyObserver& observer)
{
    const UniqueFile sourceFile = OpenForComparing(source);
    if (!sourceFile)
        return Unreadable(GetLastError());
    return CompareWithTarget(sourceFile.get(), target, observer);
}

unsigned long AddFileToDigest(HANDLE file, Sha256::Hash& digest, CopyObserver& observer)
{
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), kChunkSize, &read, nullptr))
            return GetLastError();
        if (read == 0)
            return ERROR_SUCCESS;
        digest.Add(chunk.data(), read);
        observer.BetweenChunks();
    }
}

FileComparison CompareWithTarget(HANDLE sourceFile, const std::wstring& target, CopyObserver& observer,
                                 Sha256::Hash* sourceDigest, Sha256::Hash* targetDigest)
{
    const UniqueFile targetFile = OpenForComparing(target);
    if (!targetFile) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {Sameness::Missing, 0};
        return Unreadable(error);
    }
    if (sourceDigest && targetDigest)
        return CompareAndHashBoth(sourceFile, targetFile.get(), observer, *sourceDigest, *targetDigest);
    LARGE_INTEGER sourceSize{}, targetSize{};
    if (!GetFileSizeEx(sourceFile, &sourceSize) || !GetFileSizeEx(targetFile.get(), &targetSize))
        return Unreadable(GetLastError());
    if (sourceSize.QuadPart != targetSize.QuadPart)
        return {Sameness::Different, 0};

    const auto chunk = static_cast<std::size_t>(std::min<LONGLONG>(sourceSize.QuadPart, kChunkSize));
    std::vector<char> sourceBytes(chunk), targetBytes(chunk);
    for (LONGLONG left = sourceSize.QuadPart; left > 0;) {
        const auto size = static_cast<DWORD>(std::min<LONGLONG>(left, kChunkSize));
        if (!ReadWhole(sourceFile, sourceBytes.data(), size) ||
            !ReadWhole(targetFile.get(), targetBytes.data(), size))
            return Unreadable(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_HANDLE_EOF);
        if (std::memcmp(sourceBytes.data(), targetBytes.data(), size) != 0)
            return {Sameness::Different, 0};
        if (sourceDigest)
            sourceDigest->Add(sourceBytes.data(), size);
        left -= size;
        observer.BetweenChunks();
    }
    return {Sameness::Same, 0};
}
