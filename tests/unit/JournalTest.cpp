// The journal's lines, read back as they were written, and refused where they
// are not what this program writes.
#include "upgrade/Journal.h"

#include <gtest/gtest.h>

namespace {

// Each digest is 64 lowercase hexadecimal digits, which ReadJournal takes as a digest where
// "not-a-digest" and "abc" below are refused. They differ in every character, so a before and an
// after that were swapped cannot compare equal.
const std::string kOld(64, 'a'), kNew(64, 'b'), kNewer(64, 'c');

} // namespace

// Each of the three contents goes through JournalText and back through ReadJournal, then is
// compared field by field. The second and third start as copies of the first, so a change to the
// first changes all three.
TEST(Journal, IsReadBackAsItWasWritten)
{
    JournalContents none; // the record was kept, but there was none before the run
    none.packages = {L"p1"};
    none.recordKept = true;
    none.forms = {{L"钢筋 安装.tqf", kOld, kNew}, {L"new.tqf", "", kNew}};
    JournalContents some = none;
    // The values are, in order, whether the record existed, its form set, its install time, its
    // version and its number of forms. The missing version has to come back as missing and not as
    // an empty text.
    some.recordBefore = {true, L"c24568ea", L"2026-12-15T08:30:00Z", std::nullopt, 40};
    some.state = JournalContents::State::Done;
    // One identity has an upper half of 0 and the other does not, because the two are written
    // differently: an upper half of 0 is left out of the line.
    some.keptCopies = {{kOld, {0, 0x0001000000001234ull, 0}}, {kNewer, {0, 7, 0x00FF00000000000Aull}}};
    JournalContents elsewhere = none; // a run on another folder: no record to put back
    elsewhere.recordKept = false;
    elsewhere.state = JournalContents::State::Undoing;

    for (const JournalContents* contents : {&none, &some, &elsewhere}) {
        const std::string text = JournalText(*contents);
        SCOPED_TRACE(text);
        const std::optional<JournalContents> read = ReadJournal(text);
        // An empty optional must end the test here, since the lines below dereference it.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->state, contents->state);
        EXPECT_EQ(read->packages, contents->packages);
        EXPECT_EQ(read->recordKept, contents->recordKept);
        EXPECT_EQ(read->recordBefore.exists, contents->recordBefore.exists);
        EXPECT_EQ(read->recordBefore.formSet, contents->recordBefore.formSet);
        EXPECT_EQ(read->recordBefore.installed, contents->recordBefore.installed);
        EXPECT_EQ(read->recordBefore.version, contents->recordBefore.version);
        EXPECT_EQ(read->recordBefore.forms, contents->recordBefore.forms);
        ASSERT_EQ(read->forms.size(), contents->forms.size());
        for (std::size_t i = 0; i < read->forms.size(); ++i) {
            EXPECT_EQ(read->forms[i].name, contents->forms[i].name);
            EXPECT_EQ(read->forms[i].before, contents->forms[i].before);
            EXPECT_EQ(read->forms[i].after, contents->forms[i].after);
        }
        ASSERT_EQ(read->keptCopies.size(), contents->keptCopies.size());
        // The sizes are already known to be equal, so finding each written digest also shows that
        // no other was read.
        for (const auto& [digest, identity] : contents->keptCopies) {
            ASSERT_TRUE(read->keptCopies.contains(digest));
            EXPECT_TRUE(SameFile(read->keptCopies.at(digest), identity));
        }
    }
}

TEST(Journal, IsWrittenAndReadInTheDocumentedFormat)
{
    // docs/journal.md's format, spelled out: a writer and a reader drifting
    // together from it would still read each other back.
    const std::string text = "form upgrade journal\t1\n"
                             "package\tp1\n"
                             "record\tkept\t=c24568ea\t=40\t=2026-12-15T08:30:00Z\t-\n"
                             "form\t" + kOld + "\t" + kNew + "\t\xE9\x92\xA2\xE7\xAD\x8B \xE5\xAE\x89\xE8\xA3\x85.tqf\n"
                             "form\t-\t" + kNew + "\tnew.tqf\n"
                             "kept\t" + kOld + "\t00000000-000100000000ABCD\n"
                             "state\tdone\n";
    JournalContents contents;
    contents.packages = {L"p1"};
    contents.recordKept = true;
    contents.recordBefore = {true, L"c24568ea", L"2026-12-15T08:30:00Z", std::nullopt, 40};
    contents.forms = {{L"钢筋 安装.tqf", kOld, kNew}, {L"new.tqf", "", kNew}};
    // The volume is written as 8 digits and the index as 16 uppercase ones, padded with zeros: 0
    // and 0x000100000000ABCD become 00000000-000100000000ABCD.
    contents.keptCopies = {{kOld, {0, 0x000100000000ABCDull, 0}}};
    contents.state = JournalContents::State::Done;
    EXPECT_EQ(JournalText(contents), text);
    const std::optional<JournalContents> read = ReadJournal(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->state, JournalContents::State::Done);
    EXPECT_EQ(read->recordBefore.forms, 40ul);
    EXPECT_EQ(read->recordBefore.installed, L"2026-12-15T08:30:00Z");
    EXPECT_FALSE(read->recordBefore.version);
    ASSERT_EQ(read->forms.size(), 2u);
    EXPECT_EQ(read->forms[0].name, L"钢筋 安装.tqf");
    EXPECT_EQ(read->forms[1].before, "");
    ASSERT_TRUE(read->keptCopies.contains(kOld));
    EXPECT_EQ(read->keptCopies.at(kOld).index, 0x000100000000ABCDull);
}

