#include "upgrade/InstallRecord.h"

#include "system/Clock.h"
#include "system/Registry.h"
#include "upgrade/FormSet.h"
#include "upgrade/InstallationLookup.h"

#include <windows.h>

#include <string_view>

// The record lies inside the host's own, so the host's uninstaller removes it with that.
static_assert(std::wstring_view(kFormRecordKey).starts_with(std::wstring_view(kInstallationKey)));

namespace {

RecordResult WriteRecord(const FormList& forms, const std::wstring& programVersion)
{
    RecordResult result;
    result.change = RecordResult::Change::Written;
    const FormSetId formSet = FormSetIdOf(forms);
    if (formSet.id.empty()) {
        result.error = formSet.error;
        result.unreadableForm = formSet.unreadableForm;
        return result;
    }
    result.formSet = formSet.id;
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    unsigned long& error = result.error;
    error = registry.OpenKeyForWriting(kFormRecordKey, true);
    if (error == ERROR_SUCCESS)
        error = registry.WriteInteger(kFormsValue, static_cast<unsigned long>(forms.names.size()));
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(kInstalledValue, UtcTimeIso());
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(kVersionValue, programVersion);
    // The id last: a rule that finds it finds the rest of the record too.
    if (error == ERROR_SUCCESS)
        error = registry.WriteString(kFormSetValue, formSet.id);
    return result;
}

RecordResult RemoveFormSet()
{
    RecordResult result;
    result.change = RecordResult::Change::FormSetRemoved;
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    result.error = registry.OpenKeyForWriting(kFormRecordKey, false);
    if (result.error == ERROR_SUCCESS)
        result.error = registry.DeleteValue(kFormSetValue);
    // No record, or no id in it: nothing claims the set.
    if (result.error == ERROR_FILE_NOT_FOUND)
        result.error = ERROR_SUCCESS;
    return result;
}

} // namespace

RecordResult RecordRun(const FormList& forms, const UpgradeReport& report, const std::wstring& programVersion)
{
    if (report.checkOnly)
        return {};
    switch (report.outcome) {
    case UpgradeOutcome::Installed: return WriteRecord(forms, programVersion);
    case UpgradeOutcome::SomeFailed:
    case UpgradeOutcome::SomeInUse: return RemoveFormSet();
    default: return {};
    }
}
