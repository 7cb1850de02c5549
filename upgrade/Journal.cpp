#include "upgrade/Journal.h"

#include "files/PlainFile.h"
#include "files/SafeCopy.h"
#include "system/ErrorText.h"
#include "system/Path.h"
#include "system/Text.h"
#include "system/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

constexpr wchar_t kJournalName[] = L"撤销日志.txt";
constexpr char kHeader[] = "form upgrade journal\t1";
constexpr char kAbsent[] = "-";

// The leading '=' keeps a missing value apart from a present one: missing is "-", an empty string
// is "=", and the text "-" is "=-".
std::string Field(const std::optional<std::wstring>& value)
{
    if (!value)
        return kAbsent;
    std::string field(1, '=');
    field += Utf8(*value);
    return field;
}

std::optional<std::wstring> ValueOf(const std::string& field)
{
    if (field.empty() || field[0] != '=')
        return std::nullopt;
    return FromUtf8(field.substr(1));
}

// Empty parts are kept, so n separators give n + 1 parts and the result is never empty;
// ReadJournal relies on that when it calls pop_back and front. "a,,b" split at the comma gives
// "a", "" and "b".
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(line.substr(start, end - start));
    parts.push_back(line.substr(start));
    return parts;
}

bool IsDigest(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

const char* StateWord(JournalContents::State state)
{
    switch (state) {
    case JournalContents::State::Done: return "done";
    case JournalContents::State::Undoing: return "undoing";
    case JournalContents::State::Upgrading: break;
    }
    return "upgrading";
}

// One line of tab-separated fields.
std::string Line(std::initializer_list<std::string_view> fields)
{
    std::string line;
    for (const std::string_view field : fields) {
        // The tab depends on the line already holding text, so the first field must not be empty,
        // or the second would follow without a separator.
        line += line.empty() ? "" : "\t";
        line += field;
    }
    line += '\n';
    return line;
}

// "none" means the run kept no record, "absent" that it did but no record existed before. For an
// existing record of 12 forms without a version, the fields after the word "record" are kept, =id,
// =12, =installed and a bare "-".
std::string RecordLine(const JournalContents& contents)
{
    const RecordValues& record = contents.recordBefore;
    const std::optional<std::wstring> forms =
        record.forms ? std::optional<std::wstring>(DecimalText(static_cast<long>(*record.forms))) : std::nullopt;
    return Line({"record", !contents.recordKept ? "none" : record.exists ? "kept" : "absent", Field(record.formSet),
                 Field(forms), Field(record.installed), Field(record.version)});
}

std::string FormLine(const JournalForm& form)
{
    return Line({"form", form.before.empty() ? std::string_view(kAbsent) : form.before, form.after, Utf8(form.name)});
}

std::string PackageLine(const std::wstring& package)
{
    return Line({"package", Utf8(package)});
}

std::string StateLine(JournalContents::State state)
{
    return Line({"state", StateWord(state)});
}

std::string KeptLines(const KeptCopyIdentities& kept)
{
    std::string lines;
    for (const auto& [digest, identity] : kept)
        lines += Line({"kept", digest, Utf8(IdentityText(identity))});
    return lines;
}

bool ReadRecordLine(const std::vector<std::string>& fields, JournalContents& contents)
{
    if (fields.size() != 6 || (fields[1] != "none" && fields[1] != "kept" && fields[1] != "absent"))
        return false;
    contents.recordKept = fields[1] != "none";
    RecordValues& record = contents.recordBefore;
    record.exists = fields[1] == "kept";
    record.formSet = ValueOf(fields[2]);
    if (const auto forms = ValueOf(fields[3]))
        record.forms = std::wcstoul(forms->c_str(), nullptr, 10);
    record.installed = ValueOf(fields[4]);
    record.version = ValueOf(fields[5]);
    return true;
}

// Where each form read so far is listed, under its name case-folded.
using ListedAt = std::unordered_map<std::wstring, std::size_t>;

// The index stored for a new name is the list's size before the push, which is where the form then
// lands. A line for A.tqf with digests d1 and d2, followed by one for a.tqf with d2 and d3, gives
// a single form with before d1 and after d3.
bool ReadFormLine(const std::vector<std::string>& fields, JournalContents& contents, ListedAt& listedAt)
{
    if (fields.size() != 4 || (fields[1] != kAbsent && !IsDigest(fields[1])) || !IsDigest(fields[2]))
        return false;
    JournalForm form{FromUtf8(fields[3]), fields[1] == kAbsent ? std::string() : fields[1], fields[2]};
    if (!IsPlainFormName(form.name))
        return false;
    // A form named again keeps its first "before": the bytes before the upgrade.
    if (const auto [at, added] = listedAt.emplace(CaseFoldedName(form.name), contents.forms.size()); !added)
        contents.forms[at->second].after = form.after;
    else
        contents.forms.push_back(std::move(form));
    return true;
}

bool ReadKeptLine(const std::vector<std::string>& fields, JournalContents& contents)
{
    if (fields.size() != 3 || !IsDigest(fields[1]))
        return false;
    const std::optional<FileIdentity> identity = IdentityFromText(FromUtf8(fields[2]));
    if (!identity)
        return false;
    contents.keptCopies[fields[1]] = *identity;
    return true;
}

// Each state line overwrites the state read before it, so the last one in the text counts. That is
// why a change of state needs only an appended line.
bool ReadStateLine(const std::vector<std::string>& fields, JournalContents& contents)
{
    if (fields.size() != 2)
        return false;
    for (const auto state :
         {JournalContents::State::Upgrading, JournalContents::State::Done, JournalContents::State::Undoing})
        if (fields[1] == StateWord(state)) {
            contents.state = state;
            return true;
        }
    return false;
}

} // namespace

