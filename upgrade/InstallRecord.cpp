/*
 * Turns a run's report into a change of the installed forms' record: the whole record written, its
 * FormSet removed, or nothing touched.
 */
#include "upgrade/InstallRecord.h"

#include <windows.h>

namespace {

RecordResult FormSetRemoved()
{
    RecordResult result;
    result.change = RecordResult::Change::FormSetRemoved;
    result.error = RemoveFormSet();
    return result;
}

} // namespace

RecordResult RecordRun(const UpgradeReport& report, const std::wstring& programVersion)
{
    if (report.undo || report.checkOnly || !report.keepsRecord)
        return {};
    switch (report.outcome) {
    case UpgradeOutcome::Installed:
        if (report.formSet.id.empty()) {
            // Without an id the result carries two errors: that of the removal itself, and in
            // hashError why the id could not be made, with the form concerned.
            RecordResult result = FormSetRemoved();
            result.unhashedForm = report.formSet.unreadableForm;
            result.hashError = report.formSet.error;
            return result;
        }
        return WriteFormRecord(static_cast<unsigned long>(report.forms.size()), report.formSet.id, programVersion);
    case UpgradeOutcome::SomeFailed:
    case UpgradeOutcome::SomeInUse: return FormSetRemoved();
    default: return {};
    }
}
