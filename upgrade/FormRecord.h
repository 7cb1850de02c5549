#pragma once
// The record of the installed forms, kept beside the host's installation record
// in the registry's 32-bit view: what deployment tools read to tell whether a
// computer already has this form set. It lies inside the host's own record, so
// the host's uninstaller removes it with that.
//
// Its one rule: while FormSet is present, every form of that set is in the
// "System" folder with exactly the bytes whose SHA-256 the id lists.
#include "system/Checked.h"

#include <optional>
#include <string>

// Below HKLM, inside the installation key, and its values.
inline constexpr wchar_t kFormRecordKey[] = L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade";
inline constexpr wchar_t kFormSetValue[] = L"FormSet";     // REG_SZ: the form set's id
inline constexpr wchar_t kFormsValue[] = L"Forms";         // REG_DWORD: how many forms
inline constexpr wchar_t kInstalledValue[] = L"Installed"; // REG_SZ: UTC, "2026-12-15T08:30:00Z"
inline constexpr wchar_t kVersionValue[] = L"Version";     // REG_SZ: the program's version

// What a run did to the record.
struct RecordResult {
    enum class Change {
        None,           // the run installed nothing, was a check, or worked on another folder
        Written,        // every form is installed: the whole record written
        FormSetRemoved, // some form is not installed, or its id is unknown: no id may claim the set
        Restored,       // undo: put back as it was before the last run
    } change = Change::None;
    std::wstring formSet;        // the id written
    unsigned long error = 0;     // the system's error when the change could not be made
    std::wstring unhashedForm;   // a form whose id could not be made: the record was not written
    unsigned long hashError = 0; // the system's error for it
    // UAC virtualization was on: where the process may not write HKLM, Windows
    // put the change into the user's VirtualStore instead.
    bool virtualized = false;
};

// Takes FormSet away (no record, or no id in it, is no failure): whether there
// was one, with ERROR_SUCCESS or the system's error.
Checked<bool> RemoveFormSet();

// Writes the whole record, the id last: a rule that finds it finds the rest.
// The record's key is made only inside an existing installation key.
RecordResult WriteFormRecord(unsigned long formCount, const std::wstring& formSet, const std::wstring& programVersion);

// Whether runs on this installation folder keep the record: only the registered
// installation's own folder does, whatever letter case or trailing backslash a
// command line gives it.
bool IsRegisteredInstallation(const std::wstring& folder);

// The record's values as they stand, to put back as they were: none when the
// key is not there, and each value only when it is.
struct RecordValues {
    bool exists = false;
    std::optional<std::wstring> formSet, installed, version;
    std::optional<unsigned long> forms;
};
RecordValues ReadFormRecord();

// Puts the record back as it was: the values that were there (the id last),
// and none of those that were not. Returns ERROR_SUCCESS or the system's error.
unsigned long RestoreFormRecord(const RecordValues& values);
