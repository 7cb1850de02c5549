#pragma once
// The host's installation record, written for a test and removed afterwards.
#include <windows.h>

#include <optional>
#include <string>

class InstallationRecord {
public:
    // Creates the key (no AppPath yet) under root, in the 32-bit view.
    explicit InstallationRecord(HKEY root = HKEY_LOCAL_MACHINE);
    ~InstallationRecord();
    InstallationRecord(const InstallationRecord&) = delete;
    InstallationRecord& operator=(const InstallationRecord&) = delete;

    // AppPath with raw data of any type.
    void SetAppPath(DWORD type, const void* data, DWORD byteCount);
    void SetAppPath(const std::wstring& text, DWORD type = REG_SZ);
    // Leaves the key without AppPath.
    void RemoveAppPath();

private:
    HKEY root_;
};

// The records that name no installation folder: an empty AppPath, and none at all.
struct RecordWithoutAFolder {
    const char* what;
    void (*prepare)(InstallationRecord& record);
};
extern const RecordWithoutAFolder kRecordsWithoutAFolder[2];

// Removes any installation record left in the 32-bit view.
void RemoveInstallationRecord(HKEY root = HKEY_LOCAL_MACHINE);

// The record of the installed forms that the program keeps beside the host's.
inline constexpr wchar_t kRecordKey[] = L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade";

// One value of the record, read in the given registry view; nullopt when missing.
struct RecordValue {
    DWORD type = REG_NONE;
    std::wstring text;
    DWORD number = 0;
};
std::optional<RecordValue> ReadRecord(const wchar_t* name, REGSAM view = KEY_WOW64_32KEY);

// A text value of the record, as tests compare it: "<not text>" for another type.
std::optional<std::wstring> RecordText(const wchar_t* name);

// Whether a key below HKLM exists in the given view.
bool KeyExists(const wchar_t* key, REGSAM view = KEY_WOW64_32KEY);
