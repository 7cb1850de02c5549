#include "upgrade/UpgradeRun.h"

#include "upgrade/FormRecord.h"
#include "upgrade/Installation.h"
#include "upgrade/JournaledChange.h"

#include <windows.h>

#include <numeric>

namespace {

// The id of the forms as the run installed them, from the digests it made.
FormSetId FormSetIdOfInstalled(const std::vector<FormResult>& installed, const Sha256& sha256)
{
    FormDigests digests;
    for (const FormResult& form : installed) {
        if (form.sha256.empty())
            return {L"", form.hashError, form.name};
        digests.push_back({form.name, form.sha256});
    }
    return FormSetIdOf(digests, sha256);
}

// Installs the run's forms into the report. Every form is surveyed first (its
// bytes and the target's, each hashed); then the change begins, and each is
// installed in list order, its old bytes kept before its replace.
class FormInstaller {
public:
    FormInstaller(const FormList& forms, UpgradeReport& report, Installation& installation, UpgradeProgress& progress)
        : forms_(forms), report_(report), progress_(progress), sha256_(installation.Hasher()),
          journal_(installation.TheJournal()), change_(journal_, report.keepsRecord),
          surveyor_{forms, report.targetFolder, journal_, &sha256_}, surveys_(forms.names.size()),
          options_{.folder = installation.System(),
                   .digest = &sha256_,
                   .beforeReplace = [this](const std::string&, RetryBudget& budget) {
                       const auto at = static_cast<std::size_t>(index_);
                       return change_.KeepBefore(forms_.names[at], surveys_[at].targetSha256, sha256_,
                                                 {progress_, budget});
                   }}
    {
        report_.forms.resize(forms.names.size());
    }

    // What a cut-off run left in the journal's folder: how many.
    int RemoveCutOffWrites() const { return journal_.RemoveCutOffWrites(); }

    // Installs these forms, given in list order.
    void Install(const std::vector<int>& indices, RetryBudget& budget)
    {
        std::vector<JournalForm> changing;
        for (const int index : indices)
            if (Survey(index, budget))
                changing.push_back(JournalFormOf(index, surveys_[static_cast<std::size_t>(index)].sourceSha256));
        const ChangeRefused refused = changing.empty() ? ChangeRefused{} : change_.BeginRun(PackageId(), changing);
        report_.journalNotKept = change_.JournalNotKept();
        for (const int index : indices) {
            progress_.FormStarting(index);
            FormResult& result = report_.forms[static_cast<std::size_t>(index)];
            if (result.status == FormStatus::Outdated)
                result = refused ? FailedOn(result.name, refused.error,
                                            refused.at == ChangeRefused::At::Journal ? journal_.Path() : TargetOf(index))
                                 : Replace(index, budget);
            progress_.FormDone(index, result.status == FormStatus::Failed ? result.error : ERROR_SUCCESS);
        }
    }

    // The end of the run, with what it did to the record: a run that had no
    // form to install changes nothing.
    RecordResult Finish(const std::wstring& programVersion)
    {
        if (report_.forms.empty())
            return {};
        const bool complete = InPlaceCount(report_.forms) == report_.forms.size();
        const FormSetId installed =
            complete && report_.keepsRecord ? FormSetIdOfInstalled(report_.forms, sha256_) : FormSetId{};
        return change_.FinishRun(complete, static_cast<unsigned long>(report_.forms.size()), installed,
                                 programVersion);
    }

private:
    std::wstring TargetOf(int index) const
    {
        return TargetPathOf(report_.targetFolder, forms_.names[static_cast<std::size_t>(index)]);
    }
    JournalForm JournalFormOf(int index, const std::string& after) const
    {
        return {forms_.names[static_cast<std::size_t>(index)], surveys_[static_cast<std::size_t>(index)].targetSha256,
                after};
    }

    // Compares the form with its target, both hashed. A form already current
    // is done; one to change is marked Outdated until it is installed.
    bool Survey(int index, RetryBudget& budget)
    {
        const auto at = static_cast<std::size_t>(index);
        FormResult& result = report_.forms[at] = surveyor_.Survey(at, {progress_, budget}, surveys_[at]);
        return result.status == FormStatus::Outdated;
    }

    FormResult Replace(int index, RetryBudget& budget)
    {
        const auto at = static_cast<std::size_t>(index);
        const std::wstring& name = forms_.names[at];
        const std::wstring source = forms_.PathOf(at), target = TargetOf(index);
        index_ = index;
        const SafeCopyResult copied = CopyFileSafely(source, target, progress_, budget, options_);
        if (copied.error != ERROR_SUCCESS)
            // A refusal before the replace is the target's too: its old bytes could not be kept.
            return FailedOn(name, copied.error, copied.failure == CopyFailure::Source ? source : target);
        if (copied.replacedReadOnly)
            change_.KeepReadOnly(name, surveys_[at].targetSha256);
        FormResult result{name, FormStatus::Installed};
        result.sha256 = copied.sha256;
        result.hashError = copied.digestError;
        // The package changed while the run read it: the journal names what was installed.
        if (!copied.sha256.empty() && copied.sha256 != surveys_[at].sourceSha256)
            change_.NameInstalledBytes(PackageId(), JournalFormOf(index, copied.sha256));
        return result;
    }

    // The id of the forms beside the program, which the journal names so that
    // only this package's /UNDO undoes them.
    std::wstring PackageId()
    {
        if (packageId_.empty()) {
            FormDigests digests;
            for (std::size_t i = 0; i < forms_.names.size(); ++i) {
                if (!JournalCanName(forms_.names[i]))
                    continue; // as JournaledForms leaves it out
                digests.push_back({forms_.names[i], surveys_[i].sourceSha256.empty()
                                                        ? sha256_.HexOfFile(forms_.PathOf(i)).value
                                                        : surveys_[i].sourceSha256});
            }
            packageId_ = FormSetIdOf(digests, sha256_).id;
        }
        return packageId_;
    }

    const FormList& forms_;
    UpgradeReport& report_;
    UpgradeProgress& progress_;
    const Sha256& sha256_;
    Journal& journal_;
    JournaledChange change_;
    FormSurveyor surveyor_;
    std::vector<CopySurvey> surveys_;
    SafeCopyOptions options_;
    int index_ = 0; // the form being replaced
    std::wstring packageId_;
};

} // namespace

UpgradeReport RunUpgrade(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                         const ProgramMessageBox& showMessage)
{
    UpgradeReport report;
    Installation installation(forms, request, report, showMessage);
    if (!installation.Open())
        return report;
    report.leftoversRemoved = RemoveLeftoverTemporaries(installation.System());
    FormInstaller installer(forms, report, installation, progress);
    report.leftoversRemoved += installer.RemoveCutOffWrites(); // journal rule J8
    progress.Starting(static_cast<int>(forms.names.size()));
    std::vector<int> every(forms.names.size());
    std::iota(every.begin(), every.end(), 0);
    RetryBudget budget;
    installer.Install(every, budget);
    TryHeldFormsAgain([&](const std::vector<int>& held, RetryBudget& retryBudget) { installer.Install(held, retryBudget); },
                      request, report, progress, showMessage);
    report.record = installer.Finish(request.programVersion); // still under the lock: journal rule J4
    report.outcome = RunOutcomeOf(report.forms);
    return report;
}
