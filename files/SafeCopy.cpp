#include "files/SafeCopy.h"

#include "files/FileCompare.h"
#include "files/FileSearch.h"
#include "system/Handles.h"
#include "system/NativeFile.h"
#include "system/Path.h"
#include "system/Text.h"
#include "files/PlainFile.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <vector>

namespace {

constexpr DWORD kChunkSize = kFileChunkSize;
constexpr int kTemporaryNameAttempts = 100;

// Temporary names are "~fu", the process id and a counter in hex, ".tmp": short
// and of fixed length, so they fit wherever the target's own name fits.
constexpr wchar_t kTemporaryPrefix[] = L"~fu";
constexpr wchar_t kTemporarySuffix[] = L".tmp";
constexpr std::size_t kTemporaryHexDigits = 12;

std::wstring NextTemporaryName()
{
    static unsigned counter = 0;
    wchar_t digits[kTemporaryHexDigits + 1]{};
    wsprintfW(digits, L"%08lX%04X", GetCurrentProcessId(), counter++ & 0xFFFF);
    return kTemporaryPrefix + std::wstring(digits) + kTemporarySuffix;
}

// A new temporary file beside a target, open, and its path.
struct TemporaryFile {
    UniqueFile file;
    std::wstring path;
};

// Creates a new, empty temporary file in the held folder through its handle,
// never opening an existing one; with DELETE, so that it is removed through its
// own handle when the copy fails, and its attributes read too: it may take the
// read-only attribute of the target. It stays open until the copy ends, so no
// clean-up takes it meanwhile.
Checked<TemporaryFile> CreateTemporaryIn(const HeldFolder& folder)
{
    unsigned long error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::wstring name = NextTemporaryName();
        Checked<UniqueFile> file = folder.OpenFile(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE,
                                                   FILE_SHARE_DELETE, NativeDisposition::CreateNew);
        if (file.Found())
            return {{std::move(file.value), IncludeTrailingSeparator(folder.Path()) + name}, ERROR_SUCCESS};
        error = file.error;
        if (error != ERROR_FILE_EXISTS)
            break;
    }
    return {{}, error};
}

// How a copy of the bytes ended: ERROR_SUCCESS, or the error and which of the
// two files it was on.
struct CopyEnd {
    DWORD error = ERROR_SUCCESS;
    CopyFailure failure = CopyFailure::None;
};

// Copies every byte, keeps the source's last-write time and flushes the copy to
// disk. Says which of the two failed.
CopyEnd WriteCopy(HANDLE source, HANDLE copy, CopyObserver& observer, Sha256::Hash* digest)
{
    std::vector<char> buffer(kChunkSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, buffer.data(), kChunkSize, &read, nullptr))
            return {GetLastError(), CopyFailure::Source};
        if (read == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(copy, buffer.data(), read, &written, nullptr))
            return {GetLastError(), CopyFailure::Target};
        if (written != read)
            return {ERROR_WRITE_FAULT, CopyFailure::Target};
        if (digest)
            digest->Add(buffer.data(), read);
        observer.BetweenChunks();
    }
    FILETIME lastWrite{};
    if (GetFileTime(source, nullptr, nullptr, &lastWrite))
        SetFileTime(copy, nullptr, nullptr, &lastWrite);
    if (!FlushFileBuffers(copy))
        return {GetLastError(), CopyFailure::Target};
    return {};
}

