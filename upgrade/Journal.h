#pragma once
// The journal of the last upgrade, so that /UNDO can put it back byte for byte,
// whatever cut a run or an undo: which forms it changed, each with the SHA-256
// of its bytes before (or that it was absent) and of the bytes it installed; the
// record of the installed forms as it was before; the packages whose forms it
// installed; and a copy of each form it replaced, kept under the digest of its
// bytes. Its rules (J1-J10), its text and its states are in docs/journal.md.
#include "files/HeldFolder.h"
#include "system/Checked.h"
#include "system/CopyObserver.h"
#include "system/Sha256.h"
#include "upgrade/FormList.h"
#include "upgrade/FormRecord.h"
#include "upgrade/JournalTrust.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr wchar_t kJournalFolderName[] = L"表格升级备份";

// The folder the journal and its kept copies lie in.
std::wstring JournalFolderOf(const std::wstring& installationFolder);

// One form an upgrade changed. Digests are lowercase hex SHA-256; an empty
// "before" is a form that was absent (the upgrade added it).
struct JournalForm {
    std::wstring name;
    std::string before, after;
};

// The kept copies a run made, each by the digest of its bytes: its identity
// among the files of its volume.
using KeptCopyIdentities = std::map<std::string, FileIdentity>;

struct JournalContents {
    enum class State { Upgrading, Done, Undoing } state = State::Upgrading;
    std::vector<std::wstring> packages; // the ids of the form sets it installed
    bool recordKept = false;            // the run kept the record: the record below is to be put back
    RecordValues recordBefore;
    // One per form: its "before" from the line that first named it, its "after"
    // from the last.
    std::vector<JournalForm> forms;
    // The kept copies as the runs that made them said when they ended, the
    // last word for a digest counting: only such a file is ever linked back
    // (journal rule J9).
    KeptCopyIdentities keptCopies;
};

// A journal's forms by name, letter case aside as Windows folds it in a folder:
// each found in one look-up, however many forms the journal lists.
class JournalFormsByName {
public:
    JournalFormsByName() = default;
    explicit JournalFormsByName(const std::vector<JournalForm>& forms);

    const JournalForm* Find(const std::wstring& name) const;

private:
    std::unordered_map<std::wstring, JournalForm> forms_; // under each name case-folded
};

// The journal's lines for these contents, and the contents read back from them.
// A journal that is not one this program writes (a name that is a path or holds
// a separator, a digest that is not one, an unknown line) is refused: false. A
// last line without its line end was cut off as it was written, and is not read.
std::string JournalText(const JournalContents& contents);
std::optional<JournalContents> ReadJournal(const std::string& text);

// Whether a name is a form's plain file name: a name ending in ".tqf" (any
// letter case), with no separator, drive, wildcard or control character.
bool IsPlainFormName(const std::wstring& name);
// Whether the journal can name the form: a plain form name that reads back as
// itself. A form it cannot name is never changed, and fails alone.
bool JournalCanName(const std::wstring& name);

// The package's forms that a journal can name: the forms whose ids name a
// package in the journal, so that a form that failed alone for its name leaves
// the package undoable.
FormList JournaledForms(const FormList& package);

// The largest journal this program could have written: many times one of 10000
// forms (about 2 MiB). A larger one is not trusted and never read: any user of
// the folder could make a sparse one of gigabytes that costs no disk.
inline constexpr unsigned long long kJournalSizeLimit = 64ull * 1024 * 1024;

// The journal of an installation, as the files say.
class Journal {
public:
    // The installation's folder, by its path and held, and its "System" folder
    // held, whose forms it keeps, for as long as the journal is used.
    Journal(const std::wstring& installationFolder, const HeldFolder& installation, const HeldFolder& system);

    // Reads the journal, or the error: ERROR_FILE_NOT_FOUND when there is none,
    // kJournalNotTrusted when its text is not one this program wrote (as
    // JournalTrust says), ERROR_FILE_CORRUPT when it cannot be read as one, or
    // the system's error (a link at its name or its folder's is refused).
    Checked<JournalContents> Read() const;

    // Makes sure the journal lists these forms, about to be changed, before any
    // of them is, each with the digest of what it holds now as its "before": a
    // finished upgrade's journal and its kept copies make way for a new one (with
    // the record as it is now), and so does a journal this program did not write
    // (what it names is left alone); an unfinished one is added to (AddTo). One
    // write, flushed. ERROR_SUCCESS, or the system's error: then nothing may be
    // changed with this journal.
    unsigned long ListForms(const std::wstring& package, bool keepsRecord, const std::vector<JournalForm>& forms);

