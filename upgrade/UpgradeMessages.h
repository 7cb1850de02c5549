#pragma once
// The texts the upgrade run shows the user.
#include "system/FileHolders.h"

#include <string>
#include <vector>

enum class FormStatus {
    Installed, // the new form was put in place
    Current,   // the target already held the new form's bytes and was left untouched
    Failed,    // it could not be installed; see error
    Outdated,  // a check found the target missing or different
    Unchecked, // a check could not read it; see error
    Restored,  // undo: put back as it was before the last run
    Removed,   // undo: the last run added it, and it is gone again
    Changed,   // undo: changed since the last run, so left alone (a failure)
};

// One form's result in a run or a check.
struct FormResult {
    std::wstring name;
    FormStatus status = FormStatus::Failed;
    unsigned long error = 0; // the system's error, for Failed and Unchecked
    bool inUse = false;      // Failed because another program has it open
    std::wstring heldFile{}; // the file another program has open, when inUse
    // Installed or Current, in a run that keeps the record: the hex SHA-256 of
    // the bytes the run itself wrote or compared equal; empty with the system's
    // error when it could not be made.
    std::string sha256{};
    unsigned long hashError = 0;
};

// How many of the forms have this status.
std::size_t CountOf(const std::vector<FormResult>& results, FormStatus status);
// How many of the forms are installed now: put in place, or already current.
std::size_t InstalledCount(const std::vector<FormResult>& results);
// "共 N 个表格，已安装 K 个，M 个未能安装": the run's counts, for the report and the log.
std::wstring CountsText(const std::vector<FormResult>& results);
// "共 N 个表格，已恢复 K 个，M 个未能恢复": an undo's counts.
std::wstring UndoCountsText(const std::vector<FormResult>& results);

// The forms this account's VirtualStore holds copies of, which a virtualized
// program sees instead of System's; empty when there are none.
std::wstring VirtualStoreText(const std::wstring& folder, const std::vector<std::wstring>& names);

std::wstring NotInstalledText();
// Asks to copy the forms into the target folder (the installation's "System").
std::wstring ConfirmationText(const std::wstring& targetFolder);
std::wstring DoneText();
std::wstring NoFormsText(const std::wstring& sourceFolder);
// How many forms were installed, and each that was not with the system's reason;
// a long list is cut, with a count of the rest.
std::wstring FailureText(const std::wstring& targetFolder, const std::vector<FormResult>& results);

// Who holds forms open: "Tarvenzo.exe（进程 1234）", several joined by "、", the
// first few only and then "等 N 个程序" with how many in all, or "另一个程序"
// where nobody can be named.
inline constexpr std::size_t kMostHoldersNamed = 3;
std::wstring HoldersText(const std::vector<ProgramInProcess>& holders);
// The box that asks the person to close the holders of these forms and retry.
std::wstring HeldFormsText(const std::vector<std::wstring>& heldForms, const std::wstring& holders);

// Another run or undo is at work on the installation: nothing was changed.
std::wstring AnotherRunAtWorkText();

// "无法访问文件夹：" the folder, "：" and why: the system's reason, or that a
// standard user could have made it a link to another folder.
std::wstring FolderUnreadableText(const std::wstring& folder, unsigned long error);
// Two forms whose names differ only in letter case: nothing was installed.
std::wstring CaseTwinsText(const std::vector<std::wstring>& twins);
// The journal that would let /UNDO put this run back could not be kept.
std::wstring NotUndoableText(unsigned long error);

// Undo: the question first, then what it did.
std::wstring UndoQuestionText();
std::wstring UndoneText();
std::wstring NothingToUndoText();
// The last upgrade did not install the forms beside the program: nothing undone.
std::wstring NotThisPackageText();
// The journal is not one this program wrote, or cannot be read: nothing changed.
std::wstring JournalRefusedText(const std::wstring& journalFolder, unsigned long error);
// What could not be put back, and why; the backup keeps it for a later undo.
std::wstring UndoFailureText(const std::wstring& targetFolder, const std::vector<FormResult>& results);
// The reason a form is not put back: changed since the run, or the system's reason.
std::wstring UndoFailureReason(const FormResult& result);