// Opens the source for reading, tried again while another program holds it
// for a moment, within the budget (a new file's share of it).
Checked<UniqueFile> OpenSource(const std::wstring& source, CopyObserver& observer, RetryBudget& budget)
{
    budget.StartFile();
    Checked<UniqueFile> input;
    input.error = WithRetries(
        [&]() -> unsigned long {
            input.value.reset(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            return input.value ? ERROR_SUCCESS : GetLastError();
        },
        observer.Pauser(), budget);
    return input;
}

SafeCopyResult Failed(unsigned long error, CopyFailure failure)
{
    SafeCopyResult result;
    result.error = error;
    result.failure = failure;
    return result;
}

// Clears the attribute of a read-only target just before its replace, as
// installers do, through the folder's handle. A target that is not there, or
// not a plain file (a link at its name is replaced, never followed), is left
// as it is.
bool ClearReadOnlyBeforeReplace(const std::wstring& target, const HeldFolder& folder)
{
    // Its attributes asked first, of what stands at its name itself: only a
    // read-only target is checked and changed.
    const Checked<UniqueFile> atName = folder.OpenFile(
        ExtractFileName(target), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        NativeDisposition::OpenExisting);
    const Checked<unsigned long> attributes =
        atName.Found() ? AttributesOf(atName.value.get()) : Checked<unsigned long>{0, atName.error};
    if (!attributes.Found() || (attributes.value & FILE_ATTRIBUTE_READONLY) == 0)
        return false;
    const Checked<bool> was = folder.ChangeReadOnly(ExtractFileName(target), false);
    return was.Found() && was.value;
}

// Whether two handles opened in one folder (so on one volume, where the file's
// id says which file it is) are the same file: ERROR_SUCCESS,
// ERROR_FILE_CORRUPT when they are not, or the error that kept it from being known.
unsigned long SameFileInOneFolderError(HANDLE a, HANDLE b)
{
    const Checked<FileIdentity> first = IdentityOnItsVolume(a), second = IdentityOnItsVolume(b);
    if (!first.Found() || !second.Found())
        return first.Found() ? second.error : first.error;
    return SameFile(first.value, second.value) ? ERROR_SUCCESS : static_cast<unsigned long>(ERROR_FILE_CORRUPT);
}

// Renames the copy (open, at `from` in the held folder) to `to` there in one
// step, over what stands there when asked, as MoveFileExW does with
// MOVEFILE_WRITE_THROUGH: through a handle of its own opened to write
// through, checked to be the very file written.
unsigned long RenameWrittenThrough(const HeldFolder& folder, HANDLE copy, const std::wstring& from,
                                   const std::wstring& to, bool replace = true)
{
    const Checked<UniqueFile> moving =
        folder.OpenFile(from, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        NativeDisposition::OpenExisting, {.writtenThrough = true});
    if (!moving.Found())
        return moving.error;
    if (const unsigned long error = SameFileInOneFolderError(copy, moving.value.get()); error != ERROR_SUCCESS)
        return error;
    return folder.Rename(moving.value.get(), to, replace);
}

// How a replace ended: ERROR_SUCCESS or the system's error, and whether the
// target it replaced was read-only (the file it named, under any other name
// it has, is left without the attribute; what took its place has it).
struct Replaced {
    unsigned long error = ERROR_SUCCESS;
    bool wasReadOnly = false;
};

// Renames the copy over the target in one step through the target's held
// folder (journal rule J10), tried again while another program holds the
// target for a moment; a read-only target is replaced too.
Replaced ReplaceTarget(const TemporaryFile& copy, const std::wstring& target, const HeldFolder& folder, Waits waits)
{
    Replaced replaced{ERROR_SUCCESS, ClearReadOnlyBeforeReplace(target, folder)};
    if (replaced.wasReadOnly)
        SetReadOnly(copy.file.get(), true);
    replaced.error = WithRetries(
        [&] {
            return RenameWrittenThrough(folder, copy.file.get(), ExtractFileName(copy.path), ExtractFileName(target));
        },
        waits.observer.Pauser(), waits.budget);
    if (replaced.wasReadOnly && replaced.error != ERROR_SUCCESS) {
        folder.ChangeReadOnly(ExtractFileName(target), true);
        SetReadOnly(copy.file.get(), false); // so that it can be removed
        replaced.wasReadOnly = false;
    }
    return replaced;
}

// The digest's text, once the bytes it saw are the ones that count.
void TakeDigest(std::optional<Sha256::Hash>& digest, SafeCopyResult& result)
{
    if (digest) {
        Checked<std::string> hex = digest->Hex();
        result.sha256 = std::move(hex.value);
        result.digestError = hex.error;
    }
}

} // namespace

