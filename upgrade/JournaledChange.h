#pragma once
// The order in which a run and an undo change "System" and the record, in one
// place: begun (the journal says what is about to change, flushed, then
// FormSet taken away, all or nothing), each replaced form's old bytes kept
// before it changes, then finished (a run's journal marked done, then its
// record written; an undo's record put back, then its journal and kept copies
// removed). Journal rules
// J1, J2, J3, J6, J7. A function that can fail returns ERROR_SUCCESS or the
// system's error, as the rest of this room does.
#include "system/CopyObserver.h"
#include "system/Retry.h"
#include "system/Sha256.h"
#include "upgrade/FormRecord.h"
#include "upgrade/FormSet.h"
#include "upgrade/Journal.h"

#include <string>
#include <vector>

// What kept a change from beginning: writing the journal, or taking FormSet away.
struct ChangeRefused {
    enum class At { Nothing, Journal, Record } at = At::Nothing;
    unsigned long error = 0;

    explicit operator bool() const { return at != At::Nothing; }
};

class JournaledChange {
public:
    enum class State {
        NotBegun,            // no form may change yet
        Begun,               // the journal names what changes and FormSet is gone: forms may change
        BegunWithoutJournal, // a run whose journal could not be kept at all: forms change, never undoably
        Finished,
    };

    // takesRecord: FormSet goes before the first change (a run or an undo on
    // the registered installation), and an undo puts the record of before back.
    JournaledChange(Journal& journal, bool takesRecord);

    // A run about to change these forms (a later round of retries may add
    // more): the journal names them, then FormSet goes, once. A run that can
    // keep no journal at all, and has none unfinished, goes on without one;
    // once it has changed a form so, it never begins one.
    ChangeRefused BeginRun(const std::wstring& package, const std::vector<JournalForm>& forms);
    // The system's error of the journal a run went on without, or 0.
    unsigned long JournalNotKept() const { return journalNotKept_; }

    // Before the form of this name is replaced: its bytes of before (digest
    // `now`) kept, when they are the bytes the journal names as its "before";
    // not an added form's, nor what an earlier round of an unfinished upgrade
    // installed.
    unsigned long KeepBefore(const std::wstring& name, const std::string& now, const Sha256& sha256, Waits waits);

    // A replace that took the read-only attribute from the form's old file:
    // its kept copy gets it back, so that an undo puts it back with the bytes.
    void KeepReadOnly(const std::wstring& name, const std::string& before);

    // A form installed with other bytes than those it was named with (the
    // package changed while the run read it): the journal names what is there.
    // Should that fail, an undo finds the form changed since the upgrade and
    // leaves it unless forced; its old bytes stay kept either way.
    void NameInstalledBytes(const std::wstring& package, const JournalForm& form);

    // The end of a run over formCount forms. A complete one (every form
    // installed or already current) has its journal marked done, and then,
    // taking the record, writes it with the id of the bytes it installed, or
    // leaves FormSet away where that id could not be made; one that is not
    // complete leaves FormSet away, so no detection rule takes a mix of old
    // and new forms for this set, unless it changed nothing: then the record
    // stays as it was.
    RecordResult FinishRun(bool complete, unsigned long formCount, const FormSetId& installed,
                           const std::wstring& programVersion);

    // An undo about to put forms back: the journal marked as an undo under way,
    // then FormSet goes.
    ChangeRefused BeginUndo();
    // An undo whose every form is back: the record of before put back, then the
    // journal and its kept copies removed; while the record cannot be put
    // back, the journal stays.
    RecordResult FinishUndo(const JournalContents& contents);

private:
    ChangeRefused TakeRecordAway();

    Journal& journal_;
    const bool takesRecord_;
    State state_ = State::NotBegun;
    JournalFormsByName listed_; // what the journal names, once a run has begun with it
    KeptCopyIdentities keptByThisRun_; // the kept copies this run has made, by the digest of their bytes
    unsigned long journalNotKept_ = 0;
    bool formSetTaken_ = false; // the change took a FormSet away
};
