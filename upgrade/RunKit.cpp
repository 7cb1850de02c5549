#include "upgrade/RunKit.h"

#include "files/PlainFile.h"
#include "system/Path.h"
#include "system/Virtualization.h"
#include "upgrade/Journal.h"
#include "upgrade/UpgradeMessages.h"

#include <windows.h>

#include <algorithm>
#include <map>

namespace {

// Between two tries of forms held by another program, an unattended run that
// was told to wait (/WAIT) pauses this long.
constexpr DWORD kHeldFormPauseMs = 2000;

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

FormResult FormSurveyor::Survey(std::size_t at, Waits waits, CopySurvey& survey) const
{
    const std::wstring& name = forms.names[at];
    const std::wstring source = forms.PathOf(at), target = TargetPathOf(targetFolder, name);
    if (!JournalCanName(name))
        // A name the journal could not read back (a character Windows allows in
        // no file name, from a share): that form alone is left as it is.
        return FailedOn(name, ERROR_INVALID_NAME, target);
    waits.budget.StartFile();
    survey = SurveyCopy(source, target, sha256, waits.observer, waits.budget);
    if (survey.sameness == Sameness::Unknown)
        return FailedOn(name, survey.error, survey.failure == CopyFailure::Source ? source : target);
    // journal rule J9: a target that is no plain file is never read by its
    // name; only this journal's own kept copy of the form's bytes before is let
    // through, known by identity and read through the journal's folder.
    if (survey.sameness == Sameness::Different && !survey.targetPlain) {
        const Checked<std::string> kept = journal.KeptCopyAt(name);
        if (!kept.Found())
            return FailedOn(name, kept.error, target);
        survey.targetSha256 = kept.value;
    }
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
    const std::size_t notInstalled = forms.size() - InPlaceCount(forms);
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