CopySurvey SurveyCopy(const std::wstring& source, const std::wstring& target, const Sha256* sha256,
                      CopyObserver& observer, RetryBudget& budget)
{
    CopySurvey survey;
    Checked<UniqueFile> opened = OpenSource(source, observer, budget);
    if (!opened.Found()) {
        survey.error = opened.error;
        survey.failure = CopyFailure::Source;
        return survey;
    }
    const UniqueFile input = std::move(opened.value);
    // Compared first, the source hashed on the way: a target that holds the same
    // bytes has the same digest, and one that differs is hashed through the
    // comparison's own handle, never opened again.
    std::optional<Sha256::Hash> sourceDigest, targetDigest;
    FileComparison comparison;
    const bool hashed = sha256 != nullptr;
    survey.error = WithRetries(
        [&]() -> unsigned long {
            LARGE_INTEGER start{};
            if (!SetFilePointerEx(input.get(), start, nullptr, FILE_BEGIN))
                return GetLastError();
            if (hashed) {
                sourceDigest.emplace(*sha256);
                targetDigest.emplace(*sha256);
            }
            comparison = CompareWithTarget(input.get(), target, observer, hashed ? &*sourceDigest : nullptr,
                                           hashed ? &*targetDigest : nullptr);
            if (comparison.sameness == Sameness::Unknown)
                return comparison.error;
            if (comparison.sameness == Sameness::Missing && hashed)
                return AddFileToDigest(input.get(), *sourceDigest, observer);
            return ERROR_SUCCESS;
        },
        observer.Pauser(), budget);
    if (survey.error == ERROR_SUCCESS && !hashed) {
        survey.sameness = comparison.sameness;
        survey.targetPlain = comparison.targetPlain;
        return survey;
    }
    if (survey.error == ERROR_SUCCESS) {
        const Checked<std::string> hex = sourceDigest->Hex();
        survey.sourceSha256 = hex.value;
        survey.error = hex.error;
    }
    if (survey.error == ERROR_SUCCESS) {
        const Checked<std::string> hex =
            comparison.sameness == Sameness::Same ? Checked<std::string>{survey.sourceSha256}
            : comparison.sameness == Sameness::Missing || !comparison.targetPlain ? Checked<std::string>{}
                                                                                  : targetDigest->Hex();
        survey.targetSha256 = hex.value;
        survey.error = hex.error;
    }
    if (survey.error != ERROR_SUCCESS) {
        survey.failure = CopyFailure::Target;
        return survey;
    }
    survey.sameness = comparison.sameness;
    survey.targetPlain = comparison.targetPlain;
    return survey;
}

SafeCopyResult CopyFileSafely(const std::wstring& source, const std::wstring& target, CopyObserver& observer,
                              RetryBudget& budget, const SafeCopyOptions& options)
{
    Checked<UniqueFile> opened = OpenSource(source, observer, budget);
    if (!opened.Found())
        return Failed(opened.error, CopyFailure::Source);
    return CopyOpenFileSafely(opened.value.get(), target, observer, budget, options);
}