    // Keeps the bytes of the form of this name, about to be replaced, under
    // their digest: a hard link to it where the volume allows (no copy, and
    // "System" never lacks the form), else a copy flushed to disk. The kept
    // copy's identity, or the error. A name already taken is taken as it is
    // only when it is this very form, or `keptEarlier` (this run's kept copy of
    // the same bytes, which another form held); any other file there is
    // replaced, never read. A form that is a link, or one file under several
    // names, is never kept (kNotAPlainFile): its bytes may be another file's
    // that its users may not read. A form another program has open (which
    // Windows would not let the replace take) is not kept either, tried
    // again while it is held for a moment: its kept copy would be a second
    // name of the form, which its later edits reach.
    Checked<FileIdentity> Keep(const std::wstring& name, const std::string& beforeSha256, const Sha256& sha256,
                               Waits waits, const FileIdentity* keptEarlier = nullptr) const;
    // Where the kept copy of bytes with this digest lies (the name said in
    // messages; it is reached through the folder held, journal rule J10).
    std::wstring KeptCopy(const std::string& sha256) const;
    // The kept copy of bytes with this digest, open (a second name allowed:
    // forms that held the same bytes share it), or the error (ERROR_FILE_NOT_FOUND
    // without it or its folder); its identity among the files of its volume;
    // its read-only attribute given, as the form it keeps had it.
    Checked<UniqueFile> OpenKeptCopy(const std::string& sha256, unsigned long access, unsigned long share) const;
    Checked<FileIdentity> KeptCopyIdentity(const std::string& sha256) const;
    unsigned long MakeKeptCopyReadOnly(const std::string& sha256) const;
    // What the form of this name holds when it is the kept copy of bytes with
    // this digest under a second name (linked back by an undo that did not
    // finish, or kept by a keep cut off before its replace): the digest of
    // the kept copy's bytes as they are now (someone may have written to the
    // form since), read through the journal's own folder once the file there
    // is known by identity to be the form and the file its kept line (of
    // keptLines, as read) names; never by the form's name (any other file
    // there is taken for those bytes, unread). kNotAPlainFile when it is none.
    Checked<std::string> DigestOfKeptCopyAt(const std::wstring& name, const std::string& sha256,
                                            const KeptCopyIdentities& keptLines) const;
    // The same, of the kept copy of the bytes the journal names as that form's "before".
    Checked<std::string> KeptCopyAt(const std::wstring& name) const;


    // Whether a journal that may hold an upgrade not yet finished is there (one
    // an undo was cut off in, too): one that a run must add to, never replace
    // nor go on without. One that is there but cannot be read now (another
    // program holds it, access is denied) may.
    bool MayHoldUnfinishedUpgrade() const;

    // Where the journal's text lies.
    const std::wstring& Path() const { return path_; }

    // Adds a state line, flushed: the upgrade finished, an undo begins, or a run
    // takes up a journal whose undo was cut off; with it in the same write,
    // the kept copies the run made.
    unsigned long Mark(JournalContents::State state, const KeptCopyIdentities& kept = {}) const;
    // The kept copies a run made that ends unfinished, flushed.
    unsigned long NoteKeptCopies(const KeptCopyIdentities& kept) const;

    // What a cut left of a journal or a kept copy being written goes: how many.
    int RemoveCutOffWrites() const;
    // An undo found no journal: what a cut left of one being written goes, and
    // the folder with it when nothing else is in it.
    void RemoveLeftovers() const;

    // After an undo put everything back: the kept copies it lists, then the
    // journal, then the folder when nothing else is in it. Only plain files of
    // the names this journal gives are deleted.
    void Remove(const JournalContents& contents) const;

private:
    // The journal's folder, held from its first use (a link a standard user
    // could have made, or a file at its name, refused), or the error it was
    // refused with; made first when missing.
    unsigned long HoldFolder() const;
    unsigned long MakeFolder() const;
    // An unfinished journal (its text and contents) made to list these forms
    // too: a form listed already keeps its "before" while it holds that or the
    // journal's "after", else takes what it holds now; it takes the last
    // "after". Nothing is written when nothing changes.
    unsigned long AddTo(const std::string& text, const JournalContents& contents, const std::wstring& package,
                        const std::vector<JournalForm>& forms) const;
    Checked<FileIdentity> KeptCopyIdentityIfItIs(const std::string& sha256, const FileIdentity& file) const;
    // The journal's bytes, whoever wrote them.
    Checked<std::string> ReadText() const;
    // The same, or kJournalNotTrusted when this program did not write that text.
    Checked<std::string> ReadTrustedText() const;
    std::string Digest(const std::string& text) const;
    unsigned long Append(const std::string& lines) const;
    // Every change is a whole new text put in the journal's place, trusted
    // before it is written (journal rule J5): a cut leaves the old text or the new.
    unsigned long Replace(const std::string& current, const std::string& next) const;

    std::wstring folder_, path_;
    const HeldFolder& installation_;
    const HeldFolder& system_;
    mutable HeldFolder held_;
    JournalTrust trust_;
    mutable std::optional<Sha256> sha256_; // made when a text is first read or written
};
