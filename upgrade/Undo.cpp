#include "upgrade/Undo.h"

#include "files/PlainFile.h"
#include "files/SafeCopy.h"
#include "system/FileIdentity.h"
#include "system/Path.h"
#include "system/Sha256.h"
#include "upgrade/FormSet.h"
#include "upgrade/Installation.h"
#include "upgrade/JournaledChange.h"

#include <windows.h>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace {

// What a form of the journal holds now, against its bytes before and after the upgrade.
enum class Now { Before, After, Other };

struct FormNow {
    Now now = Now::Other;
    unsigned long error = 0; // it could not be read
};

// Whether the open kept copy of bytes with this digest is the file the upgrade
// kept, as its trusted journal's kept line says, and one only administrators
// could have made: owned by them, and under this one name (another name of it
// may be any file's, which linked back would become a form).
bool IsTheUpgradesOwnKeptCopy(HANDLE kept, const JournalContents& contents, const std::string& digest)
{
    const auto keptAs = contents.keptCopies.find(digest);
    const Checked<FileIdentity> identity = IdentityOnItsVolume(kept);
    const Checked<unsigned long> names = NamesOf(kept);
    return keptAs != contents.keptCopies.end() && identity.Found() && SameFile(identity.value, keptAs->second) &&
           names.Found() && names.value == 1 && OwnedByAdministrators(kept);
}

// Puts the forms of the last upgrade back from its journal. Planned first,
// reading only; then applied, each form put back or found so already, tried
// again while it is held.
class FormRestorer {
public:
    FormRestorer(Installation& installation, const UpgradeRequest& request, UpgradeProgress& progress,
                 UpgradeReport& report)
        : system_(installation.System()), journal_(installation.TheJournal()), sha256_(installation.Hasher()),
          request_(request), progress_(progress), report_(report)
    {
    }

    // Learns what the undo will do: the journal, and what each form it names
    // holds now. False, with the report's outcome, when there is nothing to
    // apply: no journal (NothingToUndo), one this program did not write
    // (JournalRefused, journal rule J5), a package that cannot be read
    // (SomeFailed, or SomeInUse while a form of it is held), another package's
    // upgrade (NotThisPackage), or a form changed since the upgrade (SomeFailed,
    // unless forced: an older upgrade is never undone over a newer one, nor half of it).
    bool Plan(const FormList& package)
    {
        Checked<JournalContents> read = journal_.Read();
        if (!read.Found()) {
            report_.outcome =
                read.error == ERROR_FILE_NOT_FOUND ? UpgradeOutcome::NothingToUndo : UpgradeOutcome::JournalRefused;
            RefuseJournal(read.error);
            if (read.error == ERROR_FILE_NOT_FOUND)
                journal_.RemoveLeftovers(); // journal rule J8
            return false;
        }
        contents_ = std::move(read.value);
        if (!IsThePackage(package))
            return false;
        for (const JournalForm& form : contents_.forms)
            looks_.push_back(LookAt(form, budget_));
        if (!request_.force)
            for (std::size_t i = 0; i < looks_.size(); ++i)
                if (looks_[i].error == ERROR_SUCCESS && looks_[i].now == Now::Other)
                    report_.forms.push_back({contents_.forms[i].name, FormStatus::Changed});
        if (!report_.forms.empty()) {
            report_.outcome = UpgradeOutcome::SomeFailed;
            return false;
        }
        return true;
    }

    // Applies the plan: the change begun (the journal marked as an undo under
    // way, so that a cut is finished by the next /UNDO and a run in between
    // adds to the journal; FormSet taken away, and while it cannot be no form
    // changes), then each form put back. Returns whether every form is as it
    // was before the upgrade; otherwise the journal stays (journal rule J7).
    bool Apply(JournaledChange& change, const ProgramMessageBox& showMessage)
    {
        // A run or an undo cut off midway left its temporary files.
        report_.leftoversRemoved = RemoveLeftoverTemporaries(system_, KeptCopies());
        if (const ChangeRefused refused = change.BeginUndo(); refused.at == ChangeRefused::At::Journal) {
            report_.outcome = UpgradeOutcome::JournalRefused;
            RefuseJournal(refused.error);
            return false;
        } else if (refused) {
            report_.record.change = RecordResult::Change::FormSetRemoved;
            report_.record.error = refused.error;
            for (const JournalForm& form : contents_.forms)
                report_.forms.push_back(FailedOn(form.name, refused.error, TargetOf(form)));
            report_.outcome = UpgradeOutcome::SomeFailed;
            return false;
        }
        for (std::size_t i = 0; i < contents_.forms.size(); ++i)
            report_.forms.push_back(UndoForm(i, budget_));
        TryHeldFormsAgain(
            [&](const std::vector<int>& held, RetryBudget& retryBudget) {
                for (const int index : held) {
                    const auto i = static_cast<std::size_t>(index);
                    looks_[i] = LookAt(contents_.forms[i], retryBudget);
                    report_.forms[i] = UndoForm(i, retryBudget);
                }
            },
            request_, report_, progress_, showMessage);
        report_.outcome = RunOutcomeOf(report_.forms);
        if (report_.outcome == UpgradeOutcome::Installed || report_.outcome == UpgradeOutcome::NoForms)
            report_.outcome = UpgradeOutcome::Undone;
        return report_.outcome == UpgradeOutcome::Undone;
    }