SafeCopyResult CopyOpenFileSafely(HANDLE input, const std::wstring& target, CopyObserver& observer,
                                  RetryBudget& budget, const SafeCopyOptions& options)
{
    SafeCopyResult result;
    std::optional<Sha256::Hash> digest;
    if (options.digest)
        digest.emplace(*options.digest);
    const HeldFolder& folder = options.folder;
    Checked<TemporaryFile> temporary = CreateTemporaryIn(folder);
    if (!temporary.Found())
        return Failed(temporary.error, CopyFailure::Target);
    UniqueFile& copy = temporary.value.file;

    const CopyEnd copied = WriteCopy(input, copy.get(), observer, digest ? &*digest : nullptr);
    DWORD error = copied.error;
    CopyFailure failure = copied.failure;
    if (error == ERROR_SUCCESS)
        TakeDigest(digest, result);
    if (error == ERROR_SUCCESS && options.beforeReplace) {
        error = options.beforeReplace(result.sha256, budget);
        failure = error == ERROR_SUCCESS ? CopyFailure::None : CopyFailure::Refused;
    }
    // (An attribute that cannot be read is none.)
    const bool readOnly = error == ERROR_SUCCESS && options.readOnlyAsSource &&
                          (AttributesOf(input).value & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly)
        SetReadOnly(copy.get(), true);
    if (error == ERROR_SUCCESS) {
        const Replaced replaced = ReplaceTarget(temporary.value, target, folder, {observer, budget});
        error = replaced.error;
        result.replacedReadOnly = replaced.wasReadOnly;
        failure = error == ERROR_SUCCESS ? CopyFailure::None : CopyFailure::Target;
    }
    if (error != ERROR_SUCCESS && readOnly)
        SetReadOnly(copy.get(), false); // so that it can be removed
    if (error != ERROR_SUCCESS) {
        DeleteWhenClosed(copy.get());
        return Failed(error, failure);
    }
    return result;
}

namespace {

// The second name just made of the open file, opened through the folder held
// and checked to be that very file: Windows links the file open itself, Wine
// what its path leads to now, which is never kept nor put in place. On a
// failure a second name of another file goes again (a read-only one too),
// and the result says why.
SafeCopyResult OpenOwnLink(HANDLE file, const HeldFolder& folder, const std::wstring& name,
                           const NativeOpenOptions& options, UniqueFile& link)
{
    Checked<UniqueFile> opened =
        folder.OpenFile(name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NativeDisposition::OpenExisting, options);
    if (!opened.Found())
        return Failed(opened.error, CopyFailure::Target);
    if (const unsigned long error = SameFileInOneFolderError(file, opened.value.get()); error != ERROR_SUCCESS) {
        DeleteOpenPlainFile(opened.value.get());
        return Failed(error, CopyFailure::Source);
    }
    link = std::move(opened.value);
    return {};
}

// The same check of a second name that stays where it is made: opened for
// its attributes only, so that a program holding the file without sharing
// its deleting never makes it fail; the name goes again, as OpenOwnLink
// removes it, only when it is another file.
SafeCopyResult CheckOwnLink(HANDLE file, const HeldFolder& folder, const std::wstring& name)
{
    const Checked<UniqueFile> opened =
        folder.OpenFile(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        NativeDisposition::OpenExisting);
    if (!opened.Found())
        return Failed(opened.error, CopyFailure::Target);
    if (SameFileInOneFolderError(file, opened.value.get()) == ERROR_SUCCESS)
        return {};
    UniqueFile link;
    return OpenOwnLink(file, folder, name, {}, link);
}

} // namespace

// journal rule J10
SafeCopyResult KeepUnderNewName(const FileToKeep& kept, const HeldFolder& folder, const std::wstring& newName,
                                Waits waits)
{
    const HANDLE file = kept.file;
    const unsigned long linkError = folder.Link(file, newName);
    if (linkError == ERROR_ALREADY_EXISTS || linkError == ERROR_FILE_EXISTS)
        return Failed(linkError, CopyFailure::Target);
    if (linkError == ERROR_SUCCESS)
        return CheckOwnLink(file, folder, newName);
    // No hard link here (FAT32, another volume, a share that allows none): a
    // copy of the bytes read from the file's path, checked to reach the very
    // file, flushed under a temporary name and then given its own, which it
    // never takes from anything else.
    const Checked<UniqueFile> input = OpenSource(kept.path, waits.observer, waits.budget);
    if (!input.Found())
        return Failed(input.error, CopyFailure::Source);
    const Checked<FileIdentity> opened = IdentityOf(file), read = IdentityOf(input.value.get());
    if (!opened.Found() || !read.Found())
        return Failed(opened.Found() ? read.error : opened.error, CopyFailure::Source);
    if (!SameFile(opened.value, read.value))
        return Failed(ERROR_FILE_CORRUPT, CopyFailure::Source);
    Checked<TemporaryFile> temporary = CreateTemporaryIn(folder);
    if (!temporary.Found())
        return Failed(temporary.error, CopyFailure::Target);
    const HANDLE copy = temporary.value.file.get();
    const CopyEnd copied = WriteCopy(input.value.get(), copy, waits.observer, nullptr);
    DWORD error = copied.error;
    CopyFailure failure = copied.failure;
    if (error == ERROR_SUCCESS) {
        error = RenameWrittenThrough(folder, copy, ExtractFileName(temporary.value.path), newName, false);
        failure = CopyFailure::Target;
    }
    if (error != ERROR_SUCCESS) {
        DeleteWhenClosed(copy);
        return Failed(error, failure);
    }
    SafeCopyResult result;
    result.copied = true;
    return result;
}

