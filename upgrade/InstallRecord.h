#pragma once
// The record of the installed forms, kept beside the host's installation record
// in the registry's 32-bit view: what deployment tools read to tell whether a
// computer already has this form set. It lies inside the host's own record, so
// the host's uninstaller removes it with that.
#include "upgrade/UpgradeRun.h"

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
        None,           // the run installed nothing, or it was a check
        Written,        // every form is installed: the whole record written
        FormSetRemoved, // some form is not installed: no id may claim the set
    } change = Change::None;
    std::wstring formSet;          // the id written
    unsigned long error = 0;       // the system's error when the change could not be made
    std::wstring unreadableForm;   // a form whose bytes could not be read for the id
};

// Records how a run ended: the whole record when every form of the forms folder
// is installed or already current; FormSet removed when some form is not, so no
// detection rule reports a mix of old and new forms as this set. A check, a run
// that found no installation or no forms, or one that was declined changes nothing.
RecordResult RecordRun(const FormList& forms, const UpgradeReport& report, const std::wstring& programVersion);