    const JournalContents& Contents() const { return contents_; }

private:
    std::wstring TargetOf(const JournalForm& form) const { return TargetPathOf(report_.targetFolder, form.name); }

    void RefuseJournal(unsigned long error)
    {
        report_.journalFolder = JournalFolderOf(*report_.installationFolder);
        report_.journalUnusable = error;
    }

    // Whether the package is the one whose forms the upgrade installed: only
    // that one undoes it. A package that cannot be read cannot tell: a
    // failure, never "another package's".
    bool IsThePackage(const FormList& package)
    {
        const FormSetId packageId = FormSetIdOf(JournaledForms(package));
        if (package.readError != ERROR_SUCCESS) {
            report_.forms.push_back(FailedOn(ExtractFileName(package.folder), package.readError, package.folder));
        } else if (!package.names.empty() && packageId.id.empty()) {
            report_.forms.push_back(FailedOn(packageId.unreadableForm, packageId.error,
                                             IncludeTrailingSeparator(package.folder) + packageId.unreadableForm));
        } else {
            const std::vector<std::wstring>& packages = contents_.packages;
            if (package.names.empty() || std::find(packages.begin(), packages.end(), packageId.id) == packages.end())
                report_.outcome = UpgradeOutcome::NotThisPackage;
            return report_.outcome != UpgradeOutcome::NotThisPackage;
        }
        report_.outcome = RunOutcomeOf(report_.forms);
        return false;
    }

