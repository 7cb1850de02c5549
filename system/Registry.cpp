#include "system/Registry.h"

#include "system/Path.h"

#include <array>

void TRegistry::SetRootKey(HKEY rootKey)
{
    // The open key belongs to the old root; left open, it would go on serving reads after the root
    // has changed.
    CloseKey();
    rootKey_ = rootKey;
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& key)
{
    CloseKey();
    // From the widest rights to the narrowest: a key whose permissions refuse full reading may
    // still let its values be queried. The view flag is added to each attempt, so all of them look
    // in the same registry view.
    const std::array<REGSAM, 3> attempts{
        KEY_READ,
        STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
        KEY_QUERY_VALUE,
    };
    for (const REGSAM access : attempts) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(rootKey_, key.c_str(), 0, access | view_, &opened) == ERROR_SUCCESS) {
            currentKey_.reset(opened);
            return true;
        }
    }
    return false;
}

Checked<std::wstring> TRegistry::ReadString(const std::wstring& name) const
{
    Checked<StringValue> read = ReadStringValue(name);
    return {std::move(read.value.text), read.error};
}

Checked<std::wstring> TRegistry::ReadExpandedString(const std::wstring& name) const
{
    Checked<StringValue> read = ReadStringValue(name);
    if (read.value.type == REG_EXPAND_SZ)
        return {ExpandEnvironmentText(read.value.text), read.error};
    return {std::move(read.value.text), read.error};
}

Checked<TRegistry::StringValue> TRegistry::ReadStringValue(const std::wstring& name) const
{
    DWORD type = 0;
    const auto isString = [&] { return type == REG_SZ || type == REG_EXPAND_SZ; };
    DWORD byteCount = 0;
    LSTATUS status = RegQueryValueExW(currentKey_.get(), name.c_str(), nullptr, &type, nullptr, &byteCount);
    if (status != ERROR_SUCCESS)
        return {{}, static_cast<unsigned long>(status)};
    if (!isString())
        return {{}, ERROR_DATATYPE_MISMATCH};

    std::wstring text;
    do {
        // Room for every byte of the data, an odd last byte included, and a NUL after it.
        text.assign(byteCount / sizeof(wchar_t) + 2, L'\0');
        byteCount = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = RegQueryValueExW(currentKey_.get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(text.data()), &byteCount);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS)
        return {{}, static_cast<unsigned long>(status)};
    if (!isString()) // the value may have changed between the two reads
        return {{}, ERROR_DATATYPE_MISMATCH};

    text.resize(byteCount / sizeof(wchar_t));
    const std::size_t firstNul = text.find(L'\0');
    if (firstNul != std::wstring::npos)
        text.resize(firstNul);
    return {{std::move(text), type}, ERROR_SUCCESS};
}

unsigned long TRegistry::OpenKeyForWriting(const std::wstring& key, bool canCreate)
{
    CloseKey();
    HKEY opened = nullptr;
    const REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE | view_;
    LSTATUS status = RegOpenKeyExW(rootKey_, key.c_str(), 0, access, &opened);
    // For "Software\A\B" the parent is "Software\A" and the part to create is "B". A key without a
    // backslash is never created.
    const std::size_t lastPart = key.rfind(L'\\');
    if (status == ERROR_FILE_NOT_FOUND && canCreate && lastPart != std::wstring::npos) {
        // Only the last part is made, inside a key that must already be there.
        HKEY parent = nullptr;
        status = RegOpenKeyExW(rootKey_, key.substr(0, lastPart).c_str(), 0, KEY_CREATE_SUB_KEY | view_, &parent);
        if (status == ERROR_SUCCESS) {
            // Owns the parent only for the creation; the new key stays open on its own after the
            // parent is closed.
            const UniqueKey parentKey(parent);
            status = RegCreateKeyExW(parentKey.get(), key.c_str() + lastPart + 1, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     access, nullptr, &opened, nullptr);
        }
    }
    if (status == ERROR_SUCCESS)
        currentKey_.reset(opened);
    return static_cast<unsigned long>(status);
}

unsigned long TRegistry::WriteString(const std::wstring& name, const std::wstring& value) const
{
    // The size is in bytes and includes the terminating NUL, as REG_SZ data should.
    return static_cast<unsigned long>(RegSetValueExW(currentKey_.get(), name.c_str(), 0, REG_SZ,
                                                     reinterpret_cast<const BYTE*>(value.c_str()),
                                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

unsigned long TRegistry::WriteInteger(const std::wstring& name, unsigned long value) const
{
    const DWORD data = value;
    return static_cast<unsigned long>(
        RegSetValueExW(currentKey_.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data));
}

unsigned long TRegistry::DeleteValue(const std::wstring& name) const
{
    return static_cast<unsigned long>(RegDeleteValueW(currentKey_.get(), name.c_str()));
}

std::optional<unsigned long> TRegistry::ReadInteger(const std::wstring& name) const
{
    DWORD type = 0, data = 0, size = sizeof data;
    // Data longer than 4 bytes makes the query itself fail, so it also gives nullopt.
    if (RegQueryValueExW(currentKey_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return data;
}

unsigned long TRegistry::DeleteSubKey(const std::wstring& name) const
{
    // Relative to a key opened in its view, the key is deleted in that view.
    return static_cast<unsigned long>(RegDeleteKeyW(currentKey_.get(), name.c_str()));
}

unsigned long TRegistry::Flush() const
{
    return RegFlushKey(currentKey_.get());
}
