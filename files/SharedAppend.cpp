#include "files/SharedAppend.h"

#include "files/PlainFile.h"
#include "system/Handles.h"
#include "system/Path.h"

#include <windows.h>

namespace {

constexpr unsigned long kWaitMs = 5000;

// The appenders of this program take turns by one byte locked far past any real
// end of file: readers and other appenders are never blocked by it.
constexpr DWORD kTurnOffsetHigh = 0x10000000;

bool IsHeldByOther(unsigned long error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Reading is asked for only because a lock needs it; each write goes to the end
// of the file, wherever other appenders left it.
Checked<UniqueFile> OpenShared(const std::wstring& path, const HeldFolder* folder, const PauseFor& pause,
                               RetryBudget& budget)
{
    constexpr DWORD access = GENERIC_READ | FILE_APPEND_DATA;
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    Checked<UniqueFile> file;
    file.error = WithRetries(
        [&]() -> unsigned long {
            file = folder ? folder->OpenPlainFile(ExtractFileName(path), access, share, OtherNames::Refused,
                                                  NativeDisposition::OpenAlways)
                          : OpenPlainFile(path, access, share, OPEN_ALWAYS);
            return file.error;
        },
        pause, budget, IsHeldByOther);
    return file;
}

OVERLAPPED TurnRange()
{
    OVERLAPPED range{};
    range.OffsetHigh = kTurnOffsetHigh;
    return range;
}

// Written at the end of the file as it is at that moment, whatever this handle
// read: the documented way (an offset of 0xFFFFFFFF, 0xFFFFFFFF) for a handle
// that asks more than FILE_APPEND_DATA alone.
bool WriteAtEnd(HANDLE file, const std::string& bytes)
{
    OVERLAPPED end{};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &end) && written == bytes.size();
}

} // namespace

unsigned long OpenForAppending(const std::wstring& path, const HeldFolder* folder, const PauseFor& pause)
{
    RetryBudget budget(kWaitMs, kWaitMs);
    return OpenShared(path, folder, pause, budget).error;
}

unsigned long AppendShared(const std::wstring& path, const HeldFolder* folder, const std::string& headerWhenEmpty,
                           const std::string& bytes, const PauseFor& pause)
{
    RetryBudget budget(kWaitMs, kWaitMs);
    Checked<UniqueFile> opened = OpenShared(path, folder, pause, budget);
    if (!opened.Found())
        return opened.error;
    UniqueFile file = std::move(opened.value);
    OVERLAPPED turn = TurnRange();
    unsigned long error = WithRetries(
        [&]() -> unsigned long {
            return LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &turn)
                       ? ERROR_SUCCESS
                       : GetLastError();
        },
        pause, budget, IsHeldByOther);
    if (error != ERROR_SUCCESS)
        return error;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        error = GetLastError();
    else if (!WriteAtEnd(file.get(), size.QuadPart == 0 ? headerWhenEmpty + bytes : bytes))
        error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    turn = TurnRange();
    UnlockFileEx(file.get(), 0, 1, 0, &turn);
    return error;
}