JournalFormsByName::JournalFormsByName(const std::vector<JournalForm>& forms)
{
    // emplace leaves an existing entry alone, so of two names that fold alike the first form
    // stays.
    for (const JournalForm& form : forms)
        forms_.emplace(CaseFoldedName(form.name), form);
}

// The pointer leads into this object's map, so it must not be used after the object is gone.
const JournalForm* JournalFormsByName::Find(const std::wstring& name) const
{
    const auto found = forms_.find(CaseFoldedName(name));
    return found == forms_.end() ? nullptr : &found->second;
}

// journal rule J9
bool IsPlainFormName(const std::wstring& name)
{
    constexpr std::wstring_view extension = L".tqf";
    return name.size() > extension.size() && name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos &&
           std::none_of(name.begin(), name.end(), [](wchar_t c) { return c < L' '; }) &&
           SameCaseless(std::wstring_view(name).substr(name.size() - extension.size()), extension);
}

bool JournalCanName(const std::wstring& name)
{
    return IsPlainFormName(name) && FromUtf8(Utf8(name)) == name;
}

FormList JournaledForms(const FormList& package)
{
    FormList journaled{package.folder, {}, package.readError};
    std::copy_if(package.names.begin(), package.names.end(), std::back_inserter(journaled.names), JournalCanName);
    return journaled;
}

std::wstring JournalFolderOf(const std::wstring& installationFolder)
{
    return IncludeTrailingSeparator(installationFolder) + kJournalFolderName;
}

std::string JournalText(const JournalContents& contents)
{
    std::string text = Line({kHeader});
    for (const std::wstring& package : contents.packages)
        text += PackageLine(package);
    text += RecordLine(contents);
    for (const JournalForm& form : contents.forms)
        text += FormLine(form);
    text += KeptLines(contents.keptCopies);
    if (contents.state != JournalContents::State::Upgrading)
        text += StateLine(contents.state);
    return text;
}