SafeCopyResult KeepInPlaceOf(const FileToKeep& kept, const HeldFolder& folder, const std::wstring& newName,
                             const Sha256& sha256, Waits waits)
{
    std::wstring temporaryName;
    SafeCopyResult keptAside = Failed(ERROR_FILE_EXISTS, CopyFailure::Target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts &&
                          (keptAside.error == ERROR_FILE_EXISTS || keptAside.error == ERROR_ALREADY_EXISTS);
         ++attempt) {
        temporaryName = NextTemporaryName();
        keptAside = KeepUnderNewName(kept, folder, temporaryName, waits);
    }
    if (keptAside.error != ERROR_SUCCESS)
        return keptAside;
    // Its bytes read through the one handle that is checked and then renamed.
    Checked<UniqueFile> keeping = folder.OpenPlainFile(temporaryName, GENERIC_READ, FILE_SHARE_READ |
                                                             FILE_SHARE_DELETE, OtherNames::Allowed);
    DWORD error = keeping.error;
    if (keeping.Found()) {
        const Checked<std::string> digest = sha256.HexOfOpenFile(keeping.value.get());
        error = !digest.Found() ? digest.error : digest.value != kept.sha256 ? ERROR_FILE_CORRUPT : ERROR_SUCCESS;
    }
    // Never the read-only attribute of what holds the name cleared first: it
    // may be another file's second name.
    if (error == ERROR_SUCCESS)
        error = RenameWrittenThrough(folder, keeping.value.get(), temporaryName, newName);
    keeping.value.reset();
    if (error != ERROR_SUCCESS) {
        folder.DeletePlainFile(temporaryName, OtherNames::Allowed);
        return Failed(error, CopyFailure::Target);
    }
    return keptAside;
}

namespace {

// Whether a link of a file could not be made where a copy of it can: a volume
// or a share with no links, another volume, a file at the file system's limit
// of names (NTFS: 1023; ext4 under Wine says ERROR_GEN_FAILURE), or a path
// longer than links may take.
bool NoLinkHere(unsigned long error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SAME_DEVICE ||
           error == ERROR_ACCESS_DENIED || error == ERROR_TOO_MANY_LINKS || error == ERROR_GEN_FAILURE ||
           error == ERROR_PATH_NOT_FOUND;
}

} // namespace

// journal rule J10
SafeCopyResult LinkIntoPlace(HANDLE file, const HeldFolder& folder, const std::wstring& target, CopyObserver& observer,
                             RetryBudget& budget)
{
    // A second name of the very file open, made beside the target through the
    // folder held, then renamed over it in one step.
    const std::wstring name = ExtractFileName(target);
    std::wstring linkName;
    unsigned long error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && error == ERROR_ALREADY_EXISTS; ++attempt) {
        linkName = NextTemporaryName();
        error = folder.Link(file, linkName);
    }
    if (NoLinkHere(error)) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
            return Failed(GetLastError(), CopyFailure::Source);
        return CopyOpenFileSafely(file, target, observer, budget, {.folder = folder, .readOnlyAsSource = true});
    }
    if (error != ERROR_SUCCESS)
        return Failed(error, CopyFailure::Target);
    // Written through, as MoveFileExW renames with MOVEFILE_WRITE_THROUGH: the
    // form is back on the disk before the record of before is.
    UniqueFile link;
    if (const SafeCopyResult opened = OpenOwnLink(file, folder, linkName, {.writtenThrough = true}, link);
        opened.error != ERROR_SUCCESS)
        return opened;
    const bool wasReadOnly = ClearReadOnlyBeforeReplace(target, folder);
    error = WithRetries([&] { return folder.Rename(link.get(), name, true); }, observer.Pauser(), budget);
    if (error != ERROR_SUCCESS) {
        if (wasReadOnly)
            folder.ChangeReadOnly(ExtractFileName(target), true);
        // The second name goes again; the file keeps its own.
        DeleteOpenPlainFile(link.get());
        return Failed(error, CopyFailure::Target);
    }
    return {};
}

