/*
 * Keeps the registry record that says which form set is installed: takes its id away, writes it
 * whole, reads it, and puts earlier values back. The id is the claim that the set is complete, so
 * it goes first and comes back last, and each change ends with a flush. WriteFormRecord does not
 * clear an old id itself; RemoveFormSet has to run before the forms change. ReadFormRecord's
 * values are what RestoreFormRecord later takes.
 */
#include "upgrade/FormRecord.h"

#include "system/Clock.h"
#include "system/Exceptions.h"
#include "system/Path.h"
#include "system/Registry.h"
#include "system/Virtualization.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <string_view>

// The record lies inside the host's own, so the host's uninstaller removes it with that.
static_assert(std::wstring_view(kFormRecordKey).starts_with(std::wstring_view(kInstallationKey)));

Checked<bool> RemoveFormSet()
{
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    unsigned long error = registry.OpenKeyForWriting(kFormRecordKey, false);
    if (error == ERROR_SUCCESS)
        error = registry.DeleteValue(kFormSetValue);
    // Either the key or the value is missing: no id claims the set, so there is nothing to flush.
    if (error == ERROR_FILE_NOT_FOUND)
        return {false, ERROR_SUCCESS};
    // On disk before any form changes: a power cut must not bring the id back over new forms.
    if (error == ERROR_SUCCESS)
        error = registry.Flush();
    // True beside an error does not prove that an id was there: an open refused with
    // ERROR_ACCESS_DENIED also ends here, so look at the error first.
    return {true, error};
}

RecordResult WriteFormRecord(unsigned long formCount, const std::wstring& formSet, const std::wstring& programVersion)
{
    RecordResult result;
    result.change = RecordResult::Change::Written;
    result.formSet = formSet;
    result.virtualized = IsVirtualizationOn();
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // A reference into the result: each step below runs only while it is ERROR_SUCCESS, so the
    // first failure is the one returned and the id is not written after it. The change stays
    // Written even then.
    unsigned long& error = result.error;
    error = registry.OpenKeyForWriting(kFormRecordKey, true);
    if (error == ERROR_SUCCESS)
        error = registry.WriteInteger(kFormsValue, formCount);
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(kInstalledValue, UtcTimeIso());
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(kVersionValue, programVersion);
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(kFormSetValue, formSet);
    if (error == ERROR_SUCCESS)
        error = registry.Flush();
    return result;
}

bool IsRegisteredInstallation(const std::wstring& folder)
{
    TRegistry registry(kInstallationView);
    std::optional<std::wstring> registered;
    try {
        registered = LookupInstallation(registry);
    } catch (const ERegistryException&) {
        return false; // a record that cannot be read names no folder
    }
    return registered && !registered->empty() && SameFolder(*registered, folder);
}

RecordValues ReadFormRecord()
{
    RecordValues values;
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // With exists left false, RestoreFormRecord deletes the key instead of writing values.
    if (!registry.OpenKeyReadOnly(kFormRecordKey))
        return values;
    values.exists = true;
    const auto text = [&](const wchar_t* name) -> std::optional<std::wstring> {
        Checked<std::wstring> read = registry.ReadString(name);
        if (!read.Found())
            return std::nullopt; // missing, or of a type the program never writes
        return std::move(read.value);
    };
    values.formSet = text(kFormSetValue);
    values.installed = text(kInstalledValue);
    values.version = text(kVersionValue);
    values.forms = registry.ReadInteger(kFormsValue);
    return values;
}

unsigned long RestoreFormRecord(const RecordValues& values)
{
    // The old id goes before any other value changes, so a restore cut off halfway leaves no id
    // over mixed values.
    unsigned long error = RemoveFormSet().error;
    if (error != ERROR_SUCCESS)
        return error;
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!values.exists) {
        // There was no record: there is none again.
        error = registry.OpenKeyForWriting(kInstallationKey, false);
        // DeleteSubKey wants a name relative to the open key: the offset skips the installation
        // key's path and one backslash, leaving "FormUpgrade". The static_assert above keeps that
        // offset valid.
        if (error == ERROR_SUCCESS)
            error = registry.DeleteSubKey(kFormRecordKey + std::wstring_view(kInstallationKey).size() + 1);
        if (error == ERROR_SUCCESS)
            error = registry.Flush();
        // A key that is already gone is the state wanted here, so it counts as success.
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    error = registry.OpenKeyForWriting(kFormRecordKey, true);
    const auto put = [&](const wchar_t* name, const std::optional<std::wstring>& value) {
        if (error == ERROR_SUCCESS)
            error = value ? registry.WriteString(name, *value) : registry.DeleteValue(name);
        // Deleting a value that is not there is no failure; without this reset the next put would
        // be skipped.
        if (error == ERROR_FILE_NOT_FOUND)
            error = ERROR_SUCCESS;
    };
    if (error == ERROR_SUCCESS)
        error = values.forms ? registry.WriteInteger(kFormsValue, *values.forms) : registry.DeleteValue(kFormsValue);
    if (error == ERROR_FILE_NOT_FOUND)
        error = ERROR_SUCCESS;
    put(kInstalledValue, values.installed);
    put(kVersionValue, values.version);
    put(kFormSetValue, values.formSet);
    if (error == ERROR_SUCCESS)
        error = registry.Flush();
    return error;
}
