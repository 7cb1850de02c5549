#include "upgrade/Undo.h"

#include "files/PlainFile.h"
#include "files/SafeCopy.h"
#include "system/FileIdentity.h"
#include "system/Path.h"
#include "system/Sha256.h"
#include "upgrade/FormSet.h"
#include "upgrade/InstallationLock.h"
#include "upgrade/Journal.h"
#include "upgrade/JournaledChange.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// What a read gives, read again while another program holds the file for a
// moment, as a run waits for it.
template <typename Read>
auto ReadWithRetries(const Read& read, UpgradeProgress& progress, RetryBudget& budget)
{
    decltype(read()) result;
    result.error = WithRetries(
        [&] {
            result = read();
            return result.error;
        },
        progress.Pauser(), budget);
    return result;
}

// What a form of the journal holds now, against its bytes before and after the upgrade.
enum class Now { Before, After, Other };

struct FormNow {
    Now now = Now::Other;
    unsigned long error = 0; // it could not be read
};

// What the form holds, read through System's held handle as a plain file
// (journal rule J9). A form that is a link or another file's second name is
// never read: it is the kept copy of its bytes before, linked back by an undo
// cut off, or else counts as changed.
FormNow LookAt(const JournalForm& form, const HeldFolder& system, const Journal& journal, const Sha256& sha256,
               UpgradeProgress& progress, RetryBudget& budget)
{
    budget.StartFile();
    const Checked<std::string> current = ReadWithRetries(
        [&]() -> Checked<std::string> {
            const Checked<UniqueFile> plain = system.OpenPlainFile(
                form.name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            if (plain.error == ERROR_FILE_NOT_FOUND)
                return {}; // absent
            if (!plain.Found())
                return {{}, plain.error};
            return sha256.HexOfOpenFile(plain.value.get());
        },
        progress, budget);
    if (current.error == kNotAPlainFile)
        return {journal.IsKeptCopy(system.IdentityOfFile(form.name), form.before) ? Now::Before : Now::Other};
    FormNow look;
    look.error = current.error;
    if (current.Found())
        look.now = current.value == form.before ? Now::Before : current.value == form.after ? Now::After : Now::Other;
    return look;
}

// The kept copy of a form's bytes of before, open for reading (a second name
// allowed: forms that held the same bytes share it), tried again while another
// program holds it for a moment.
Checked<UniqueFile> OpenKeptCopy(const Journal& journal, const std::string& sha256, UpgradeProgress& progress,
                                 RetryBudget& budget)
{
    return ReadWithRetries(
        [&] {
            // Shared for deleting: its link is renamed into place while it is open.
            return journal.OpenKeptCopy(sha256, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE);
        },
        progress, budget);
}

// Whether the open kept copy is the file the upgrade kept, as its trusted
// journal says (`keptAs`, null where it says nothing), and one only
// administrators could have made: owned by them, and under this one name
// (another name of it may be any file's, which linked back would become a form).
bool IsTheUpgradesOwnKeptCopy(HANDLE kept, const FileIdentity* keptAs)
{
    if (!keptAs)
        return false;
    const Checked<FileIdentity> identity = IdentityOnItsVolume(kept);
    const Checked<unsigned long> names = NamesOf(kept);
    return identity.Found() && SameFile(identity.value, *keptAs) && names.Found() && names.value == 1 &&
           OwnedByAdministrators(kept);
}

// What the journal says the kept copy of these bytes is, or null.
const FileIdentity* KeptAs(const JournalContents& contents, const std::string& digest)
{
    const auto found = contents.keptCopies.find(digest);
    return found == contents.keptCopies.end() ? nullptr : &found->second;
}

// Puts one form back as it was before the upgrade: an added form removed, a
// replaced one restored from its kept copy, linked back or its bytes copied
// as journal rule J9 says, through the handle that was checked (J10).
FormResult PutBack(const JournalForm& form, const FileIdentity* keptAs, const HeldFolder& system,
                   const std::wstring& target, const Journal& journal, const Sha256& sha256, UpgradeProgress& progress,
                   RetryBudget& budget)
{
    if (form.before.empty()) {
        unsigned long error = WithRetries(
            // Never through a link at its name: a user may have put one there.
            [&] { return system.DeletePlainFile(form.name, OtherNames::Allowed); },
            progress.Pauser(), budget);
        // Removed only once System says it is gone: a delete that took
        // another file (Wine deletes by the path a file was opened by) is no removal.
        if (error == ERROR_SUCCESS && system.Has(form.name))
            error = ERROR_FILE_EXISTS;
        return error == ERROR_SUCCESS ? FormResult{form.name, FormStatus::Removed} : FailedOn(form.name, error, target);
    }
    const std::wstring kept = journal.KeptCopy(form.before);
    const Checked<UniqueFile> opened = OpenKeptCopy(journal, form.before, progress, budget);
    if (!opened.Found())
        return FailedOn(form.name, opened.error, kept);
    const HANDLE file = opened.value.get();
    SafeCopyResult restored;
    if (IsTheUpgradesOwnKeptCopy(file, keptAs)) {
        const Checked<std::string> digest = sha256.HexOfOpenFile(file);
        if (!digest.Found())
            return FailedOn(form.name, digest.error, kept);
        if (digest.value != form.before)
            return FailedOn(form.name, ERROR_FILE_CORRUPT, kept);
        restored = LinkIntoPlace(file, system, target, progress, budget);
    } else {
        SafeCopyOptions verified;
        verified.digest = &sha256;
        verified.beforeReplace = [&](const std::string& copied, RetryBudget&) {
            return copied == form.before ? ERROR_SUCCESS : static_cast<unsigned long>(ERROR_FILE_CORRUPT);
        };
        verified.readOnlyAsSource = true;
        verified.folder = &system;
        restored = CopyOpenFileSafely(file, target, progress, budget, verified);
    }
    if (restored.error != ERROR_SUCCESS)
        return FailedOn(form.name, restored.error,
                        restored.failure == CopyFailure::Source || restored.failure == CopyFailure::Refused ? kept
                                                                                                            : target);
    return {form.name, FormStatus::Restored};
}

// The kept copies the journal names that are there: an undo cut off between
// linking one back and its rename left a second name of it beside the form.
std::vector<FileIdentity> KeptCopiesOf(const Journal& journal, const JournalContents& contents)
{
    std::vector<FileIdentity> kept;
    for (const JournalForm& form : contents.forms) {
        if (form.before.empty())
            continue;
        if (const Checked<FileIdentity> identity = journal.KeptCopyIdentity(form.before); identity.Found())
            kept.push_back(identity.value);
    }
    return kept;
}

FormResult Done(const JournalForm& form)
{
    return {form.name, form.before.empty() ? FormStatus::Removed : FormStatus::Restored};
}

// What an undo will do, learnt before anything changes: the journal, and what
// each form it names holds now.
struct UndoPlan {
    JournalContents contents;
    std::vector<FormNow> looks;
};

// The plan of an undo; it reads only. Nullopt, with the report's outcome, when
// there is nothing to apply: no journal (NothingToUndo), one this program did
// not write (JournalRefused, journal rule J5), a package that cannot be read
// (SomeFailed, or SomeInUse while a form of it is held), another package's
// upgrade (NotThisPackage), or a form changed since the upgrade (SomeFailed, unless
// forced: an older upgrade is never undone over a newer one, nor half of it).
std::optional<UndoPlan> PlanUndo(const FormList& package, const Journal& journal, const HeldFolder& system, bool force,
                                 const Sha256& sha256, UpgradeProgress& progress, RetryBudget& budget,
                                 UpgradeReport& report)
{
    Checked<JournalContents> read = journal.Read();
    if (!read.Found()) {
        report.outcome = read.error == ERROR_FILE_NOT_FOUND ? UpgradeOutcome::NothingToUndo : UpgradeOutcome::JournalRefused;
        report.journalFolder = JournalFolderOf(*report.installationFolder);
        report.journalUnusable = read.error;
        return std::nullopt;
    }
    UndoPlan plan{std::move(read.value), {}};
    // Only the package whose forms the upgrade installed undoes it. A package
    // that cannot be read cannot tell: a failure, never "another package's".
    const FormSetId packageId = FormSetIdOf(JournaledForms(package));
    if (package.readError != ERROR_SUCCESS || (!package.names.empty() && packageId.id.empty())) {
        const bool folderUnread = package.readError != ERROR_SUCCESS;
        report.forms.push_back(FailedOn(folderUnread ? ExtractFileName(package.folder) : packageId.unreadableForm,
                                        folderUnread ? package.readError : packageId.error,
                                        folderUnread ? package.folder
                                                     : IncludeTrailingSeparator(package.folder) + packageId.unreadableForm));
        report.outcome = RunOutcomeOf(report.forms);
        return std::nullopt;
    }
    const std::vector<std::wstring>& packages = plan.contents.packages;
    if (package.names.empty() || std::find(packages.begin(), packages.end(), packageId.id) == packages.end()) {
        report.outcome = UpgradeOutcome::NotThisPackage;
        return std::nullopt;
    }
    for (const JournalForm& form : plan.contents.forms)
        plan.looks.push_back(LookAt(form, system, journal, sha256, progress, budget));
    if (!force)
        for (std::size_t i = 0; i < plan.looks.size(); ++i)
            if (plan.looks[i].error == ERROR_SUCCESS && plan.looks[i].now == Now::Other)
                report.forms.push_back({plan.contents.forms[i].name, FormStatus::Changed});
    if (!report.forms.empty()) {
        report.outcome = UpgradeOutcome::SomeFailed;
        return std::nullopt;
    }
    return plan;
}

// Applies the plan: the change begun (the journal marked as an undo under
// way, so that a cut is finished by the next /UNDO and a run in between adds to
// the journal; FormSet taken away, and while it cannot be no form changes),
// then each form put back, or found so already, tried again while it is held.
// Returns whether every form is as it was before the upgrade.
bool ApplyUndo(UndoPlan& plan, JournaledChange& change, const Journal& journal, const HeldFolder& system,
               const UpgradeRequest& request, const Sha256& sha256, UpgradeProgress& progress, RetryBudget& budget,
               UpgradeReport& report)
{
    // A run or an undo cut off midway left its temporary files.
    report.leftoversRemoved = RemoveLeftoverTemporaries(system, KeptCopiesOf(journal, plan.contents));
    const std::vector<JournalForm>& forms = plan.contents.forms;
    if (const ChangeRefused refused = change.BeginUndo(); refused.at == ChangeRefused::At::Journal) {
        report.outcome = UpgradeOutcome::JournalRefused;
        report.journalFolder = JournalFolderOf(*report.installationFolder);
        report.journalUnusable = refused.error;
        return false;
    } else if (refused) {
        report.record.change = RecordResult::Change::FormSetRemoved;
        report.record.error = refused.error;
        for (const JournalForm& form : forms)
            report.forms.push_back(FailedOn(form.name, refused.error, TargetPathOf(report.targetFolder, form.name)));
        report.outcome = UpgradeOutcome::SomeFailed;
        return false;
    }
    const auto undoForm = [&](std::size_t i, RetryBudget& formBudget) {
        const JournalForm& form = forms[i];
        const std::wstring target = TargetPathOf(report.targetFolder, form.name);
        formBudget.StartFile();
        if (plan.looks[i].error != ERROR_SUCCESS)
            return FailedOn(form.name, plan.looks[i].error, target);
        if (plan.looks[i].now == Now::Before)
            return Done(form);
        if (plan.looks[i].now == Now::Other && !request.force)
            return FormResult{form.name, FormStatus::Changed};
        return PutBack(form, KeptAs(plan.contents, form.before), system, target, journal, sha256, progress, formBudget);
    };
    for (std::size_t i = 0; i < forms.size(); ++i)
        report.forms.push_back(undoForm(i, budget));
    if (request.unattended)
        TryHeldFormsAgain(
            [&](const std::vector<int>& held, RetryBudget& retryBudget) {
                for (const int index : held) {
                    const auto i = static_cast<std::size_t>(index);
                    plan.looks[i] = LookAt(forms[i], system, journal, sha256, progress, retryBudget);
                    report.forms[i] = undoForm(i, retryBudget);
                }
            },
            request, report, progress, [](const std::wstring&, unsigned) { return IDCANCEL; });
    report.outcome = report.forms.empty() ? UpgradeOutcome::Undone : RunOutcomeOf(report.forms);
    if (report.outcome == UpgradeOutcome::Installed)
        report.outcome = UpgradeOutcome::Undone;
    return report.outcome == UpgradeOutcome::Undone; // otherwise the journal stays: journal rule J7
}

} // namespace

