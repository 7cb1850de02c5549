#include "upgrade/FormCheck.h"

#include "upgrade/Installation.h"

#include <windows.h>

#include <algorithm>

namespace {

UpgradeOutcome OutcomeOf(const std::vector<FormResult>& results)
{
    if (results.empty())
        return UpgradeOutcome::NoForms;
    // A form that could not be read leaves the state unknown: that says more than
    // "outdated"; a run would wait for those another program holds, and so
    // "try again later" when that is all.
    if (const std::size_t unchecked = CountOf(results, FormStatus::Unchecked); unchecked > 0)
        return std::all_of(results.begin(), results.end(),
                           [](const FormResult& form) { return form.status != FormStatus::Unchecked || form.inUse; })
                   ? UpgradeOutcome::SomeInUse
                   : UpgradeOutcome::SomeUnchecked;
    if (CountOf(results, FormStatus::Outdated) > 0)
        return UpgradeOutcome::SomeOutdated;
    return UpgradeOutcome::AllCurrent;
}

} // namespace

UpgradeReport CheckForms(const FormList& forms, const UpgradeRequest& request, CopyObserver& observer)
{
    UpgradeReport report;
    report.kind = RunKind::Check;
    Installation installation(forms, request, report);
    if (!installation.Open())
        return report;
    // Each form as the run's own survey finds it: current, outdated, or
    // unchecked with what a run would fail on (held by another program when it would wait).
    const FormSurveyor surveyor{forms, report.targetFolder, installation.TheJournal(), nullptr};
    RetryBudget budget;
    for (std::size_t i = 0; i < forms.names.size(); ++i) {
        CopySurvey survey;
        FormResult& result = report.forms.emplace_back(surveyor.Survey(i, {observer, budget}, survey));
        if (result.status == FormStatus::Failed)
            result.status = FormStatus::Unchecked;
    }
    report.outcome = OutcomeOf(report.forms);
    return report;
}