std::optional<JournalContents> ReadJournal(const std::string& text)
{
    JournalContents contents;
    std::vector<std::string> lines = Split(text, '\n');
    lines.pop_back(); // after the last line end: empty, or a line cut off as it was written
    if (lines.empty() || lines.front() != kHeader)
        return std::nullopt;
    bool recordRead = false;
    ListedAt listedAt;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '\t');
        const std::string& kind = fields.front();
        bool read = false;
        if (kind == "package" && fields.size() == 2) {
            contents.packages.push_back(FromUtf8(fields[1]));
            read = true;
        } else if (kind == "record" && !recordRead) {
            read = recordRead = ReadRecordLine(fields, contents);
        } else if (kind == "form") {
            read = ReadFormLine(fields, contents, listedAt);
        } else if (kind == "kept") {
            read = ReadKeptLine(fields, contents);
        } else if (kind == "state") {
            read = ReadStateLine(fields, contents);
        }
        if (!read)
            return std::nullopt;
    }
    if (!recordRead)
        return std::nullopt;
    return contents;
}

Journal::Journal(const std::wstring& installationFolder, const HeldFolder& installation, const HeldFolder& system)
    : folder_(JournalFolderOf(installationFolder)), path_(IncludeTrailingSeparator(folder_) + kJournalName),
      installation_(installation), system_(system), trust_(installation)
{
}

// Named by digest alone, so forms with the same bytes share one kept copy.
std::wstring Journal::KeptCopy(const std::string& sha256) const
{
    return IncludeTrailingSeparator(folder_) + FromUtf8(sha256);
}

// journal rule J9
Checked<std::string> Journal::DigestOfKeptCopyAt(const std::wstring& name, const std::string& sha256,
                                                 const KeptCopyIdentities& keptLines) const
{
    const Checked<FileIdentity> form = system_.IdentityOfFile(name);
    if (!form.Found() || sha256.empty())
        return {{}, kNotAPlainFile};
    const Checked<UniqueFile> kept =
        OpenKeptCopy(sha256, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!kept.Found())
        return {{}, kept.error == ERROR_SHARING_VIOLATION ? kept.error : kNotAPlainFile};
    if (const Checked<FileIdentity> whole = IdentityOf(kept.value.get()); !whole.Found() || !SameFile(whole.value, form.value))
        return {{}, kNotAPlainFile};
    // Read only as the very file the journal's kept line names; any other
    // (a keep cut off before its line was written) is taken for those bytes
    // as it stands, never read.
    const auto keptAs = keptLines.find(sha256);
    const Checked<FileIdentity> onVolume = IdentityOnItsVolume(kept.value.get());
    if (keptAs == keptLines.end() || !onVolume.Found() || !SameFile(onVolume.value, keptAs->second))
        return {sha256, ERROR_SUCCESS};
    if (!sha256_)
        sha256_.emplace();
    return sha256_->HexOfOpenFile(kept.value.get());
}

Checked<std::string> Journal::KeptCopyAt(const std::wstring& name) const
{
    const Checked<JournalContents> read = Read();
    const JournalFormsByName listedForms(read.value.forms);
    const JournalForm* form = listedForms.Find(name);
    return form ? DigestOfKeptCopyAt(name, form->before, read.value.keptCopies) : Checked<std::string>{{}, kNotAPlainFile};
}

unsigned long Journal::HoldFolder() const
{
    // journal rule J10
    if (held_.Held())
        return ERROR_SUCCESS;
    Checked<HeldFolder> holding = HeldFolder::Hold(folder_, true);
    held_ = std::move(holding.value);
    return holding.error;
}

unsigned long Journal::MakeFolder() const
{
    if (const unsigned long error = installation_.MakeFolder(kJournalFolderName); error != ERROR_SUCCESS)
        return error;
    return HoldFolder();
}

Checked<std::string> Journal::ReadText() const
{
    if (const unsigned long error = HoldFolder(); error != ERROR_SUCCESS)
        return {{}, error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error};
    const Checked<UniqueFile> file = held_.OpenPlainFile(kJournalName, GENERIC_READ, FILE_SHARE_READ);
    if (!file.Found())
        return {{}, file.error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : file.error};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.value.get(), &size))
        return {{}, GetLastError()};
    if (static_cast<unsigned long long>(size.QuadPart) > kJournalSizeLimit)
        return {{}, kJournalNotTrusted};
    return ReadOpenFile(file.value.get());
}

