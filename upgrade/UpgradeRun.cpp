#include "upgrade/UpgradeRun.h"

#include "files/PlainFile.h"
#include "system/Account.h"
#include "system/FileIdentity.h"
#include "system/Handles.h"
#include "system/Path.h"
#include "system/Utf8.h"
#include "system/Virtualization.h"
#include "upgrade/FormRecord.h"
#include "upgrade/InstallationLock.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/Journal.h"
#include "upgrade/JournaledChange.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// Between two tries of forms held by another program, an unattended run that
// was told to wait (/WAIT) pauses this long.
constexpr DWORD kHeldFormPauseMs = 2000;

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
    FormInstaller(const FormList& forms, UpgradeReport& report, const HeldFolder& installation,
                  UpgradeProgress& progress, const Sha256& sha256)
        : forms_(forms), report_(report), progress_(progress), sha256_(sha256),
          journal_(*report.installationFolder, installation),
          change_(journal_, report.keepsRecord), surveys_(forms.names.size())
    {
        report_.forms.resize(forms.names.size());
        options_.digest = &sha256_;
        options_.beforeReplace = [this](const std::string&, RetryBudget& budget) {
            const auto at = static_cast<std::size_t>(index_);
            return change_.KeepBefore(forms_.names[at], TargetOf(index_), surveys_[at].targetSha256, sha256_,
                                      progress_, budget);
        };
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

    // The end of the run: the id of a complete run that keeps the record, and
    // a journal whose upgrade is finished, marked so.
    void Finish()
    {
        const bool complete = InstalledCount(report_.forms) == report_.forms.size() && !report_.forms.empty();
        if (complete && report_.keepsRecord)
            report_.formSet = FormSetIdOfInstalled(report_.forms, sha256_);
        if (complete)
            change_.FinishRun();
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
        FormResult& result = report_.forms[at] =
            SurveyForm(forms_, at, TargetOf(index), journal_, &sha256_, progress_, budget, surveys_[at]);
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
            change_.Installed(PackageId(), JournalFormOf(index, copied.sha256));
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
    Journal journal_;
    JournaledChange change_;
    std::vector<CopySurvey> surveys_;
    SafeCopyOptions options_;
    int index_ = 0; // the form being replaced
    std::wstring packageId_;
};

std::vector<int> HeldForms(const std::vector<FormResult>& forms)
{
    std::vector<int> held;
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (forms[i].inUse)
            held.push_back(static_cast<int>(i));
    return held;
}

// Who holds these forms: the Restart Manager's answer, or where it names nobody
// (XP, or a holder out of its sight), the programs running from the
// installation folder, the likely holders.
std::wstring HoldersOf(const std::vector<int>& held, const UpgradeReport& report)
{
    std::vector<std::wstring> files;
    for (const int index : held)
        files.push_back(report.forms[static_cast<std::size_t>(index)].heldFile);
    std::vector<ProgramInProcess> holders = ProgramsHolding(files);
    if (holders.empty() && report.installationFolder)
        holders = ProgramsRunningFrom(*report.installationFolder);
    return HoldersText(holders);
}

// FormSet taken away, the rest of the record left as it is.
RecordResult FormSetRemoved()
{
    RecordResult result;
    result.change = RecordResult::Change::FormSetRemoved;
    result.error = RemoveFormSet();
    return result;
}

} // namespace

void NoteVirtualStoreCopies(const FormList& forms, UpgradeReport& report)
{
    const std::wstring folder = VirtualStoreFolderOf(report.targetFolder);
    if (folder.empty() || !IsFolder(folder))
        return;
    report.virtualStoreFolder = folder;
    for (const std::wstring& name : forms.names)
        if (GetFileAttributesW((IncludeTrailingSeparator(folder) + name).c_str()) != INVALID_FILE_ATTRIBUTES)
            report.virtualStoreCopies.push_back(name);
}

