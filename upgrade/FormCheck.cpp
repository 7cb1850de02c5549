#include "upgrade/FormCheck.h"

#include "system/FileCompare.h"
#include "upgrade/InstallationLookup.h"

namespace {

FormResult CheckForm(const std::wstring& source, const std::wstring& target, const std::wstring& name,
                     CopyObserver& observer)
{
    const FileComparison comparison = CompareFiles(source, target, observer);
    switch (comparison.sameness) {
    case Sameness::Same: return {name, FormStatus::Current};
    case Sameness::Different:
    case Sameness::Missing: return {name, FormStatus::Outdated};
    case Sameness::Unknown: break;
    }
    return {name, FormStatus::Unchecked, comparison.error};
}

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
    report.checkOnly = true;
    TRegistry registry(kInstallationView);
    report.installationFolder = InstallationFolder(registry, request.installationFolder, true);
    if (!report.installationFolder)
        return report;
    report.targetFolder = TargetFolderOf(*report.installationFolder);
    for (std::size_t i = 0; i < forms.names.size(); ++i) {
        const std::wstring& name = forms.names[i];
        report.forms.push_back(CheckForm(forms.PathOf(i), TargetPathOf(report.targetFolder, name), name, observer));
    }
    report.outcome = OutcomeOf(report.forms);
    return report;
}