TEST(Journal, AFormNamedAgainKeepsItsFirstBeforeAndItsLastAfterAsAKeptCopyItsLastIdentity)
{
    JournalContents contents;
    contents.forms = {{L"a.tqf", kOld, kNew}};
    // Lines are added as a run would append them. The form goes from a to b and then, as A.TQF,
    // from b to c, so it must read as a to c. The last line has no line break and is dropped,
    // though its fields would otherwise pass for a second form.
    const std::string text = JournalText(contents) + "form\t" + kNew + "\t" + kNewer + "\tA.TQF\n" + "kept\t" + kOld +
                             "\t00000000-0000000000000001\nstate\tdone\n" + "state\tundoing\nkept\t" + kOld +
                             "\t00000000-0000000000000002\nform\t-\t" + kNew + "\tcut off as it was writ";
    const std::optional<JournalContents> read = ReadJournal(text);
    ASSERT_TRUE(read);
    // One form shows both that the two spellings were joined and that the unfinished line was left
    // out.
    ASSERT_EQ(read->forms.size(), 1u);
    EXPECT_EQ(read->forms[0].before, kOld);
    EXPECT_EQ(read->forms[0].after, kNewer);
    EXPECT_EQ(read->state, JournalContents::State::Undoing) << "the last state line counts";
    ASSERT_TRUE(read->keptCopies.contains(kOld));
    EXPECT_EQ(read->keptCopies.at(kOld).index, 2u) << "the last word on a kept copy counts";
}

TEST(Journal, AFormIsFoundByItsNameInAnyLetterCaseAndNoOtherIs)
{
    // Case is ignored beyond ASCII too, so ä finds Ä, but A is another letter and does not. A
    // trailing space also makes another name.
    const JournalFormsByName listed({{L"钢筋 Äb.tqf", kOld, kNew}, {L"new.TQF", "", kNew}});
    const struct {
        const wchar_t* name;
        // An empty text is a form that was found and had no file before the run, which is not the
        // same as a form not found.
        const char* before; // nullptr: not found
    } cases[] = {
        {L"钢筋 Äb.tqf", kOld.c_str()}, {L"钢筋 äB.TQF", kOld.c_str()}, {L"NEW.tqf", ""},
        {L"钢筋 Ab.tqf", nullptr},      {L"new.tqf ", nullptr},          {L"other.tqf", nullptr},
    };
    for (const auto& c : cases) {
        const JournalForm* found = listed.Find(c.name);
        ASSERT_EQ(found != nullptr, c.before != nullptr) << c.name;
        if (found) {
            EXPECT_EQ(found->before, c.before);
        }
    }
}

TEST(Journal, WhatThisProgramDoesNotWriteIsRefused)
{
    // This is the text of an empty journal. Each case but the first adds a single line to it, so
    // that line is what the reader has to refuse.
    const std::string header = JournalText(JournalContents{});
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no header", "record\tnone\t-\t-\t-\t-\n"},
        {"a name that climbs out", header + "form\t" + kOld + "\t" + kNew + "\t..\\..\\other\\victim.ini\n"},
        {"a name with a folder", header + "form\t-\t" + kNew + "\tsub/a.tqf\n"},
        {"a name with a drive", header + "form\t-\t" + kNew + "\tC:a.tqf\n"},
        {"the name ..", header + "form\t-\t" + kNew + "\t..\n"},
        {"a digest that is not one", header + "form\t" + kOld + "\tnot-a-digest\ta.tqf\n"},
        {"an unknown line", header + "moved\tx\ty.tqf\n"},
        {"an unknown state", header + "state\tfinished\n"},
        {"a kept copy of no digest", header + "kept\tabc\t00000000-0000000000000001\n"},
        {"a kept copy's identity in lowercase", header + "kept\t" + kOld + "\t00000000-00000000000abcde\n"},
        {"a kept copy's identity cut short", header + "kept\t" + kOld + "\t00000000-00000001\n"},
        {"a kept copy's identity with an upper half of 0",
         header + "kept\t" + kOld + "\t00000000-0000000000000001-0000000000000000\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadJournal(c.text)) << c.what;
    }
}