    // What the form holds, read through System's held handle as a plain file
    // (journal rule J9). A form that is a link or another file's second name is
    // never read by its name: it is the kept copy of its bytes before, linked
    // back by an undo cut off and read as that kept copy, or else counts as changed.
    FormNow LookAt(const JournalForm& form, RetryBudget& budget) const
    {
        budget.StartFile();
        const Checked<std::string> current = ReadWithRetries(
            [&]() -> Checked<std::string> {
                const Checked<UniqueFile> plain = system_.OpenPlainFile(
                    form.name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
                if (plain.error == ERROR_FILE_NOT_FOUND)
                    return {}; // absent
                if (!plain.Found())
                    return {{}, plain.error};
                return sha256_.HexOfOpenFile(plain.value.get());
            },
            budget);
        const Checked<std::string> held = current.error != kNotAPlainFile
                                              ? current
                                              : journal_.DigestOfKeptCopyAt(form.name, form.before, contents_.keptCopies);
        if (held.error == kNotAPlainFile)
            return {Now::Other};
        FormNow look;
        look.error = held.error;
        if (held.Found())
            look.now = held.value == form.before ? Now::Before : held.value == form.after ? Now::After : Now::Other;
        return look;
    }

    // One form of the plan, as the undo leaves it.
    FormResult UndoForm(std::size_t i, RetryBudget& budget) const
    {
        const JournalForm& form = contents_.forms[i];
        budget.StartFile();
        if (looks_[i].error != ERROR_SUCCESS)
            return FailedOn(form.name, looks_[i].error, TargetOf(form));
        if (looks_[i].now == Now::Before) // already back
            return {form.name, form.before.empty() ? FormStatus::Removed : FormStatus::Restored};
        if (looks_[i].now == Now::Other && !request_.force)
            return FormResult{form.name, FormStatus::Changed};
        return PutBack(form, budget);
    }

    // Puts one form back as it was before the upgrade: an added form removed, a
    // replaced one restored from its kept copy, linked back or its bytes copied
    // as journal rule J9 says, through the handle that was checked (J10).
    FormResult PutBack(const JournalForm& form, RetryBudget& budget) const
    {
        if (form.before.empty()) {
            unsigned long error = WithRetries(
                // Never through a link at its name: a user may have put one there.
                [&] { return system_.DeletePlainFile(form.name, OtherNames::Allowed); }, progress_.Pauser(), budget);
            // Removed only once System says it is gone: a delete that took
            // another file (Wine deletes by the path a file was opened by) is no removal.
            if (error == ERROR_SUCCESS && system_.Has(form.name))
                error = ERROR_FILE_EXISTS;
            return error == ERROR_SUCCESS ? FormResult{form.name, FormStatus::Removed}
                                          : FailedOn(form.name, error, TargetOf(form));
        }
        const std::wstring kept = journal_.KeptCopy(form.before);
        // A second name allowed (forms that held the same bytes share it), and
        // shared for deleting: its link is renamed into place while it is open.
        const Checked<UniqueFile> opened = ReadWithRetries(
            [&] { return journal_.OpenKeptCopy(form.before, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE); },
            budget);
        if (!opened.Found())
            return FailedOn(form.name, opened.error, kept);
        const HANDLE file = opened.value.get();
        SafeCopyResult restored;
        // Linked back only where no other form had the same bytes: a later edit
        // of a form linked back reaches its kept copy, which another form put
        // back by a later undo would then take.
        if (IsTheUpgradesOwnKeptCopy(file, contents_, form.before) && !SharedByAnotherForm(form)) {
            const Checked<std::string> digest = sha256_.HexOfOpenFile(file);
            if (!digest.Found())
                return FailedOn(form.name, digest.error, kept);
            if (digest.value != form.before)
                return FailedOn(form.name, ERROR_FILE_CORRUPT, kept);
            restored = LinkIntoPlace(file, system_, TargetOf(form), progress_, budget);
        } else {
            const SafeCopyOptions verified{
                .folder = system_,
                .digest = &sha256_,
                .beforeReplace = [&](const std::string& copied, RetryBudget&) {
                    return copied == form.before ? ERROR_SUCCESS : static_cast<unsigned long>(ERROR_FILE_CORRUPT);
                },
                .readOnlyAsSource = true};
            restored = CopyOpenFileSafely(file, TargetOf(form), progress_, budget, verified);
        }
        if (restored.error != ERROR_SUCCESS)
            return FailedOn(form.name, restored.error,
                            restored.failure == CopyFailure::Source || restored.failure == CopyFailure::Refused
                                ? kept
                                : TargetOf(form));
        return {form.name, FormStatus::Restored};
    }

    // Whether another form of the journal had the same bytes before.
    bool SharedByAnotherForm(const JournalForm& form) const
    {
        return std::any_of(contents_.forms.begin(), contents_.forms.end(), [&](const JournalForm& other) {
            return &other != &form && other.before == form.before;
        });
    }

    // The kept copies the journal names that are there: an undo cut off between
    // linking one back and its rename left a second name of it beside the form.
    std::vector<FileIdentity> KeptCopies() const
    {
        std::vector<FileIdentity> kept;
        for (const JournalForm& form : contents_.forms)
            if (!form.before.empty())
                if (const Checked<FileIdentity> identity = journal_.KeptCopyIdentity(form.before); identity.Found())
                    kept.push_back(identity.value);
        return kept;
    }

    // What a read gives, read again while another program holds the file for a
    // moment, as a run waits for it.
    template <typename Read>
    std::invoke_result_t<Read> ReadWithRetries(const Read& read, RetryBudget& budget) const
    {
        std::invoke_result_t<Read> result;
        result.error = WithRetries(
            [&] {
                result = read();
                return result.error;
            },
            progress_.Pauser(), budget);
        return result;
    }

    const HeldFolder& system_;
    Journal& journal_;
    const Sha256& sha256_;
    const UpgradeRequest& request_;
    UpgradeProgress& progress_;
    UpgradeReport& report_;
    JournalContents contents_;
    std::vector<FormNow> looks_; // what each form of the journal holds now
    RetryBudget budget_;
};

} // namespace

UpgradeReport UndoLastRun(const FormList& package, const UpgradeRequest& request, UpgradeProgress& progress,
                          const ProgramMessageBox& showMessage)
{
    UpgradeReport report;
    report.kind = RunKind::Undo;
    Installation installation(package, request, report);
    if (!installation.Open())
        return report;
    FormRestorer restorer(installation, request, progress, report);
    if (!restorer.Plan(package))
        return report;
    JournaledChange change(installation.TheJournal(), report.keepsRecord && restorer.Contents().recordKept);
    if (restorer.Apply(change, showMessage))
        report.record = change.FinishUndo(restorer.Contents());
    return report;
}