std::string Journal::Digest(const std::string& text) const
{
    if (!sha256_)
        sha256_.emplace();
    return sha256_->Hex(text).value;
}

Checked<std::string> Journal::ReadTrustedText() const
{
    Checked<std::string> text = ReadText();
    if (text.Found() && !trust_.Trusts(Digest(text.value)))
        return {{}, kJournalNotTrusted};
    return text;
}

namespace {

// The contents of a trusted text, or the error it could not be read with.
Checked<JournalContents> ContentsOf(const Checked<std::string>& text)
{
    if (!text.Found())
        return {{}, text.error};
    std::optional<JournalContents> contents = ReadJournal(text.value);
    if (!contents)
        return {{}, ERROR_FILE_CORRUPT};
    return {std::move(*contents), ERROR_SUCCESS};
}

} // namespace

Checked<JournalContents> Journal::Read() const
{
    return ContentsOf(ReadTrustedText());
}

// journal rule J5
unsigned long Journal::Replace(const std::string& current, const std::string& next) const
{
    const std::string nextDigest = Digest(next);
    if (nextDigest.empty())
        return ERROR_INVALID_DATA;
    unsigned long error = trust_.Allow(Digest(current), nextDigest);
    // Written whole beside the journal's name first, then put in its place:
    // a cut leaves the old journal or the new one, never half of one.
    if (error == ERROR_SUCCESS)
        error = WriteFileSafely(held_, kJournalName, next);
    return error == ERROR_SUCCESS ? trust_.Settle(nextDigest) : error;
}

unsigned long Journal::Append(const std::string& lines) const
{
    // Trusted text is exactly what an earlier Replace was given, so it ends in a whole line and
    // the new lines can be joined straight on.
    const Checked<std::string> current = ReadTrustedText();
    if (!current.Found())
        return current.error;
    return Replace(current.value, current.value + lines);
}

// journal rule J6
unsigned long Journal::AddTo(const std::string& text, const JournalContents& contents, const std::wstring& package,
                             const std::vector<JournalForm>& forms) const
{
    JournalContents next = contents;
    next.state = JournalContents::State::Upgrading;
    bool changed = contents.state != next.state;
    if (std::find(next.packages.begin(), next.packages.end(), package) == next.packages.end()) {
        next.packages.push_back(package);
        changed = true;
    }
    std::unordered_map<std::wstring, std::size_t> listedAt;
    for (std::size_t i = 0; i < next.forms.size(); ++i)
        listedAt.emplace(CaseFoldedName(next.forms[i].name), i);
    std::vector<std::string> givenUp; // "before"s no form holds any more
    for (const JournalForm& form : forms) {
        const auto at = listedAt.find(CaseFoldedName(form.name));
        if (at == listedAt.end()) {
            listedAt.emplace(CaseFoldedName(form.name), next.forms.size());
            next.forms.push_back(form);
            changed = true;
            continue;
        }
        JournalForm& listed = next.forms[at->second];
        // A form that holds neither its "before" nor what the journal put there
        // was made, edited or put back by someone else since: what it holds now
        // is its "before", kept anew.
        if (form.before != listed.before && form.before != listed.after) {
            if (!listed.before.empty())
                givenUp.push_back(listed.before);
            listed.before = form.before;
            changed = true;
        }
        if (listed.after != form.after) {
            listed.after = form.after;
            changed = true;
        }
    }
    if (!changed)
        return ERROR_SUCCESS;
    if (const unsigned long error = Replace(text, JournalText(next)); error != ERROR_SUCCESS)
        return error;
    // A kept copy that no form of the journal names any more goes.
    for (const std::string& digest : givenUp)
        if (std::none_of(next.forms.begin(), next.forms.end(), [&](const JournalForm& form) { return form.before == digest; }))
            held_.DeletePlainFile(FromUtf8(digest), OtherNames::Allowed);
    return ERROR_SUCCESS;
}

