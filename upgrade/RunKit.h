#pragma once
// What every kind of run (the upgrade, the check, the undo) shares: what it is
// asked and what it reports, a form's survey and result, and the retries of
// forms another program holds.
#include "files/HeldFolder.h"
#include "files/SafeCopy.h"
#include "upgrade/FormList.h"
#include "upgrade/FormRecord.h"
#include "upgrade/FormSet.h"
#include "upgrade/FormResult.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Journal;

// The title of every program message box.
inline constexpr wchar_t kProgramMessageTitle[] = L"Quendrav";

// Shows a program message box with its text and MB_ flags and returns the
// answer (IDOK, IDYES, IDNO). The window shows real boxes; the unattended run
// and tests answer without showing any.
using ProgramMessageBox = std::function<int(const std::wstring& text, unsigned flags)>;

// What the run tells whoever shows it, as it goes: the window moves its list and
// bar and keeps answering; the unattended run does nothing. The copy's own
// moments (between chunks, a pause before another try) come through CopyObserver.
class UpgradeProgress : public CopyObserver {
public:
    // The copying begins (after the confirmation), with this many forms.
    virtual void Starting(int /*formCount*/) {}
    virtual void FormStarting(int /*index*/) {}
    // Form index is done: installed when error is ERROR_SUCCESS.
    virtual void FormDone(int /*index*/, unsigned long /*error*/) {}
    // The system is ending the session: a wait for held forms stops.
    virtual bool SessionEnding() const { return false; }
};

enum class UpgradeOutcome {
    Installed,     // every form installed
    Undone,        // undo: every form as it was before the upgrade
    NotInstalled,  // the host application is not installed
    Declined,      // the confirmation was not answered Yes
    SomeFailed,    // some forms could not be installed
    SomeInUse,     // some forms could not be installed, each only because another program had it open
    NoForms,       // there was no form to install
    FolderUnreadable, // unattended: the installation's folder or its System folder could not be looked at
    NothingToUndo, // undo: no run left a journal
    NotThisPackage, // undo: the last upgrade did not install the forms beside the program
    JournalRefused, // undo: the journal is not one this program wrote (a name that is a path), or cannot be read
    AnotherRunAtWork, // another run or undo is at work on this installation: nothing was changed
    CaseTwins,     // two forms whose names differ only in letter case: nothing was changed
    AllCurrent,    // a check: every form is current
    SomeOutdated,  // a check: some form is missing or different
    SomeUnchecked, // a check: some form could not be read
};

// What a run is asked to do: install the forms, compare them only, or undo
// the last upgrade.
enum class RunKind { Upgrade, Check, Undo };

// What the command line asks of a run or a check.
struct UpgradeRequest {
    std::optional<std::wstring> installationFolder; // given, instead of the record's
    bool unattended = false;                        // nobody reads the confirmation
    unsigned long waitSeconds = 0; // unattended: how long to wait for forms another program holds
    std::wstring programVersion = {}; // the version the record of the installed forms names
    bool force = false; // undo: forms changed since the upgrade are put back too
};

// How a run or a check ended, for the log and the exit code.
struct UpgradeReport {
    RunKind kind = RunKind::Upgrade;
    UpgradeOutcome outcome = UpgradeOutcome::NotInstalled;
    std::optional<std::wstring> installationFolder; // as looked up or given
    // Unattended: the installation's folder or its System folder, gone
    // (ERROR_PATH_NOT_FOUND) or not reachable (the system's error).
    std::wstring missingFolder;
    unsigned long folderError = 0;
    // The folder is the registered installation's, so the run keeps the record of
    // the installed forms: it takes the id away before it replaces anything, and
    // a complete run's id is made from the bytes it installed.
    bool keepsRecord = false;
    std::wstring holders; // who holds the forms still held at the end, named
    // The journal that lets /UNDO put the run back could not be kept (the
    // installation folder cannot be written): the run went on without it and
    // cannot be undone. The system's error, or 0.
    unsigned long journalNotKept = 0;
    std::vector<std::wstring> caseTwins; // CaseTwins: the two names
    // JournalRefused, or an undo that found no journal: the journal's folder,
    // and why its journal could not be used (ERROR_FILE_NOT_FOUND: there is none).
    std::wstring journalFolder;
    unsigned long journalUnusable = 0;
    RecordResult record;  // what the run or the undo did to the record of the installed forms
    std::wstring targetFolder;                      // the installation folder and "\System
    std::vector<FormResult> forms;
    int leftoversRemoved = 0; // temporary files of an earlier, cut-off run
    // Copies of the forms in this account's VirtualStore, where a virtualized
    // program (a legacy host) sees them instead of System's: the folder, and
    // the names found there.
    std::wstring virtualStoreFolder;
    std::vector<std::wstring> virtualStoreCopies;
};

// The folder the forms go into: the installation folder and "System", with one
// backslash between them (an AppPath that ends in one, or a drive's root, adds none).
std::wstring TargetFolderOf(const std::wstring& installationFolder);
// Where the form of this name goes: the target folder, a backslash and the name.
std::wstring TargetPathOf(const std::wstring& targetFolder, const std::wstring& name);

// Names the forms that have copies in this account's VirtualStore folder for
// the report's target folder (nothing is changed there).
void NoteVirtualStoreCopies(const FormList& forms, UpgradeReport& report);

// Two names of the list that differ only in letter case, which Windows cannot
// hold in one folder; none when there are none.
std::optional<std::pair<std::wstring, std::wstring>> CaseTwinsOf(const std::vector<std::wstring>& names);

// A form that failed on this file, with the system's error: "in use" when
// another program has that file open.
FormResult FailedOn(const std::wstring& name, unsigned long error, const std::wstring& file);

// What a run or a check finds of each form before it changes anything, reading
// only: the survey of its copy (both files hashed, each tried again while held
// for a moment), and its result: Current, Outdated (to be installed), or
// Failed on what a run refuses (a name the journal cannot hold, a file that
// cannot be read, a target that is a link or another file's second name,
// journal rule J9). Without a hasher (a check) the files are compared only.
struct FormSurveyor {
    const FormList& forms;
    const std::wstring& targetFolder;
    const Journal& journal;
    const Sha256* sha256;

    FormResult Survey(std::size_t at, Waits waits, CopySurvey& survey) const;
};

// How a run (or an undo) that worked on its forms ended: 1618's "try again
// later" only when every form that failed was held by another program, which
// will let go of it.
UpgradeOutcome RunOutcomeOf(const std::vector<FormResult>& forms);

// Tries the forms of these indices of report.forms again.
using TryFormsAgain = std::function<void(const std::vector<int>& indices, RetryBudget& budget)>;

// Forms another program holds are tried again while someone asks for it: the
// person in the window answering "重试" (each try with the brief retries), or an
// unattended run told to wait (/WAIT), every few seconds until its deadline, only
// the forms let go meanwhile. Nothing is ever closed or signalled. Returns with
// the holders of what is still held in the report.
void TryHeldFormsAgain(const TryFormsAgain& tryAgain, const UpgradeRequest& request, UpgradeReport& report,
                       UpgradeProgress& progress, const ProgramMessageBox& showMessage);
