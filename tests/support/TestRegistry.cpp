/*
 * Keeps one version key of the product in the 32-bit registry view for as long as a test needs it,
 * and reads back what is recorded below it. The constructor clears leftovers and creates the key,
 * the setters each reopen it through OpenForWriting, and the destructor deletes it; they share
 * nothing but root_. The read helpers go to HKEY_LOCAL_MACHINE whatever root a record was made
 * under.
 */
#include "tests/support/TestRegistry.h"

#include "system/Handles.h"

#include <stdexcept>

namespace {

constexpr wchar_t kProductKey[] = L"SOFTWARE\\QuendravTech\\Tarvenzo";
constexpr wchar_t kVersion[] = L"3.0";

} // namespace

InstallationRecord::InstallationRecord(HKEY root) : root_(root)
{
    // RegCreateKeyExW opens a key that already exists, so without this an AppPath left by a
    // stopped run would survive into the test.
    RemoveInstallationRecord(root_);
    HKEY key = nullptr;
    if (RegCreateKeyExW(root_, (std::wstring(kProductKey) + L"\\" + kVersion).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the installation key");
    RegCloseKey(key);
}

InstallationRecord::~InstallationRecord()
{
    RemoveInstallationRecord(root_);
}

namespace {

UniqueKey OpenForWriting(HKEY root)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, (std::wstring(kProductKey) + L"\\" + kVersion).c_str(), 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open the installation key");
    // The callers use the result as a temporary, so the key is closed at the end of the statement
    // that writes.
    return UniqueKey(opened);
}

} // namespace

void InstallationRecord::SetAppPath(DWORD type, const void* data, DWORD byteCount)
{
    if (RegSetValueExW(OpenForWriting(root_).get(), L"AppPath", 0, type, static_cast<const BYTE*>(data), byteCount) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot write AppPath");
}

void InstallationRecord::RemoveAppPath()
{
    // The result is ignored, so a record that has no AppPath yet is accepted too.
    RegDeleteValueW(OpenForWriting(root_).get(), L"AppPath");
}

void InstallationRecord::SetAppPath(const std::wstring& text, DWORD type)
{
    // Counts the terminating NUL: an empty text is stored as 2 bytes, "D:\A" as 10.
    SetAppPath(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void RemoveInstallationRecord(HKEY root)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, kProductKey, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return;
    UniqueKey product(opened);
    // With what the program records inside it.
    RegDeleteTreeW(product.get(), kVersion);
    RegDeleteKeyW(product.get(), kVersion);
}

const RecordWithoutAFolder kRecordsWithoutAFolder[2] = {
    {"empty AppPath", [](InstallationRecord& record) { record.SetAppPath(L""); }},
    {"no AppPath", [](InstallationRecord& record) { record.RemoveAppPath(); }},
};

std::optional<RecordValue> ReadRecord(const wchar_t* name, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    const UniqueKey key(opened);
    RecordValue value;
    BYTE data[1024]{};
    // Holds back one zeroed character, so text stored without a NUL still ends inside the buffer.
    // A value over 1022 bytes fails the query and comes back as nullopt, like a missing one.
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), name, nullptr, &value.type, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (value.type == REG_DWORD)
        value.number = *reinterpret_cast<const DWORD*>(data);
    else
        value.text = reinterpret_cast<const wchar_t*>(data);
    return value;
}

bool KeyExists(const wchar_t* key, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::optional<std::wstring> RecordText(const wchar_t* name)
{
    const std::optional<RecordValue> value = ReadRecord(name);
    return value ? std::optional<std::wstring>(value->type == REG_SZ ? value->text : L"<not text>") : std::nullopt;
}
