#pragma once
// The system registry, one key at a time: its values read, written and
// deleted, and the key flushed to disk.
#include "system/Checked.h"
#include "system/Handles.h"

#include <optional>
#include <string>

class TRegistry {
public:
    // view: 0 for the process's own view, or KEY_WOW64_32KEY / KEY_WOW64_64KEY.
    explicit TRegistry(REGSAM view = 0) : view_(view) {}

    HKEY RootKey() const { return rootKey_; }
    void SetRootKey(HKEY rootKey);

    // Opens a key below the root for reading only: full read access first, then
    // read-control with sub-key enumeration and value query, then value query alone.
    bool OpenKeyReadOnly(const std::wstring& key);
    void CloseKey() { currentKey_.reset(); }

    // A string value of the open key, as stored: empty data reads as empty text,
    // the text ends at its first NUL, and environment references stay
    // unexpanded. ERROR_FILE_NOT_FOUND when there is no such value,
    // ERROR_DATATYPE_MISMATCH for a value of any type but a string, or the
    // system's error.
    Checked<std::wstring> ReadString(const std::wstring& name) const;
    // The same, with the environment references of an expandable string
    // (REG_EXPAND_SZ) expanded, as the system reads such a value.
    Checked<std::wstring> ReadExpandedString(const std::wstring& name) const;

    // A REG_DWORD value of the open key; nullopt when missing or of another type.
    std::optional<unsigned long> ReadInteger(const std::wstring& name) const;

    // Opens a key below the root for writing. When asked, a missing key is
    // created, but only its last part: the key it lies in must exist
    // (ERROR_FILE_NOT_FOUND otherwise). The write operations return
    // ERROR_SUCCESS or the system's error.
    unsigned long OpenKeyForWriting(const std::wstring& key, bool canCreate);
    unsigned long WriteString(const std::wstring& name, const std::wstring& value) const;
    unsigned long WriteInteger(const std::wstring& name, unsigned long value) const;
    // ERROR_FILE_NOT_FOUND when there is no such value.
    unsigned long DeleteValue(const std::wstring& name) const;
    // Writes the open key's changes to disk before it returns: the registry
    // otherwise reaches the disk lazily, seconds later, after files changed since.
    unsigned long Flush() const;
    // Deletes a key below the open one (opened for writing), which must hold no
    // keys of its own. ERROR_FILE_NOT_FOUND when there is no such key.
    unsigned long DeleteSubKey(const std::wstring& name) const;

private:
    // A string value as stored, with its type.
    struct StringValue {
        std::wstring text;
        DWORD type = 0;
    };
    Checked<StringValue> ReadStringValue(const std::wstring& name) const;

    REGSAM view_;
    HKEY rootKey_ = HKEY_CURRENT_USER;
    UniqueKey currentKey_;
};
