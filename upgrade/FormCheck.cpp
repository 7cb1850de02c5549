/*
 * Compares each listed form with its target in the installation and folds the single results into
 * one outcome for the report. CheckForms finds the installation, CheckForm judges one form with
 * retries, and OutcomeOf sums up. One retry budget serves the whole list.
 */
#include "upgrade/FormCheck.h"

#include "files/FileCompare.h"
#include "system/Retry.h"

#include <windows.h>

namespace {

// A form that another program holds for a moment is tried again, as a run does.
FormResult CheckForm(const std::wstring& source, const std::wstring& target, const std::wstring& name,
                     CopyObserver& observer, RetryBudget& budget)
{
    budget.StartFile();
    FileComparison comparison;
    // Different and Missing are finished answers and count as success here; only Unknown hands an
    // error to the retry loop. The comparison lives outside the lambda so that the last attempt's
    // result is still there for the switch.
    WithRetries(
        [&]() -> unsigned long {
            comparison = CompareFiles(source, target, observer);
            return comparison.sameness == Sameness::Unknown ? comparison.error : ERROR_SUCCESS;
        },
        observer.Pauser(), budget);
    switch (comparison.sameness) {
    case Sameness::Same: return {name, FormStatus::Current};
    case Sameness::Different:
    case Sameness::Missing: return {name, FormStatus::Outdated};
    case Sameness::Unknown: break;
    }
    return {name, FormStatus::Unchecked, comparison.error};
}

// With three forms current, one outdated and one unchecked, the result is SomeUnchecked.
UpgradeOutcome OutcomeOf(const std::vector<FormResult>& results)
{
    if (results.empty())
        return UpgradeOutcome::NoForms;
    // A form that could not be read leaves the state unknown: that says more than "outdated".
    if (CountOf(results, FormStatus::Unchecked) > 0)
        return UpgradeOutcome::SomeUnchecked;
    if (CountOf(results, FormStatus::Outdated) > 0)
        return UpgradeOutcome::SomeOutdated;
    return UpgradeOutcome::AllCurrent;
}

} // namespace

UpgradeReport CheckForms(const FormList& forms, const UpgradeRequest& request, CopyObserver& observer)
{
    UpgradeReport report;
    report.kind = RunKind::Check;
    // Without an installation the report goes back as FindInstallation left it, with no form
    // compared.
    if (!FindInstallation({request.installationFolder, true}, report))
        return report;
    report.targetFolder = TargetFolderOf(*report.installationFolder);
    RetryBudget budget;
    for (std::size_t i = 0; i < forms.names.size(); ++i) {
        const std::wstring& name = forms.names[i];
        report.forms.push_back(
            CheckForm(forms.PathOf(i), TargetPathOf(report.targetFolder, name), name, observer, budget));
    }
    report.outcome = OutcomeOf(report.forms);
    return report;
}