unsigned long Journal::ListForms(const std::wstring& package, bool keepsRecord, const std::vector<JournalForm>& forms)
{
    const Checked<std::string> text = ReadTrustedText();
    const Checked<JournalContents> read = ContentsOf(text);
    const JournalContents& contents = read.value;
    if (read.Found() && contents.state != JournalContents::State::Done)
        return AddTo(text.value, contents, package, forms); // journal rule J6
    if (!read.Found() && read.error != ERROR_FILE_NOT_FOUND && read.error != kJournalNotTrusted)
        return read.error; // never written over: not readable, or written by this program and not readable as a journal
    if (read.Found())
        Remove(contents); // a finished upgrade: its journal and kept copies make way
    // One this program did not write is never acted on: what it names stays,
    // and the new journal takes its name.
    if (const unsigned long error = MakeFolder(); error != ERROR_SUCCESS)
        return error;
    JournalContents fresh;
    fresh.packages.push_back(package);
    fresh.recordKept = keepsRecord;
    if (keepsRecord)
        fresh.recordBefore = ReadFormRecord();
    fresh.forms = forms;
    return Replace({}, JournalText(fresh));
}

Checked<UniqueFile> Journal::OpenKeptCopy(const std::string& sha256, unsigned long access, unsigned long share) const
{
    if (const unsigned long error = HoldFolder(); error != ERROR_SUCCESS)
        return {{}, error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error};
    return held_.OpenPlainFile(FromUtf8(sha256), access, share, OtherNames::Allowed);
}

