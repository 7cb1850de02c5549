/*
 * Compares an open source with a target path in lockstep chunks, and feeds the rest of an open
 * file to a function or a digest. CompareWithTarget settles a missing target and unequal sizes
 * before it reads any bytes; once a difference is known, its hashing runs through AddFileToDigest,
 * which is built on ForEachChunk. All reading moves the handles' own file positions, so a caller
 * that compares again must first rewind the source and start with fresh digests.
 */
#include "files/FileCompare.h"

#include "files/PlainFile.h"
#include "system/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kChunkSize = kFileChunkSize;

UniqueFile OpenForComparing(const std::wstring& path)
{
    // A link at the path's end is followed here, so whether the target is a plain file has to be
    // asked of the open handle later.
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

} // namespace

unsigned long ForEachChunk(HANDLE file, const std::function<void(const char* bytes, unsigned long size)>& each)
{
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), kChunkSize, &read, nullptr))
            return GetLastError();
        // A successful read of zero bytes is the end of the file, so the function is never given
        // an empty chunk.
        if (read == 0)
            return ERROR_SUCCESS;
        each(chunk.data(), read);
    }
}

unsigned long AddFileToDigest(HANDLE file, Sha256::Hash& digest, CopyObserver& observer)
{
    return ForEachChunk(file, [&](const char* bytes, unsigned long size) {
        digest.Add(bytes, size);
        observer.BetweenChunks();
    });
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
    LARGE_INTEGER sourceSize{}, targetSize{};
    if (!GetFileSizeEx(sourceFile, &sourceSize) || !GetFileSizeEx(targetFile.get(), &targetSize))
        return Unreadable(GetLastError());
    // When a differing target's digest is asked for: the source read on to its
    // end, the target hashed from its first byte. Equal chunks are hashed once
    // only, as the source's: a target that holds the same bytes needs no digest
    // of its own, and one that differs mostly does so at once.
    // A target that is no plain file is never hashed: its digest would tell
    // what another file holds.
    const auto different = [&]() -> FileComparison {
        FileComparison comparison{Sameness::Different, 0};
        comparison.targetPlain = OpenedPlainFileError(targetFile.get(), target) == ERROR_SUCCESS;
        if (sourceDigest && targetDigest) {
            // The source goes on from where the comparison stopped, while the target is rewound.
            // If equal-sized files of three chunks differ in the second, the source digest already
            // holds chunks one and two and gains only the third; the target digest takes all
            // three.
            const LARGE_INTEGER start{};
            unsigned long error = AddFileToDigest(sourceFile, *sourceDigest, observer);
            if (error == ERROR_SUCCESS && comparison.targetPlain &&
                !SetFilePointerEx(targetFile.get(), start, nullptr, FILE_BEGIN))
                error = GetLastError();
            if (error == ERROR_SUCCESS && comparison.targetPlain)
                error = AddFileToDigest(targetFile.get(), *targetDigest, observer);
            if (error != ERROR_SUCCESS)
                return Unreadable(error);
        }
        return comparison;
    };
    if (sourceSize.QuadPart != targetSize.QuadPart)
        return different();

    // A 10-byte file gets 10-byte buffers. Two empty files skip the loop and are the Same.
    const auto chunk = static_cast<std::size_t>(std::min<LONGLONG>(sourceSize.QuadPart, kChunkSize));
    std::vector<char> sourceBytes(chunk), targetBytes(chunk);
    for (LONGLONG left = sourceSize.QuadPart; left > 0;) {
        const auto size = static_cast<DWORD>(std::min<LONGLONG>(left, kChunkSize));
        // A file that shrank after its size was taken gives a short read, which ReadFile counts as
        // success; the end-of-file error keeps Unknown from carrying ERROR_SUCCESS.
        if (!ReadWhole(sourceFile, sourceBytes.data(), size) ||
            !ReadWhole(targetFile.get(), targetBytes.data(), size))
            return Unreadable(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_HANDLE_EOF);
        // Added before the bytes are compared, because the source's position is already past this
        // chunk: a differing one would otherwise be left out of the digest.
        if (sourceDigest)
            sourceDigest->Add(sourceBytes.data(), size);
        if (std::memcmp(sourceBytes.data(), targetBytes.data(), size) != 0)
            return different();
        left -= size;
        observer.BetweenChunks();
    }
    return {Sameness::Same, 0};
}