UpgradeReport UndoLastRun(const FormList& package, const UpgradeRequest& request, UpgradeProgress& progress)
{
    UpgradeReport report;
    report.kind = RunKind::Undo;
    HeldInstallation held;
    if (!FindInstallation(request, report, held))
        return report;
    const std::wstring& installation = *report.installationFolder;
    const Sha256 sha256;
    const InstallationLock lock(installation, held.folder, sha256); // journal rule J4: to the record's end
    if (!lock.Held()) {
        report.outcome = UpgradeOutcome::AnotherRunAtWork;
        return report;
    }
    report.targetFolder = TargetFolderOf(installation);
    report.keepsRecord = !request.installationFolder || IsRegisteredInstallation(*request.installationFolder);

    Journal journal(installation, held.folder);
    RetryBudget budget;
    std::optional<UndoPlan> plan = PlanUndo(package, journal, held.system, request.force, sha256, progress, budget, report);
    if (!plan) {
        if (report.outcome == UpgradeOutcome::NothingToUndo && report.journalUnusable == ERROR_FILE_NOT_FOUND)
            journal.RemoveLeftovers(); // journal rule J8
        return report;
    }
    JournaledChange change(journal, report.keepsRecord && plan->contents.recordKept);
    if (ApplyUndo(*plan, change, journal, held.system, request, sha256, progress, budget, report))
        report.record = change.FinishUndo(plan->contents);
    return report;
}