namespace {

constexpr unsigned long kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

Checked<FileIdentity> Journal::KeptCopyIdentity(const std::string& sha256) const
{
    const Checked<UniqueFile> plain = OpenKeptCopy(sha256, FILE_READ_ATTRIBUTES, kShareAll);
    if (!plain.Found())
        return {{}, plain.error};
    return IdentityOnItsVolume(plain.value.get());
}

// The same, through the same one open, when the kept copy is the very file of
// this whole identity (journal rule J9); kNotAPlainFile when it is not, or is not there.
Checked<FileIdentity> Journal::KeptCopyIdentityIfItIs(const std::string& sha256, const FileIdentity& file) const
{
    const Checked<UniqueFile> plain = OpenKeptCopy(sha256, FILE_READ_ATTRIBUTES, kShareAll);
    if (!plain.Found())
        return {{}, kNotAPlainFile};
    const Checked<FileIdentity> whole = IdentityOf(plain.value.get());
    if (!whole.Found() || !SameFile(whole.value, file))
        return {{}, kNotAPlainFile};
    return IdentityOnItsVolume(plain.value.get());
}

unsigned long Journal::MakeKeptCopyReadOnly(const std::string& sha256) const
{
    if (const unsigned long error = HoldFolder(); error != ERROR_SUCCESS)
        return error;
    return held_.ChangeReadOnly(FromUtf8(sha256), true).error;
}

// journal rule J1
Checked<FileIdentity> Journal::Keep(const std::wstring& name, const std::string& beforeSha256, const Sha256& sha256,
                                    Waits waits, const FileIdentity* keptEarlier) const
{
    if (const unsigned long error = HoldFolder(); error != ERROR_SUCCESS)
        return {{}, error};
    const std::wstring keptName = FromUtf8(beforeSha256);
    // The copy this run kept for another form of the same bytes, still there
    // (journal rule J9): known by its identity alone, no other file is read.
    if (keptEarlier)
        if (const Checked<FileIdentity> there = KeptCopyIdentity(beforeSha256);
            there.Found() && SameFile(there.value, *keptEarlier))
            return there;
    // Asking to share nothing conflicts with every handle that reads, writes or
    // deletes the form.
    if (const unsigned long held = WithRetries(
            [&] {
                const Checked<UniqueFile> alone = system_.OpenFile(name, DELETE, 0, NativeDisposition::OpenExisting);
                return alone.error == ERROR_SHARING_VIOLATION ? alone.error : ERROR_SUCCESS;
            },
            waits.observer.Pauser(), waits.budget);
        held != ERROR_SUCCESS)
        return {{}, held};
    // The form opened once, with what a link of it asks; every later step is
    // on this handle.
    const Checked<UniqueFile> plain =
        system_.OpenPlainFile(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, OtherNames::Allowed);
    if (!plain.Found())
        return {{}, plain.error};
    const HANDLE form = plain.value.get();
    const FileToKeep kept{form, IncludeTrailingSeparator(system_.Path()) + name, beforeSha256};
    const Checked<unsigned long> names = NamesOf(form);
    if (!names.Found())
        return {{}, names.error};
    if (names.value > 1) {
        // Under several names: kept already only when one of them is the kept
        // copy's (a keep cut off before its replace, or a try of it held).
        const Checked<FileIdentity> whole = IdentityOf(form);
        return whole.Found() ? KeptCopyIdentityIfItIs(beforeSha256, whole.value)
                             : Checked<FileIdentity>{{}, kNotAPlainFile};
    }
    const auto keptAs = [&](const SafeCopyResult& result) -> Checked<FileIdentity> {
        if (result.error != ERROR_SUCCESS)
            return {{}, result.error};
        return result.copied ? KeptCopyIdentity(beforeSha256) : IdentityOnItsVolume(form);
    };
    // Kept first, never asked beforehand whether the name is taken: a name that
    // is not there Wine looks for by reading the whole folder, thousands of
    // names in a large run; the keep itself never writes over one that is.
    const SafeCopyResult first = KeepUnderNewName(kept, held_, keptName, waits);
    if (first.error != ERROR_SUCCESS && first.error != ERROR_ALREADY_EXISTS && first.error != ERROR_FILE_EXISTS)
        return {{}, first.error};
    if (first.error == ERROR_SUCCESS)
        return keptAs(first);
    // The name is taken (journal rule J9), perhaps by a keep or an undo cut
    // off: known by its whole identity, since the form's folder and the
    // journal's may be on two volumes.
    const Checked<FileIdentity> whole = IdentityOf(form);
    if (!whole.Found())
        return whole;
    if (const Checked<FileIdentity> there = KeptCopyIdentityIfItIs(beforeSha256, whole.value);
        there.error != kNotAPlainFile)
        return there;
    return keptAs(KeepInPlaceOf(kept, held_, keptName, sha256, waits));
}

bool Journal::MayHoldUnfinishedUpgrade() const
{
    const Checked<JournalContents> read = Read();
    if (!read.Found())
        return read.error != ERROR_FILE_NOT_FOUND && read.error != kJournalNotTrusted;
    return read.value.state != JournalContents::State::Done;
}

unsigned long Journal::Mark(JournalContents::State state, const KeptCopyIdentities& kept) const
{
    return Append(KeptLines(kept) + StateLine(state));
}

unsigned long Journal::NoteKeptCopies(const KeptCopyIdentities& kept) const
{
    return kept.empty() ? ERROR_SUCCESS : Append(KeptLines(kept));
}

void Journal::Remove(const JournalContents& contents) const
{
    if (HoldFolder() == ERROR_SUCCESS) {
        for (const JournalForm& form : contents.forms)
            if (!form.before.empty())
                held_.DeletePlainFile(FromUtf8(form.before), OtherNames::Allowed);
        held_.DeletePlainFile(kJournalName);
        // A journal still there (held, or not deleted where it lies) stays
        // trusted, and says what it said: a later run or undo takes it up.
        if (held_.Has(kJournalName))
            return;
    }
    trust_.Forget();
    RemoveLeftovers();
}

int Journal::RemoveCutOffWrites() const
{
    // journal rule J8; a folder that is not there is not made for it
    return HoldFolder() == ERROR_SUCCESS ? RemoveLeftoverTemporaries(held_) : 0;
}

// journal rule J8
void Journal::RemoveLeftovers() const
{
    if (HoldFolder() != ERROR_SUCCESS)
        return;
    RemoveCutOffWrites();
    // Only when empty: what others put there stays.
    held_.LetGoAndRemoveIfEmpty();
}