unsigned long WriteAllAndFlush(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size() ||
        !FlushFileBuffers(file))
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
}

// journal rule J10
unsigned long WriteFileSafely(const HeldFolder& folder, const std::wstring& name, const std::string& bytes)
{
    Checked<TemporaryFile> temporary = CreateTemporaryIn(folder);
    if (!temporary.Found())
        return temporary.error;
    const HANDLE file = temporary.value.file.get();
    unsigned long error = WriteAllAndFlush(file, bytes);
    // A program reading the file that moment (a virus scanner) keeps the
    // replace out: tried again for a moment.
    RetryBudget budget;
    if (error == ERROR_SUCCESS)
        error = WithRetries([&] { return RenameWrittenThrough(folder, file, ExtractFileName(temporary.value.path), name); },
                            [](unsigned long milliseconds) { Sleep(milliseconds); }, budget);
    if (error != ERROR_SUCCESS)
        DeleteWhenClosed(file);
    return error;
}

Checked<std::string> ReadOpenFile(HANDLE file)
{
    Checked<std::string> bytes;
    bytes.error = ForEachChunk(file, [&](const char* chunk, unsigned long size) { bytes.value.append(chunk, size); });
    if (!bytes.Found())
        bytes.value.clear();
    return bytes;
}

bool IsCopyTemporaryName(const std::wstring& name)
{
    const std::wstring prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
    if (name.size() != prefix.size() + kTemporaryHexDigits + suffix.size())
        return false;
    const std::wstring_view spelled = name;
    if (!SameCaseless(spelled.substr(0, prefix.size()), prefix) ||
        !SameCaseless(spelled.substr(name.size() - suffix.size()), suffix))
        return false;
    const auto digits = name.substr(prefix.size(), kTemporaryHexDigits);
    return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

namespace {

// Whether the open file is one of these files, under any of its names.
bool IsOneOf(HANDLE file, const std::vector<FileIdentity>& files)
{
    if (files.empty())
        return false;
    const Checked<FileIdentity> identity = IdentityOf(file);
    return identity.Found() && std::any_of(files.begin(), files.end(),
                                           [&](const FileIdentity& own) { return SameFile(own, identity.value); });
}

} // namespace

// journal rule J8
int RemoveLeftoverTemporaries(const HeldFolder& folder, const std::vector<FileIdentity>& ownFiles)
{
    if (!folder.Held())
        return 0; // left for a run that holds the folder
    int removed = 0;
    for (const std::wstring& name :
         FindFiles(folder.Path(), std::wstring(kTemporaryPrefix) + L"*" + kTemporarySuffix).value) {
        // Only a plain file the program could have made, and only while no
        // program holds it (opened sharing nothing): a link of that name is
        // left alone, and never followed; a second name of another file too,
        // unless it is its own. What is checked is what is deleted.
        if (!IsCopyTemporaryName(name))
            continue;
        const Checked<UniqueFile> plain = folder.OpenPlainFile(
            name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, OtherNames::Allowed);
        if (!plain.Found())
            continue;
        const Checked<unsigned long> names = NamesOf(plain.value.get());
        if (!names.Found() || (names.value > 1 && !IsOneOf(plain.value.get(), ownFiles)))
            continue;
        if (DeleteOpenPlainFile(plain.value.get()) == ERROR_SUCCESS)
            ++removed;
    }
    return removed;
}
