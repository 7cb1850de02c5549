// The safe replace under interference: files held for a moment, long names, and
// what a cut-off run leaves behind.
#include "system/Handles.h"
#include "system/Utf8.h"
#include "files/HeldFolder.h"
#include "files/PlainFile.h"
#include "files/SafeCopy.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>


namespace {

// Counts the pauses a copy asks for, without waiting.
struct CountedPauses : CopyObserver {
    // The sum in milliseconds runs over the object's whole life and is not reset, so a test that
    // checks it needs an object of its own.
    unsigned long paused = 0;
    // Returning at once lets a copy use up its three seconds of retries without the test taking
    // that long.
    void Pause(unsigned long milliseconds) override { paused += milliseconds; }
};

// INVALID_FILE_ATTRIBUTES has all its bits set, so without the first check a missing file would
// count as read-only.
bool IsReadOnly(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// ASSERT_TRUE returns only from this helper: a failure is reported, but the calling test goes on.
// The call sets read-only as the file's whole set of attributes, not in addition to those it had.
void MakeReadOnly(const std::wstring& path)
{
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

// A share mode of 0 makes other opens for reading, writing or deleting fail with a sharing
// violation while the handle lives. The caller has to keep the result, and to check it, because a
// failed open is not reported here.
UniqueFile HoldUnshared(const std::wstring& path)
{
    return UniqueFile(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The test's folder, held as a run holds the folder it copies into.
HeldFolder Held(const std::wstring& folder)
{
    // This has to be EXPECT and not ASSERT, since the function returns a value. The second
    // argument is passed as false throughout these tests.
    Checked<HeldFolder> held = HeldFolder::Hold(folder, false);
    EXPECT_TRUE(held.Found()) << held.error;
    // The value is a member of a local and not the local itself, so it would not be moved without
    // being told to.
    return std::move(held.value);
}

} // namespace

// Five files each use up what they are given. The first three get 3000 ms each, 9000 together,
// which leaves 1000 of the 10000 for the fourth and fifth between them.
TEST(RetryBudget, AboutThreeSecondsAFileAndTenInAll)
{
    RetryBudget budget;
    unsigned long inAll = 0;
    for (int file = 0; file < 5; ++file) {
        // StartFile opens a new allowance for the file, but what earlier files used still counts
        // against the total.
        budget.StartFile();
        unsigned long forFile = 0, pauses = 0;
        // A pause of 0 means that the file's allowance or the total is used up, and it ends the
        // loop.
        while (const unsigned long pause = budget.NextPause()) {
            EXPECT_LE(pause, 400u);
            forFile += pause;
            ++pauses;
        }
        EXPECT_LE(forFile, 3000u);
        if (file < 3) {
            EXPECT_EQ(forFile, 3000u) << "file " << file;
        }
        if (file == 0) {
            EXPECT_GT(pauses, 5u) << "short pauses first";
        }
        inAll += forFile;
    }
    EXPECT_EQ(inAll, 10000u);
}

TEST(SafeCopy, OnlyBriefHoldsAreTriedAgain)
{
    TempFolder folder;
    WriteTextFile(folder / L"source.tqf", "new");
    CountedPauses pauses;
    RetryBudget budget;
    const HeldFolder into = Held(folder.Path());
    // A target held for good: tried for about three seconds, then its error.
    WriteTextFile(folder / L"held.tqf", "old");
    // The hold lasts through the whole copy, so no retry can succeed and the copy has to give up
    // by itself.
    UniqueFile held = HoldUnshared(folder / L"held.tqf");
    ASSERT_TRUE(held);
    const SafeCopyResult heldCopy =
        CopyFileSafely(folder / L"source.tqf", folder / L"held.tqf", pauses, budget, {.folder = into});
    EXPECT_TRUE(IsBriefHold(heldCopy.error));
    // The source could be read, so the failure is put down to the target.
    EXPECT_EQ(heldCopy.failure, CopyFailure::Target);
    // The whole allowance of one file was asked for and no more: a fresh budget gives a first file
    // 3000 ms.
    EXPECT_EQ(pauses.paused, 3000u);
    // The hold shares nothing, so the target cannot be read back until it is let go.
    held.reset();
    EXPECT_EQ(ReadTextFile(folder / L"held.tqf"), "old");
    EXPECT_EQ(FolderListing(folder.Path()), L"held.tqf source.tqf") << "no temporary file is left";
}

TEST(SafeCopy, TheDigestIsOfTheBytesWrittenAndTheHookComesBeforeTheReplace)
{
    TempFolder folder;
    const Sha256 sha256;
    const std::string newDigest = sha256.Hex("new form").value;
    WriteTextFile(folder / L"source.tqf", "new form");
    CopyObserver observer;
    RetryBudget budget;
    int hookCalls = 0;
    unsigned long hookAnswer = ERROR_SUCCESS;
    const char* targetBefore = nullptr;
    const HeldFolder into = Held(folder.Path());
    SafeCopyOptions options{.folder = into, .digest = &sha256};
    // The hook takes its answer and the expected old target by reference, so the loop has to set
    // both before each copy. Its parameter hides the hasher of the same name: in here sha256 is
    // the digest's text.
    options.beforeReplace = [&](const std::string& sha256, RetryBudget&) {
        ++hookCalls;
        EXPECT_EQ(sha256, newDigest) << "the digest of the copy about to take the target's place";
        // The copy is written and flushed; the target is still the old one.
        EXPECT_EQ(GetFileAttributesW((folder / L"target.tqf").c_str()) != INVALID_FILE_ATTRIBUTES, targetBefore != nullptr);
        if (targetBefore) {
            EXPECT_EQ(ReadTextFile(folder / L"target.tqf"), targetBefore);
        }
        // ERROR_SUCCESS lets the replace go on. Another code stops it and becomes the copy's own
        // error, with CopyFailure::Refused, as the last case shows.
        return hookAnswer;
    };

    // The first two values set the scene, a target and the hook's answer; the rest are what the
    // copy must report and leave behind.
    struct Case {
        const char* what;
        const char* targetBefore; // nullptr: no target
        unsigned long hookAnswer;
        unsigned long error;
        CopyFailure failure;
        int hookCalls;
        const char* targetAfter;
    };
    const Case cases[] = {
        {"no target", nullptr, ERROR_SUCCESS, ERROR_SUCCESS, CopyFailure::None, 1, "new form"},
        {"an older target, a longer one", "old form, longer than the new", ERROR_SUCCESS, ERROR_SUCCESS,
         CopyFailure::None, 1, "new form"},
        {"an older target of the same size", "old form", ERROR_SUCCESS, ERROR_SUCCESS, CopyFailure::None, 1,
         "new form"},
        // Whether a form is current is the survey's to say: a copy always writes.
        {"the same bytes", "new form", ERROR_SUCCESS, ERROR_SUCCESS, CopyFailure::None, 1, "new form"},
        {"the hook refuses", "old form", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, CopyFailure::Refused, 1,
         "old form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is not looked at, because before the first case there is no target to delete.
        // Later it takes away what the case before left, which would otherwise stand as the target
        // of a case that wants none.
        DeleteFileW((folder / L"target.tqf").c_str());
        if (c.targetBefore)
            WriteTextFile(folder / L"target.tqf", c.targetBefore);
        hookCalls = 0;
        hookAnswer = c.hookAnswer;
        targetBefore = c.targetBefore;
        const SafeCopyResult copied = CopyFileSafely(folder / L"source.tqf", folder / L"target.tqf", observer, budget, options);
        EXPECT_EQ(copied.error, c.error);
        EXPECT_EQ(copied.failure, c.failure);
        EXPECT_EQ(hookCalls, c.hookCalls);
        EXPECT_EQ(ReadTextFile(folder / L"target.tqf"), c.targetAfter);
        // The digest is reported only for a copy that took its place. The refused one had a digest
        // too, since the hook was given it, but the result's is empty.
        EXPECT_EQ(copied.sha256, c.error == ERROR_SUCCESS ? newDigest : "");
        EXPECT_EQ(FolderListing(folder.Path()), L"source.tqf target.tqf") << "no temporary file is left";
    }

    // A source that cannot be opened is the source's failure.
    const SafeCopyResult missing = CopyFileSafely(folder / L"none.tqf", folder / L"target.tqf", observer, budget, options);
    // The target stands and the hook would still refuse, so both the error and the failure kind
    // show that the copy stopped at its source.
    EXPECT_EQ(missing.error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing.failure, CopyFailure::Source);
}

// A survey reads each file once, and its digests are of every byte of each,
// wherever the two first differ (in size, in the first chunk, in a later one).
TEST(SafeCopy, ASurveyHashesBothFilesToTheirEndsWhereverTheyDiffer)
{
    TempFolder folder;
    const Sha256 sha256;
    CopyObserver observer;
    RetryBudget budget;
    // Two whole chunks and a tail make a file that cannot be read in one chunk, so a digest that
    // left out the later ones would be wrong.
    const std::string chunk(kFileChunkSize, 'n'), longForm = chunk + chunk + "tail of the new form";
    std::string laterChunkDiffers = longForm;
    // The size and the first chunk stay the same and only the eleventh byte of the second chunk
    // changes. A comparison that stopped after one chunk would call the files the same.
    laterChunkDiffers[kFileChunkSize + 10] = 'o';
    struct Case {
        const char* what;
        std::string source;
        // The pointers lead into longForm and laterChunkDiffers, which have to stay alive and
        // unchanged while the cases run.
        const char* target; // nullptr: no target
        Sameness sameness;
    };
    const Case cases[] = {
        {"the same bytes", longForm, longForm.c_str(), Sameness::Same},
        {"another size", "new form", "old form, longer than the new", Sameness::Different},
        {"the first chunk differs", "new form", "old form", Sameness::Different},
        {"a later chunk differs", longForm, laterChunkDiffers.c_str(), Sameness::Different},
        {"no target", longForm, nullptr, Sameness::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target of the case before has to go, or the last case would find one.
        DeleteFileW((folder / L"target.tqf").c_str());
        WriteTextFile(folder / L"source.tqf", c.source);
        if (c.target)
            WriteTextFile(folder / L"target.tqf", c.target);
        const CopySurvey survey = SurveyCopy(folder / L"source.tqf", folder / L"target.tqf", &sha256, observer, budget);
        EXPECT_EQ(survey.error, static_cast<unsigned long>(ERROR_SUCCESS));
        EXPECT_EQ(survey.sameness, c.sameness);
        EXPECT_EQ(survey.sourceSha256, sha256.Hex(c.source).value);
        // A missing target has an empty digest, not the digest of no bytes, so it cannot be taken
        // for an empty file.
        EXPECT_EQ(survey.targetSha256, c.target ? sha256.Hex(c.target).value : "");
        // This holds for the missing target as well: with no file there, nothing makes it other
        // than plain.
        EXPECT_TRUE(survey.targetPlain);
    }
}

TEST(SafeCopy, ASurveySaysATargetThatIsAnotherFilesSecondNameIsNotPlain)
{
    TempFolder folder;
    const Sha256 sha256;
    CopyObserver observer;
    RetryBudget budget;
    WriteTextFile(folder / L"source.tqf", "new form");
    WriteTextFile(folder / L"elsewhere.txt", "a file the users of the folder may not read");
    // A hard link gives one file two names, so the target and elsewhere.txt are the same file and
    // not two equal ones.
    ASSERT_TRUE(CreateHardLinkW((folder / L"target.tqf").c_str(), (folder / L"elsewhere.txt").c_str(), nullptr));
    const CopySurvey differing = SurveyCopy(folder / L"source.tqf", folder / L"target.tqf", &sha256, observer, budget);
    EXPECT_EQ(differing.error, static_cast<unsigned long>(ERROR_SUCCESS));
    // A target that is not plain is still compared. The survey succeeds and reports the two facts
    // side by side, and the caller has to look at both.
    EXPECT_EQ(differing.sameness, Sameness::Different);
    EXPECT_FALSE(differing.targetPlain);
    // One that holds the package's own bytes tells nothing new: it is current, as before.
    WriteTextFile(folder / L"elsewhere.txt", "new form");
    // Writing under the other name changed the target too, because both names lead to the same
    // bytes. Whether it is plain is not asked here.
    const CopySurvey same = SurveyCopy(folder / L"source.tqf", folder / L"target.tqf", &sha256, observer, budget);
    EXPECT_EQ(same.error, static_cast<unsigned long>(ERROR_SUCCESS));
    EXPECT_EQ(same.sameness, Sameness::Same);
}

TEST(Retry, AFolderIsNeverHeldByAnotherProgram)
{
    TempFolder folder;
    // A folder stands where a form's file would be.
    MakeFolder(folder / L"form.tqf");
    WriteTextFile(folder / L"read.tqf", "form");
    UniqueFile reader(CreateFileW((folder / L"read.tqf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    // Access denied alone does not tell a file in use from something that will not change by
    // waiting. The path is looked at as well, and a folder there is not taken for a hold.
    EXPECT_FALSE(IsHeldByAnotherProgram(ERROR_ACCESS_DENIED, folder / L"form.tqf"));
    EXPECT_TRUE(IsHeldByAnotherProgram(ERROR_ACCESS_DENIED, folder / L"read.tqf")) << "it cannot be replaced now";
}

TEST(SafeCopy, ALeftoverGoesWhenPlainOrASecondNameOfTheProgramsOwnFile)
{
    TempFolder folder;
    WriteTextFile(folder / L"kept", "kept form");
    WriteTextFile(folder / L"other", "someone else's");
    WriteTextFile(folder / L"~fu00000001FFFF.tmp", "half a copy");
    // The three leftovers are a plain file, a second name of the kept form and a second name of a
    // file that is not the program's. Only the first two may go, and the second only when the kept
    // form is named as the program's own.
    ASSERT_TRUE(CreateHardLinkW((folder / L"~fu00000002FFFF.tmp").c_str(), (folder / L"kept").c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkW((folder / L"~fu00000003FFFF.tmp").c_str(), (folder / L"other").c_str(), nullptr));
    // Asking for the attributes alone is enough to learn the identity.
    UniqueFile kept(CreateFileW((folder / L"kept").c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(kept);
    const Checked<FileIdentity> keptIdentity = IdentityOf(kept.get());
    ASSERT_TRUE(keptIdentity.Found());
    // The identity is a value and outlives the handle, so the file need not stay open during the
    // clean-up.
    kept.reset();

    EXPECT_EQ(RemoveLeftoverTemporaries(HeldFolder()), 0) << "nothing goes from a folder not held";
    const Checked<HeldFolder> held = HeldFolder::Hold(folder.Path(), false);
    ASSERT_TRUE(held.Found());
    // The count is of files removed by this call. FFFF of 00000001 goes now, that of 00000002 in
    // the next call, and that of 00000003 in neither.
    EXPECT_EQ(RemoveLeftoverTemporaries(held.value), 1) << "without own files, only the plain leftover";
    EXPECT_TRUE(Exists(folder / L"~fu00000002FFFF.tmp"));
    // The own files are given by identity and not by name, since the leftover's name says nothing
    // of which file it leads to.
    EXPECT_EQ(RemoveLeftoverTemporaries(held.value, {keptIdentity.value}), 1);
    EXPECT_FALSE(Exists(folder / L"~fu00000002FFFF.tmp")) << "a second name of a kept copy goes";
    EXPECT_TRUE(Exists(folder / L"~fu00000003FFFF.tmp")) << "a second name of another file stays";
    // Deleting a second name takes away only that name, and the file lives on under the other.
    EXPECT_EQ(ReadTextFile(folder / L"kept"), "kept form");
    EXPECT_EQ(ReadTextFile(folder / L"other"), "someone else's");
}

TEST(FileIdentity, OnItsVolumeTheNamesOfOneFileAreOneAndAnotherFileIsNot)
{
    TempFolder folder;
    WriteTextFile(folder / L"kept", "kept form");
    // Both files hold the same bytes, so only their identity can tell them apart.
    WriteTextFile(folder / L"other", "kept form");
    ASSERT_TRUE(CreateHardLinkW((folder / L"second").c_str(), (folder / L"kept").c_str(), nullptr));
    // The handle closes when the lambda returns, and what is compared later are the values. EXPECT
    // is used because the lambda returns one.
    const auto identity = [&](const wchar_t* name) {
        const UniqueFile file(CreateFileW((folder / name).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          0, nullptr));
        const Checked<FileIdentity> found = IdentityOnItsVolume(file.get());
        EXPECT_TRUE(found.Found()) << Utf8(name);
        EXPECT_EQ(found.value.volume, 0ul) << "no volume asked for";
        // The short identity leaves out the volume but keeps the same index, so it can be compared
        // only between files known to be on one volume.
        EXPECT_EQ(found.value.index, IdentityOf(file.get()).value.index) << "the id the whole identity holds";
        return found.value;
    };
    EXPECT_TRUE(SameFile(identity(L"kept"), identity(L"second")));
    EXPECT_FALSE(SameFile(identity(L"kept"), identity(L"other")));
}

TEST(Retry, AFileOpenInAnotherProgramIsHeldWhateverItShares)
{
    TempFolder folder;
    const std::wstring form = folder / L"form.tqf";
    WriteTextFile(form, "form");
    struct Case {
        const char* what;
        DWORD access, share;
        bool held;
    };
    // The first four cases differ in access and sharing but all count as holding the file. An open
    // for the attributes only takes no part in Windows' sharing checks, and it does not count.
    const Case cases[] = {
        {"read, sharing nothing", GENERIC_READ, 0, true},
        {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
        {"read, sharing read, write and delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
         true},
        {"write, sharing everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"its attributes only", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const Case& c : cases) {
        // The handle closes at the end of each round, so the share mode of one case cannot stand
        // in the way of the next one's open.
        const UniqueFile holder(CreateFileW(form.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder) << c.what;
        // A holder that shares everything lets ordinary opens through, so an ordinary open that
        // succeeds does not show that the file is free.
        EXPECT_EQ(IsOpenInAnotherProgram(form), c.held) << c.what;
        EXPECT_EQ(IsHeldByAnotherProgram(ERROR_ACCESS_DENIED, form), c.held) << c.what;
    }
    EXPECT_FALSE(IsOpenInAnotherProgram(form)) << "once nobody has it open";
    // A missing file is not an open one, so there is nothing to wait for.
    EXPECT_FALSE(IsOpenInAnotherProgram(folder / L"missing.tqf"));
}

TEST(SafeCopy, AReadOnlyTargetIsReplacedAndPutBackAndAReadOnlyFileDeleted)
{
    TempFolder folder;
    WriteTextFile(folder / L"source.tqf", "new");
    WriteTextFile(folder / L"form.tqf", "old");
    MakeReadOnly(folder / L"form.tqf");
    CountedPauses pauses;
    RetryBudget budget;
    const HeldFolder held = Held(folder.Path());
    SafeCopyOptions options{.folder = held};
    // Kept before the replace as a run keeps it: a second name of the old file.
    options.beforeReplace = [&](const std::string&, RetryBudget&) -> unsigned long {
        // The link's failure is handed back as the hook's answer, so the form is not replaced when
        // its old file could not be kept.
        return CreateHardLinkW((folder / L"kept").c_str(), (folder / L"form.tqf").c_str(), nullptr) ? ERROR_SUCCESS
                                                                                                  : GetLastError();
    };
    const SafeCopyResult copied = CopyFileSafely(folder / L"source.tqf", folder / L"form.tqf", pauses, budget, options);
    ASSERT_EQ(copied.error, 0u);
    EXPECT_EQ(ReadTextFile(folder / L"form.tqf"), "new");
    EXPECT_TRUE(IsReadOnly(folder / L"form.tqf")) << "the new form is read-only as the old one was";
    EXPECT_TRUE(copied.replacedReadOnly) << "said, so the old file's other name can get it back";
    EXPECT_EQ(ReadTextFile(folder / L"kept"), "old");
    // Read-only is carried from the old target to the new form and does not touch the source.
    EXPECT_FALSE(IsReadOnly(folder / L"source.tqf"));
    EXPECT_EQ(pauses.paused, 0u) << "no waiting for a target that is only read-only";
    // Read-only belongs to the file and not to one of its names. The old file now lives on only as
    // "kept", and it has to have the attribute again before it is linked back, or the check after
    // the link would find a writable form.
    ASSERT_EQ(held.ChangeReadOnly(L"kept", true).error, 0u);

    // Put back from the kept copy, over the read-only new form: the old file
    // again, read-only as before.
    {
        // The handle is closed at the end of this block, before the kept name is deleted below.
        const UniqueFile kept(CreateFileW((folder / L"kept").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_EQ(LinkIntoPlace(kept.get(), held, folder / L"form.tqf", pauses, budget).error, 0u);
    }
    EXPECT_EQ(ReadTextFile(folder / L"form.tqf"), "old");
    EXPECT_TRUE(IsReadOnly(folder / L"form.tqf"));
    // The kept copy goes; the form, the same file under its other name, stays read-only.
    EXPECT_EQ(held.DeletePlainFile(L"kept", OtherNames::Allowed), 0u);
    EXPECT_FALSE(Exists(folder / L"kept"));
    EXPECT_TRUE(IsReadOnly(folder / L"form.tqf"));
    EXPECT_EQ(held.DeletePlainFile(L"form.tqf"), 0u) << "a read-only file with one name is deleted too";
    EXPECT_FALSE(Exists(folder / L"form.tqf"));
    EXPECT_EQ(FolderListing(folder.Path()), L"source.tqf") << "no temporary file left";
}

TEST(SafeCopy, OnlyTheFileOpenedIsLinkedIntoPlace)
{
    // Another file put at the kept copy's name once it was opened and checked.
    TempFolder folder;
    WriteTextFile(folder / L"kept", "old");
    WriteTextFile(folder / L"form.tqf", "new");
    // Sharing deletion is what lets the file be renamed below while this handle is open.
    const UniqueFile kept(CreateFileW((folder / L"kept").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(kept);
    // The handle stays with the file it opened, now called "moved", while the name "kept" becomes
    // free for another file.
    ASSERT_TRUE(MoveFileExW((folder / L"kept").c_str(), (folder / L"moved").c_str(), 0));
    WriteTextFile(folder / L"kept", "someone's");
    CountedPauses pauses;
    RetryBudget budget;
    // It is declared outside the block so that the result remains after the folder is let go.
    SafeCopyResult restored;
    {
        const Checked<HeldFolder> held = HeldFolder::Hold(folder.Path(), false);
        ASSERT_TRUE(held.Found());
        // The file is given by its handle and the path names only the place it goes to, so the
        // name "kept" is not asked for again.
        restored = LinkIntoPlace(kept.get(), held.value, folder / L"form.tqf", pauses, budget);
    }
    // Windows links the file open itself. Wine links the file its name leads
    // to now, which the check after the link refuses.
    if (restored.error == ERROR_SUCCESS) {
        EXPECT_EQ(ReadTextFile(folder / L"form.tqf"), "old");
    } else {
        EXPECT_EQ(restored.error, static_cast<unsigned long>(ERROR_FILE_CORRUPT));
        EXPECT_EQ(ReadTextFile(folder / L"form.tqf"), "new") << "left as it was";
    }
    EXPECT_EQ(ReadTextFile(folder / L"kept"), "someone's") << "never linked into place";
    EXPECT_EQ(FolderListing(folder.Path()), L"form.tqf kept moved") << "no temporary file left";
}

TEST(SafeCopy, ACopyIntoAHeldFolderIsMadeAndPutInPlaceThroughItsHandle)
{
    TempFolder top;
    // There are two levels so that the folder above the held one can be renamed while the held one
    // stays open.
    MakeFolder(top / L"above");
    MakeFolder(top / L"above\\held");
    WriteTextFile(top / L"new.tqf", "new");
    WriteTextFile(top / L"newer.tqf", "newer");
    WriteTextFile(top / L"above\\held\\form.tqf", "old");
    MakeReadOnly(top / L"above\\held\\form.tqf");
    Checked<HeldFolder> held = HeldFolder::Hold(top / L"above\\held", false);
    ASSERT_TRUE(held.Found());
    CountedPauses pauses;
    RetryBudget budget;
    // The same options serve both copies. The target path is the same text each time too, but by
    // the second copy it leads to another folder than the one held.
    const SafeCopyOptions options{.folder = held.value};
    const SafeCopyResult copied =
        CopyFileSafely(top / L"new.tqf", top / L"above\\held\\form.tqf", pauses, budget, options);
    ASSERT_EQ(copied.error, 0u);
    EXPECT_TRUE(copied.replacedReadOnly);
    EXPECT_EQ(ReadTextFile(top / L"above\\held\\form.tqf"), "new");
    EXPECT_TRUE(IsReadOnly(top / L"above\\held\\form.tqf"));
    EXPECT_EQ(FolderListing(top / L"above\\held"), L"form.tqf") << "no temporary file left";

    // The folder above renamed, and another read-only form made where the path
    // led: the copy never writes, renames or changes anything there.
    ASSERT_TRUE(MoveFileExW((top / L"above").c_str(), (top / L"moved").c_str(), 0)) << GetLastError();
    MakeFolder(top / L"above");
    MakeFolder(top / L"above\\held");
    WriteTextFile(top / L"above\\held\\form.tqf", "someone's");
    MakeReadOnly(top / L"above\\held\\form.tqf");
    // The source is found by its path as before. For the target it is the held folder that
    // decides, and that is now moved\held.
    const SafeCopyResult again =
        CopyFileSafely(top / L"newer.tqf", top / L"above\\held\\form.tqf", pauses, budget, options);
    EXPECT_EQ(ReadTextFile(top / L"above\\held\\form.tqf"), "someone's");
    EXPECT_TRUE(IsReadOnly(top / L"above\\held\\form.tqf"));
    EXPECT_EQ(FolderListing(top / L"above\\held"), L"form.tqf");
    // Windows puts it in the folder held. Wine renames and deletes an open file
    // by the path it was opened by, which fails once a folder above has moved:
    // the copy fails, and its temporary file waits for the next clean-up.
    EXPECT_EQ(ReadTextFile(top / L"moved\\held\\form.tqf"), again.error == ERROR_SUCCESS ? "newer" : "new");
    if (again.error != ERROR_SUCCESS) {
        const Checked<HeldFolder> next = HeldFolder::Hold(top / L"moved\\held", false);
        ASSERT_TRUE(next.Found());
        // At most one temporary file can be there from the one copy that failed; none is accepted
        // too.
        EXPECT_LE(RemoveLeftoverTemporaries(next.value), 1);
    }
    EXPECT_EQ(FolderListing(top / L"moved\\held"), L"form.tqf") << "no temporary file left";
    held.value.LetGo();
    // DeleteFileW refuses a read-only file, so both forms are made normal before the temporary
    // folder goes.
    SetFileAttributesW((top / L"moved\\held\\form.tqf").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW((top / L"above\\held\\form.tqf").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(HeldFolder, ItsFilesAreMadeLinkedAndRenamedThroughItsHandle)
{
    TempFolder top;
    MakeFolder(top / L"above");
    MakeFolder(top / L"above\\held");
    Checked<HeldFolder> held = HeldFolder::Hold(top / L"above\\held", false);
    ASSERT_TRUE(held.Found());
    // Windows asks for DELETE access on a handle that is to rename its file, so it is requested
    // along with writing.
    Checked<UniqueFile> made = held.value.OpenFile(L"a.tmp", GENERIC_WRITE | DELETE, 0, NativeDisposition::CreateNew);
    ASSERT_TRUE(made.Found()) << made.error;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(made.value.get(), "form", 4, &written, nullptr));
    EXPECT_EQ(held.value.Link(made.value.get(), L"b.tqf"), 0u);
    // A link does not take the place of a name that stands, not even one that already leads to the
    // same file.
    EXPECT_EQ(held.value.Link(made.value.get(), L"b.tqf"), static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
    // Only the name a.tmp changes to c.tqf. b.tqf stays, so one file now has the two names, and
    // the last argument says not to replace.
    EXPECT_EQ(held.value.Rename(made.value.get(), L"c.tqf", false), 0u);
    // Creating over a name that stands gives ERROR_FILE_EXISTS, where linking and renaming give
    // ERROR_ALREADY_EXISTS. A caller that looks for one must not expect the other.
    EXPECT_EQ(held.value.OpenFile(L"c.tqf", GENERIC_READ, 0, NativeDisposition::CreateNew).error,
              static_cast<unsigned long>(ERROR_FILE_EXISTS));
    // The handle shares nothing and b.tqf is the same file, so it could not be read below while
    // this is open.
    made.value.reset();
    {
        // Another file renamed to a name that stands: replaced only when asked.
        const Checked<UniqueFile> other =
            held.value.OpenFile(L"e.tmp", GENERIC_WRITE | DELETE, 0, NativeDisposition::CreateNew);
        ASSERT_TRUE(other.Found());
        EXPECT_EQ(held.value.Rename(other.value.get(), L"c.tqf", false), static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(held.value.Rename(other.value.get(), L"d.tqf", false), 0u);
    }
    // d.tqf has to go, or creating it again through the handle further down would fail.
    EXPECT_EQ(DeleteFileW((top / L"above\\held\\d.tqf").c_str()), TRUE);
    EXPECT_EQ(FolderListing(top / L"above\\held"), L"b.tqf c.tqf");
    // The bytes were written when the file was still a.tmp, which shows that the link leads to
    // that file and is not an empty new one.
    EXPECT_EQ(ReadTextFile(top / L"above\\held\\b.tqf"), "form");

    // Only a name of the folder's own: nothing above it, below it or in another stream.
    for (const wchar_t* name : {L"", L".", L"..", L"..\\out.tqf", L"sub\\x.tqf", L"x/y.tqf", L"c.tqf:stream", L"C:x.tqf"}) {
        // The name itself is refused, whatever is on the disk: there is no folder "sub", yet the
        // error is not that of a missing path. The colon stands for both a stream and a drive.
        EXPECT_EQ(held.value.OpenFile(name, GENERIC_WRITE, 0, NativeDisposition::CreateNew).error,
                  static_cast<unsigned long>(ERROR_INVALID_NAME))
            << Utf8(name);
    }

    // The folder above renamed and another folder made where the path led: a
    // file made through the handle is made in the folder held.
    ASSERT_TRUE(MoveFileExW((top / L"above").c_str(), (top / L"moved").c_str(), 0)) << GetLastError();
    MakeFolder(top / L"above");
    MakeFolder(top / L"above\\held");
    // The handle is a temporary and closes at the end of this statement; only the file's place
    // matters.
    EXPECT_TRUE(held.value.OpenFile(L"d.tqf", GENERIC_WRITE, 0, NativeDisposition::CreateNew).Found());
    EXPECT_EQ(FolderListing(top / L"moved\\held"), L"b.tqf c.tqf d.tqf");
    EXPECT_EQ(FolderListing(top / L"above\\held"), L"") << "nothing where the path leads now";
    EXPECT_EQ(FolderListing(top.Path()), L"above moved");
    held.value.LetGo();
}
