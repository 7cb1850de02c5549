/*
 * Replaces a file by way of a temporary copy beside it, so the target's own name is touched only
 * by the final move. The source is opened first; then a new temporary file is created, filled,
 * flushed and closed, and moved over the target. Each step reports a Win32 code, and a failure
 * after the temporary file exists leads to its deletion.
 */
#include "platform/SafeCopy.h"

#include "platform/Handles.h"

#include <vector>

namespace {

constexpr DWORD kChunkSize = 64 * 1024;
constexpr int kTemporaryNameAttempts = 100;

// Creates a new, empty temporary file beside the target; never opens an existing one.
UniqueFile CreateTemporaryBeside(const std::wstring& target, std::wstring& temporaryPath, DWORD& error)
{
    const std::wstring stem = target + L".upgrade-" + std::to_wstring(GetCurrentProcessId());
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        // Process 1234 copying to C:\a\x.dat first tries C:\a\x.dat.upgrade-1234-0.tmp, then the
        // same name with -1.
        temporaryPath = stem + L"-" + std::to_wstring(attempt) + L".tmp";
        UniqueFile file(CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            return file;
        error = GetLastError();
        // Only a taken name is worth another number; a missing folder or denied access would fail
        // the same way again.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    temporaryPath.clear();
    return UniqueFile();
}

// Copies every byte, keeps the source's last-write time and flushes the copy to disk.
DWORD WriteCopy(HANDLE source, HANDLE copy)
{
    std::vector<char> buffer(kChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, buffer.data(), kChunkSize, &read, nullptr))
            return GetLastError();
        if (read == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(copy, buffer.data(), read, &written, nullptr))
            return GetLastError();
        if (written != read)
            return ERROR_WRITE_FAULT;
    }
    FILETIME lastWrite{};
    // Set after the last write, which would otherwise move the time on; a failure here does not
    // fail the copy.
    if (GetFileTime(source, nullptr, nullptr, &lastWrite))
        SetFileTime(copy, nullptr, nullptr, &lastWrite);
    if (!FlushFileBuffers(copy))
        return GetLastError();
    return ERROR_SUCCESS;
}

} // namespace

unsigned long CopyFileSafely(const std::wstring& source, const std::wstring& target)
{
    UniqueFile input(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!input)
        return GetLastError();

    std::wstring temporaryPath;
    DWORD error = ERROR_SUCCESS;
    UniqueFile copy = CreateTemporaryBeside(target, temporaryPath, error);
    if (!copy)
        return error;

    error = WriteCopy(input.get(), copy.get());
    // The file was opened without sharing, so neither the move nor the deletion below could
    // succeed while this handle is open.
    copy.reset();
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temporaryPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS)
        DeleteFileW(temporaryPath.c_str());
    return error;
}