FormResult SurveyForm(const FormList& forms, std::size_t at, const std::wstring& target, const Journal& journal,
                      const Sha256* sha256, CopyObserver& observer, RetryBudget& budget, CopySurvey& survey)
{
    const std::wstring& name = forms.names[at];
    const std::wstring source = forms.PathOf(at);
    if (!JournalCanName(name))
        // A name the journal could not read back (a character Windows allows in
        // no file name, from a share): that form alone is left as it is.
        return FailedOn(name, ERROR_INVALID_NAME, target);
    budget.StartFile();
    survey = SurveyCopy(source, target, sha256, observer, budget);
    if (survey.sameness == Sameness::Unknown)
        return FailedOn(name, survey.error, survey.failure == CopyFailure::Source ? source : target);
    // journal rule J9: a link or another file's second name is never journaled
    // (its digest would tell what that file holds), unless that other name is
    // this journal's own kept copy of it. A check, which writes no digest, hashes
    // only such a target.
    if (survey.sameness == Sameness::Different && !survey.targetPlain &&
        !journal.IsKeptCopy(target, sha256 ? survey.targetSha256 : Sha256().HexOfFile(target).value))
        return FailedOn(name, kNotAPlainFile, target);
    FormResult result{name, survey.sameness == Sameness::Same ? FormStatus::Current : FormStatus::Outdated};
    result.sha256 = survey.sourceSha256;
    return result;
}

void TryHeldFormsAgain(const TryFormsAgain& tryAgain, const UpgradeRequest& request, UpgradeReport& report,
                       UpgradeProgress& progress, const ProgramMessageBox& showMessage)
{
    // /WAIT is a deadline on the clock, from the end of the first pass, every
    // round included: a round that could not end before it is not begun.
    const DWORD start = GetTickCount(), deadline = request.waitSeconds * 1000;
    DWORD lastRound = 0;
    for (std::vector<int> held = HeldForms(report.forms); !held.empty(); held = HeldForms(report.forms)) {
        report.holders = HoldersOf(held, report);
        RetryBudget budget;
        if (request.unattended) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= deadline || deadline - elapsed < kHeldFormPauseMs + lastRound)
                return;
            progress.Pause(kHeldFormPauseMs);
            if (progress.SessionEnding())
                return;
            budget = RetryBudget(0, 0); // the wait itself is the retry
            // Only what has been let go is tried again.
            std::erase_if(held, [&](int index) {
                return IsOpenInAnotherProgram(report.forms[static_cast<std::size_t>(index)].heldFile);
            });
        } else {
            std::vector<std::wstring> names;
            for (const int index : held)
                names.push_back(report.forms[static_cast<std::size_t>(index)].name);
            if (showMessage(HeldFormsText(names, report.holders), MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
                return;
        }
        const DWORD roundStart = GetTickCount();
        if (!held.empty())
            tryAgain(held, budget);
        lastRound = GetTickCount() - roundStart;
    }
    report.holders.clear();
}

std::optional<std::pair<std::wstring, std::wstring>> CaseTwinsOf(const std::vector<std::wstring>& names)
{
    // Each name under its upper-case spelling, as Windows folds letter case: a
    // second name under a key already taken is a twin.
    std::map<std::wstring, const std::wstring*> seen;
    for (const std::wstring& name : names)
        if (const auto [at, added] = seen.emplace(CaseFoldedName(name), &name); !added)
            return std::pair{*at->second, name};
    return std::nullopt;
}

FormResult FailedOn(const std::wstring& name, unsigned long error, const std::wstring& file)
{
    FormResult result{name, FormStatus::Failed, error, IsHeldByAnotherProgram(error, file)};
    if (result.inUse)
        result.heldFile = file;
    return result;
}

UpgradeOutcome RunOutcomeOf(const std::vector<FormResult>& forms)
{
    if (forms.empty())
        return UpgradeOutcome::NoForms;
    const std::size_t notInstalled = forms.size() - InstalledCount(forms);
    if (notInstalled == 0)
        return UpgradeOutcome::Installed;
    const auto inUse = static_cast<std::size_t>(
        std::count_if(forms.begin(), forms.end(), [](const FormResult& form) { return form.inUse; }));
    return inUse == notInstalled ? UpgradeOutcome::SomeInUse : UpgradeOutcome::SomeFailed;
}

std::wstring TargetFolderOf(const std::wstring& installationFolder)
{
    return IncludeTrailingSeparator(installationFolder) + L"System";
}

std::wstring TargetPathOf(const std::wstring& targetFolder, const std::wstring& name)
{
    return targetFolder + L"\\" + name;
}

