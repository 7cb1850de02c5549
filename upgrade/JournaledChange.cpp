/*
 * Sequences the journal, the FormSet record and the kept copies around form changes, which it
 * leaves to its caller. A run calls BeginRun before each round of changes, KeepBefore ahead of
 * each replace and FinishRun at the end; an undo calls BeginUndo and FinishUndo. The state decides
 * what each step may do: the record is taken away only while nothing has begun, and old bytes are
 * kept only under a journal that was listed and read back.
 */
#include "upgrade/JournaledChange.h"

#include "files/PlainFile.h"

#include <windows.h>

JournaledChange::JournaledChange(Journal& journal, bool takesRecord) : journal_(journal), takesRecord_(takesRecord) {}

ChangeRefused JournaledChange::TakeRecordAway()
{
    if (!takesRecord_ || state_ != State::NotBegun)
        return {};
    const Checked<bool> removed = RemoveFormSet();
    if (removed.error != ERROR_SUCCESS)
        return {ChangeRefused::At::Record, removed.error}; // journal rule J3
    // Remembered because FinishRun's own RemoveFormSet may then find nothing left, yet must still
    // report the removal.
    formSetTaken_ = removed.value;
    return {};
}

ChangeRefused JournaledChange::BeginRun(const std::wstring& package, const std::vector<JournalForm>& forms)
{
    // Returning before the state moves lets an incomplete run with nothing to change leave the
    // record alone in FinishRun.
    if (forms.empty())
        return {};
    bool journaled = false;
    if (state_ != State::BegunWithoutJournal) { // journal rule J2
        const unsigned long error = journal_.ListForms(package, takesRecord_, forms);
        if (error == ERROR_SUCCESS) {
            Checked<JournalContents> listed = journal_.Read();
            if (!listed.Found())
                return {ChangeRefused::At::Journal, listed.error};
            // Read back rather than taken from `forms`, since an unfinished journal may hold an
            // older "before" for a form than the caller's.
            listed_ = JournalFormsByName(listed.value.forms);
            journaled = true;
            journalNotKept_ = ERROR_SUCCESS;
        } else if (state_ == State::Begun || journal_.MayHoldUnfinishedUpgrade()) {
            return {ChangeRefused::At::Journal, error}; // journal rule J1
        } else {
            journalNotKept_ = error;
        }
    }
    if (const ChangeRefused refused = TakeRecordAway()) // journal rule J3
        return refused;
    // Set only once the record step has succeeded, so a refused first round can be tried again in
    // full.
    if (state_ == State::NotBegun)
        state_ = journaled ? State::Begun : State::BegunWithoutJournal;
    return {};
}

unsigned long JournaledChange::KeepBefore(const std::wstring& name, const std::string& now, const Sha256& sha256,
                                          Waits waits)
{
    const JournalForm* listed = state_ == State::Begun ? listed_.Find(name) : nullptr;
    // Success here means nothing needs keeping. If the journal says A became B and a resumed run
    // finds B, B differs from "before" A and is not kept.
    if (!listed || now.empty() || listed->before != now)
        return ERROR_SUCCESS;
    // Two forms with the same bytes share one digest, so the second passes on the first's identity
    // and Keep can accept that copy.
    const auto earlier = keptByThisRun_.find(now);
    const Checked<FileIdentity> kept = journal_.Keep(name, now, sha256, waits,
                                                     earlier == keptByThisRun_.end() ? nullptr : &earlier->second); // journal rule J2
    if (kept.Found())
        keptByThisRun_[now] = kept.value;
    return kept.error;
}

void JournaledChange::KeepReadOnly(const std::wstring& name, const std::string& before)
{
    const JournalForm* listed = state_ == State::Begun ? listed_.Find(name) : nullptr;
    if (listed && !before.empty() && listed->before == before)
        journal_.MakeKeptCopyReadOnly(before);
}

void JournaledChange::NameInstalledBytes(const std::wstring& package, const JournalForm& form)
{
    if (state_ == State::Begun)
        journal_.ListForms(package, takesRecord_, {form});
}

RecordResult JournaledChange::FinishRun(bool complete, unsigned long formCount, const FormSetId& installed,
                                       const std::wstring& programVersion)
{
    // One that is not complete and changed nothing leaves the record as it was (journal rule J6).
    if (!complete && state_ == State::NotBegun)
        return {};
    if (complete) {
        if (state_ == State::Begun)
            journal_.Mark(JournalContents::State::Done, keptByThisRun_);
        state_ = State::Finished;
    } else if (state_ == State::Begun) {
        // Unsaid, its kept copies are only copied back, never linked (journal rule J9).
        journal_.NoteKeptCopies(keptByThisRun_);
    }
    if (!takesRecord_)
        return {};
    // journal rule J3: the record last
    if (complete && !installed.id.empty())
        return WriteFormRecord(formCount, installed.id, programVersion);
    RecordResult result;
    const Checked<bool> removed = RemoveFormSet();
    result.error = removed.error;
    // A failed removal is reported as this change too; result.error tells the two apart.
    if (formSetTaken_ || removed.value || removed.error != ERROR_SUCCESS)
        result.change = RecordResult::Change::FormSetRemoved;
    if (complete) {
        result.unhashedForm = installed.unreadableForm;
        result.hashError = installed.error;
    }
    return result;
}

ChangeRefused JournaledChange::BeginUndo()
{
    if (const unsigned long error = journal_.Mark(JournalContents::State::Undoing); error != ERROR_SUCCESS)
        return {ChangeRefused::At::Journal, error};
    if (const ChangeRefused refused = TakeRecordAway()) // journal rule J3
        return refused;
    // listed_ is not filled here, so after an undo alone has begun, KeepBefore and KeepReadOnly
    // find no form and do nothing.
    state_ = State::Begun;
    return {};
}

RecordResult JournaledChange::FinishUndo(const JournalContents& contents)
{
    RecordResult record;
    if (takesRecord_) { // journal rule J3: the record last
        record.change = RecordResult::Change::Restored;
        record.error = RestoreFormRecord(contents.recordBefore);
        if (record.error != ERROR_SUCCESS)
            return record; // journal rule J7
    }
    // Last, because the journal holds the only recordBefore a repeated undo could read.
    journal_.Remove(contents);
    state_ = State::Finished;
    return record;
}