bool FindInstallation(const UpgradeRequest& request, UpgradeReport& report, HeldInstallation& held)
{
    TRegistry registry(kInstallationView);
    report.installationFolder = InstallationFolder(registry, request.installationFolder, request.unattended);
    if (!report.installationFolder)
        return false;
    // With an administrator's rights, never into a folder a standard user has
    // redirected with a link (one that is missing has nothing to redirect);
    // held from here on (journal rule J10).
    const bool elevated = RunsElevated();
    const auto refuse = [&](const std::wstring& folder, unsigned long error) {
        report.missingFolder = folder;
        report.folderError = error;
        if (error != ERROR_PATH_NOT_FOUND)
            report.outcome = UpgradeOutcome::FolderUnreadable;
        return false;
    };
    // A run or an undo holds every folder above the installation's too, from the
    // top down, so that none can be renamed and replaced by a link while it
    // works; one this account may not list is only passed through. A check
    // writes nothing, and holds none of them.
    std::vector<std::wstring> above =
        report.kind == RunKind::Check ? std::vector<std::wstring>{} : FoldersOnTheWay(*report.installationFolder);
    if (!above.empty())
        above.pop_back(); // the installation's own, held below
    for (const std::wstring& folder : above) {
        Checked<HeldFolder> holding = HeldFolder::Hold(folder, elevated);
        if (holding.Found())
            held.above.push_back(std::move(holding.value));
        else if (holding.error == kNotAPlainFile)
            return refuse(folder, holding.error);
    }
    for (auto [folder, hold] : {std::pair{*report.installationFolder, &held.folder},
                                std::pair{TargetFolderOf(*report.installationFolder), &held.system}}) {
        Checked<HeldFolder> holding = HeldFolder::Hold(folder, elevated);
        if (holding.Found()) {
            *hold = std::move(holding.value);
            continue;
        }
        const unsigned long error = holding.error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : holding.error;
        if (error == kNotAPlainFile || request.unattended)
            return refuse(folder, error);
    }
    return true;
}

UpgradeReport RunUpgrade(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                         const ProgramMessageBox& showMessage)
{
    UpgradeReport report;
    HeldInstallation held;
    if (!FindInstallation(request, report, held))
        return report;
    if (showMessage(ConfirmationText(TargetFolderOf(*report.installationFolder)), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        report.outcome = UpgradeOutcome::Declined;
        return report;
    }

    const Sha256 sha256;
    const InstallationLock lock(*report.installationFolder, held.folder, sha256);
    if (!lock.Held()) {
        report.outcome = UpgradeOutcome::AnotherRunAtWork;
        return report;
    }
    if (const auto twins = CaseTwinsOf(forms.names)) {
        report.caseTwins = {twins->first, twins->second};
        report.outcome = UpgradeOutcome::CaseTwins;
        return report;
    }
    report.targetFolder = TargetFolderOf(*report.installationFolder);
    report.keepsRecord = !request.installationFolder || IsRegisteredInstallation(*request.installationFolder);
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder);
    NoteVirtualStoreCopies(forms, report);
    FormInstaller installer(forms, report, held.folder, progress, sha256);
    report.leftoversRemoved += installer.RemoveCutOffWrites(); // journal rule J8
    const int formCount = static_cast<int>(forms.names.size());
    progress.Starting(formCount);
    std::vector<int> every(forms.names.size());
    std::iota(every.begin(), every.end(), 0);
    RetryBudget budget;
    installer.Install(every, budget);
    TryHeldFormsAgain([&](const std::vector<int>& held, RetryBudget& retryBudget) { installer.Install(held, retryBudget); },
                      request, report, progress, showMessage);
    installer.Finish();
    report.outcome = RunOutcomeOf(report.forms);
    report.record = RecordRun(report, request.programVersion); // still under the lock: journal rule J4
    return report;
}

// journal rule J3: the record last
RecordResult RecordRun(const UpgradeReport& report, const std::wstring& programVersion)
{
    if (report.kind != RunKind::Upgrade || !report.keepsRecord)
        return {};
    switch (report.outcome) {
    case UpgradeOutcome::Installed:
        if (report.formSet.id.empty()) {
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
