/*
 * Tests INI settings on two levels. The IniTextRead and IniTextWrite tests hand whole file
 * contents as strings to FindValue, SetValue and SetValues, with no file involved. The IniTest
 * cases work on real files in a ScratchHome, where writes go to the user's settings.ini and a
 * shipped one serves reads until the user's file exists. They cover defaults, typed values,
 * refused writes, links and special files, and the lock that keeps two writers from losing each
 * other's changes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/fwkFile.h"
#include "framework/fwkIni.h"
#include "framework/fwkUtilities.h"
#include "support/other_process.h"
#include "support/scratch_support.h"

namespace fs = std::filesystem;
using IniText::FindValue;
using IniText::SetValue;
using IniText::SetValues;

TEST(IniTextRead, ProfileRules)
{
    // Line ends are mixed on purpose: the lone CR after empty= ends that line too. The line
    // [unterminated is no header, so Width below it still belongs to Size, and its value is all
    // that follows the first equals sign, 7 = 8. Left occurs twice and the first one, 12, wins.
    // Height sits in a second [size] section, which is not searched.
    const std::string file = "top=level\r\n"
                             "[Size]\r\n"
                             "  Left =  12  \r\n"
                             "TOP=\t-5\n"
                             "empty=\r"
                             "; Width=99\r\n"
                             "garbage line without equals\r\n"
                             "[unterminated\r\n"
                             "Width = 7 = 8\r\n"
                             "Left=second\r\n"
                             "[ Options ]\r\n"
                             "Reask Questions=No\r\n"
                             "[size]\r\n"
                             "Height=ignored, only the first section counts\r\n"
                             "[]\r\n"
                             "x=1";
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } rows[] = {
        {"Size", "Left", "12"},       {"sIZE", "left", "12"},         {" Size ", " Left\t", "12"},
        {"Size", "Top", "-5"},        {"Size", "empty", ""},          {"Size", "; Width", std::nullopt},
        {"Size", "Width", "7 = 8"},   {"Size", "Height", std::nullopt}, {"Options", "reask questions", "No"},
        {"Size", "top", "-5"},        {"", "top", std::nullopt},      {"Size", "", std::nullopt},
        {"Missing", "x", std::nullopt}, {"Size", "garbage line without equals", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FindValue(file, row.section, row.key), row.value) << row.section << " / " << row.key;
}

TEST(IniTextRead, LongValuesAreCutAndByteOrderMarkIsSkipped)
{
    const std::string longValue(5000, 'v');
    EXPECT_EQ(FindValue("[A]\nk=" + longValue + "\n", "A", "k"), longValue.substr(0, 2047));
    EXPECT_EQ(FindValue("[A]\nk=" + std::string(2047, 'w') + "   \n", "A", "k")->size(), 2047u);
    EXPECT_EQ(FindValue("\xEF\xBB\xBF[A]\r\nk=1\r\n", "a", "K"), "1");
    // The length 13 is given because a plain literal would end at the NUL. That byte becomes part
    // of the first key, which is therefore not k, so the line after it answers with 2.
    EXPECT_EQ(FindValue(std::string("[A]\n\0k=1\nk=2\n", 13), "A", "k"), "2");
}

// Lines the program does not write keep their bytes, line ends included; the lines it writes end with
// CR LF, and a last line without a line end is ended only when a line is added after it.
TEST(IniTextWrite, KeepsEveryOtherLineByteForByte)
{
    const std::string mixed = "; shipped defaults\n"
                              "[Size]\r"
                              "Left = 1\n"
                              "garbage\r\n"
                              "Unknown=kept\n"
                              "\n"
                              "[Other]\r"
                              "a=b";
    const std::string head = "; shipped defaults\n[Size]\r";
    const std::string sizeSection = head + "Left = 1\ngarbage\r\nUnknown=kept\n";
    // In the first case LEFT is set to v: "Left = 1" becomes "Left=v", so the file's spelling of
    // the key stays and the blanks around the equals sign go. A new key goes after the section's
    // last line that is not blank, so Top lands before the empty line above [Other]. A new section
    // is set off by a blank line, unless the file is empty or already ends with one.
    const struct {
        const char* name;
        std::string content;
        const char* section;
        const char* key;
        std::string written;
    } cases[] = {
        {"edited line in the middle", mixed, "size", "LEFT",
         head + "Left=v\r\ngarbage\r\nUnknown=kept\n\n[Other]\ra=b"},
        {"new key in an existing section", mixed, "Size", "Top", sizeSection + "Top=v\r\n\n[Other]\ra=b"},
        {"edited last line without its end", mixed, "Other", "a", sizeSection + "\n[Other]\ra=v\r\n"},
        {"new key after a last line without its end", mixed, "Other", "c",
         sizeSection + "\n[Other]\ra=b\r\nc=v\r\n"},
        {"new section after a last line without its end", mixed, "New", "k", mixed + "\r\n\r\n[New]\r\nk=v\r\n"},
        {"lone LF", "[A]\nk=1\nz=2\n", "A", "k", "[A]\nk=v\r\nz=2\n"},
        {"lone CR", "[A]\rk=1\rz=2\r", "A", "z", "[A]\rk=1\rz=v\r\n"},
        {"LF then CR are two line ends", "[A]\n\rk=1\n\r", "A", "z", "[A]\n\rk=1\nz=v\r\n\r"},
        {"new section after a blank last line", "[A]\nk=1\n\n", "B", "k", "[A]\nk=1\n\n[B]\r\nk=v\r\n"},
        {"new section after an ended line", "[A]\rk=1\r", "B", "k", "[A]\rk=1\r\r\n[B]\r\nk=v\r\n"},
        {"section alone without its end", "[Empty]", "empty", "k", "[Empty]\r\nk=v\r\n"},
        {"empty file", "", "Size", "Left", "[Size]\r\nLeft=v\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetValue(c.content, c.section, c.key, "v"), c.written) << c.name;
}

TEST(IniTextWrite, LineBreaksCannotBreakTheFile)
{
    // Each CR and each LF becomes one space, so a CR LF gives two. Kept as they are, the breaks in
    // the value would put [Size] on a line of its own, where it would be read as a header.
    const std::string file = SetValue("[A]\r\nz=1\r\n", "A\r\n[B", "k\nx", "one\r\ntwo\rthree\n[Size]");
    EXPECT_EQ(file, "[A]\r\nz=1\r\n\r\n[A  [B]\r\nk x=one  two three [Size]\r\n");
    EXPECT_EQ(FindValue(file, "A  [B", "k x"), "one  two three [Size]");
    EXPECT_EQ(FindValue(file, "Size", "k"), std::nullopt);
}

TEST(IniTextWrite, WhatIsWrittenIsReadBack)
{
    // Awkward starting points: the section absent or present twice, keys above the first header,
    // NUL bytes, near misses such as [A]]. Whichever line counts as the header, writer and reader
    // have to agree on it, or the value written would not be the one found.
    const std::string contents[] = {"",
                                    "[A]",
                                    "[a]\r\n[A]\r\nk=old\r\n",
                                    "k=outside\n[A]\n\n\n",
                                    "\r\r\n\n[A]\rk\r=",
                                    "[A]\n[B]\nk=1\n[A]\nk=2\n",
                                    std::string("\0[A]\0\n\0k=\0\n", 12),
                                    "[A]]\n[[A]\nk=no\n[A] trailing\nk=no\n"};
    for (const std::string& content : contents) {
        const std::string written = SetValue(content, "A", "k", "  new value ");
        EXPECT_EQ(FindValue(written, "a", "K"), "new value") << content;
        // Writing the same value again must not change a byte, for instance by adding a second k
        // line.
        EXPECT_EQ(SetValue(written, "A", "k", "  new value "), written) << content;
    }
}

// Several keys set in one pass give what setting them one after another gives.
TEST(IniTextWrite, SeveralKeysAsOneAfterAnother)
{
    const std::string contents[] = {"",
                                    "[A]",
                                    "[A]\nb=1\nz=9",
                                    "x=0\n[a]\r\nB=1\r\n\r\n;c\r\n\r\n[C]\rk=1\r",
                                    "[A]\nc=1\n[A]\nb=2\n",
                                    "[B]\r\nk=1\r\n\r\n"};
    // The last set names b twice, the second time as B with blanks around it. Both mean the same
    // key, so "last" replaces "first" and no second line is added.
    const IniValues valueSets[] = {
        {{"b", "2"}, {"c", "3"}},
        {{"new", " v "}, {"B", "x"}, {"other", "y"}},
        {{"b", "first"}, {" B ", "last"}, {"c\r\n", "one\ntwo"}},
    };
    for (const std::string& content : contents)
        for (const IniValues& values : valueSets) {
            std::string oneByOne = content;
            for (const auto& [key, value] : values)
                oneByOne = SetValue(oneByOne, "A", key, value);
            EXPECT_EQ(SetValues(content, "A", values), oneByOne) << content;
        }
    // With no keys nothing is touched; even the missing line end stays missing.
    EXPECT_EQ(SetValues("[A]\nk=1", "A", {}), "[A]\nk=1");
}

namespace {
// Gives each test its own settings folders. The scratch member is built before SetUp and destroyed
// after TearDown, so the folders are in place both for StartIni and for StopIni.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override { StartIni(); }
    void TearDown() override { StopIni(); }

    std::string userFile() const { return scratch.userDataFolder() + "settings.ini"; }
    std::string shippedFile() const { return scratch.appFolder() + "settings.ini"; }

    ScratchHome scratch;
};
} // namespace

TEST_F(IniTest, NoFileAnywhereGivesDefaultsAndTheFirstWriteCreatesTheUsersFile)
{
    EXPECT_EQ(IniFilePath(), userFile());
    EXPECT_EQ(ReadIniString("Size", "Left", "none"), "none");
    EXPECT_TRUE(ReadIniBool("Extension", "Check", true));
    EXPECT_EQ(ReadIniInt("Layout", "performanceForm X", -10000), -10000);
    WriteIniInt("Size", "Left", -20);
    WriteIniBool("Extension", "Check", false);
    WriteIniString("File History", "File1", "/home/u/quiz one.zeb");
    EXPECT_EQ(ReadBytes(userFile()), "[Size]\r\nLeft=-20\r\n\r\n[Extension]\r\nCheck=No\r\n\r\n"
                                         "[File History]\r\nFile1=/home/u/quiz one.zeb\r\n");
    EXPECT_EQ(ReadIniInt("size", "left", 0), -20);
    EXPECT_FALSE(ReadIniBool("Extension", "Check", true));
    EXPECT_EQ(ReadIniString("File History", "File1", ""), "/home/u/quiz one.zeb");
    // The rename leaves nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.userDataFolder()), fs::directory_iterator()), 1);
}

TEST_F(IniTest, ShippedFileServesReadsUntilTheFirstWrite)
{
    WriteBytes(shippedFile(), "[Options]\r\nReask Questions=No\r\n[Size]\r\nLeft=5\r\n");
    EXPECT_EQ(ReadIniString("Options", "Reask Questions", "Yes"), "No");
    EXPECT_EQ(ReadIniInt("Size", "Left", 0), 5);
    WriteIniInt("Size", "Top", 9);
    // The user's file now exists and holds only Top, so the shipped file is no longer asked: its
    // No and 5 give way to the defaults Yes and 0. The first write copies nothing over from the
    // shipped file.
    EXPECT_EQ(ReadIniString("Options", "Reask Questions", "Yes"), "Yes");
    EXPECT_EQ(ReadIniInt("Size", "Left", 0), 0);
    EXPECT_EQ(ReadIniInt("Size", "Top", 0), 9);
    EXPECT_EQ(ReadBytes(shippedFile()), "[Options]\r\nReask Questions=No\r\n[Size]\r\nLeft=5\r\n");
}

TEST_F(IniTest, NothingIsCached)
{
    WriteIniString("A", "k", "1");
    WriteBytes(userFile(), "[A]\nk=changed outside\n");
    EXPECT_EQ(ReadIniString("A", "k", ""), "changed outside");
    fs::remove(userFile());
    EXPECT_EQ(ReadIniString("A", "k", "gone"), "gone");
}

TEST_F(IniTest, TypedReads)
{
    WriteBytes(userFile(), "[B]\nyes=yes\nYES=x\nup=YES\nmixed= Yes \nno=no\nNO2=NO\none=1\ntrue=true\nempty=\n"
                               "[I]\nminus=-\nplus=+5\nsuffix=5x\ninner=1 2\nbig=2147483648\nsmall=-2147483649\n"
                               "max=2147483647\nmin=-2147483648\nzero=-0\nneg=-20\npadded= 0012 \nhex=0x10\n");
    // Yes and no count in upper or lower case. 1, true, an empty value and an absent key give back
    // the default, which shows only when each key is read with both defaults.
    struct BoolRow {
        const char* key;
        bool whenTrue, whenFalse; // results with default true and default false
    } bools[] = {{"yes", true, true},   {"up", true, true},     {"mixed", true, true}, {"no", false, false},
                 {"NO2", false, false}, {"one", true, false},   {"true", true, false}, {"empty", true, false},
                 {"absent", true, false}};
    for (const BoolRow& row : bools) {
        EXPECT_EQ(ReadIniBool("B", row.key, true), row.whenTrue) << row.key;
        EXPECT_EQ(ReadIniBool("B", row.key, false), row.whenFalse) << row.key;
    }
    // Digits with an optional minus are taken, leading zeros included, so 0012 is 12. A plus sign,
    // a suffix, a hex prefix or a number one beyond the int32_t range, such as 2147483648, gives
    // the default 77, not a cut or clamped value.
    struct IntRow {
        const char* key;
        int32_t value;
    } ints[] = {{"minus", 77}, {"plus", 77},          {"suffix", 77},        {"inner", 77},
                {"big", 77},   {"small", 77},         {"max", 2147483647},  {"min", -2147483647 - 1},
                {"zero", 0},   {"neg", -20},          {"padded", 12},        {"hex", 77},
                {"absent", 77}};
    for (const IntRow& row : ints)
        EXPECT_EQ(ReadIniInt("I", row.key, 77), row.value) << row.key;
}

TEST_F(IniTest, RefusedWritesThrowAndLeaveTheFileAlone)
{
    WriteIniString("A", "k", "1");
    ::chmod(userFile().c_str(), 0444);
    try {
        WriteIniString("A", "k", "2");
        FAIL() << "no error";
    } catch (const IniWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + userFile());
    }
    EXPECT_EQ(ReadIniString("A", "k", ""), "1");
    // A read finds nothing under an empty section or a blank key, so a write to either is refused
    // rather than lost.
    EXPECT_THROW(WriteIniString("", "k", "v"), IniWriteError);
    EXPECT_THROW(WriteIniString("A", " \r\n", "v"), IniWriteError);

    fs::remove(userFile());
    fs::create_directory(userFile());
    EXPECT_THROW(WriteIniInt("A", "k", 3), IniWriteError);
    EXPECT_EQ(ReadIniInt("A", "k", 5), 5);
    fs::remove(userFile());
    // remove takes away a folder only when it is empty, so settings.ini had to go first.
    fs::remove(scratch.userDataFolder());
    EXPECT_THROW(WriteIniBool("A", "k", true), IniWriteError); // the folder went away after start
}

TEST_F(IniTest, RewriteKeepsPermissionsAndLinks)
{
    WriteBytes(scratch.root() / "real.ini", "[A]\r\nk=1\r\n");
    ::chmod((scratch.root() / "real.ini").c_str(), 0640);
    // settings.ini is only a link here. The new content must reach real.ini, with its mode 0640
    // kept; renaming a new file over the link itself would leave real.ini with the old value.
    fs::create_symlink(scratch.root() / "real.ini", userFile());
    WriteIniString("A", "k", "2");
    EXPECT_TRUE(fs::is_symlink(userFile()));
    EXPECT_EQ(ReadBytes(scratch.root() / "real.ini"), "[A]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(scratch.root() / "real.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniTest, SettingsThatAreNoFileAreNeitherWaitedForNorReplaced)
{
    ASSERT_EQ(::mkfifo(userFile().c_str(), 0644), 0); // no writer: reading it must not wait for one
    EXPECT_EQ(ReadIniString("A", "k", "default"), "default");
    EXPECT_THROW(WriteIniString("A", "k", "1"), IniWriteError);
    fs::remove(userFile());

    // Reading /dev/zero would never come to an end, so the kind of file has to be known before its
    // content is read.
    fs::create_symlink("/dev/zero", userFile());
    EXPECT_EQ(ReadIniString("A", "k", "default"), "default");
    EXPECT_THROW(WriteIniString("A", "k", "1"), IniWriteError);
    EXPECT_TRUE(fs::is_symlink(userFile()));
    fs::remove(userFile());

    // A link naming nothing: what it should name is not created behind the user's back.
    fs::create_symlink(scratch.root() / "elsewhere.ini", userFile());
    EXPECT_THROW(WriteIniString("A", "k", "1"), IniWriteError);
    EXPECT_FALSE(fs::exists(scratch.root() / "elsewhere.ini"));
    // The one entry is the link itself, so the refused write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.userDataFolder()), fs::directory_iterator()), 1);
}

TEST_F(IniTest, HostileFileIsReadAndKept)
{
    std::string hostile = "[A]\r\n" + std::string(1 << 20, 'x') + "\r\n=\r\n[\r\n]\r\n\xFF\xFE\r\nk=" +
                          std::string(100000, 'v') + "\r\n";
    WriteBytes(userFile(), hostile);
    EXPECT_EQ(ReadIniString("A", "k", ""), std::string(2047, 'v'));
    WriteIniString("A", "other", "1");
    const std::string after = ReadBytes(userFile());
    // The limit of 2047 applies to what a read returns, not to the file. The added line other=1
    // with its CR LF is 9 bytes, and everything before it must be the old content, all 100000
    // characters of k included.
    EXPECT_EQ(after.substr(0, after.size() - 9), hostile);
    EXPECT_EQ(after.substr(after.size() - 9), "other=1\r\n");
}

TEST_F(IniTest, SeveralKeysAreWrittenTogetherOrNotAtAll)
{
    WriteBytes(userFile(), "[Layout]\r\nf X=1\r\n[Other]\r\nkept=yes\r\n");
    WriteIniStrings("Layout", {{"f Maximized", "No"}, {"f X", "10"}, {"f Y", "20"}});
    // f X is changed in place; the two new keys go to the end of the section in the order given.
    EXPECT_EQ(ReadBytes(userFile()),
              "[Layout]\r\nf X=10\r\nf Maximized=No\r\nf Y=20\r\n[Other]\r\nkept=yes\r\n");

    const std::string before = ReadBytes(userFile());
    // The second key is blank, so the first must not be written either. The comparison with before
    // at the end covers all three refused calls.
    EXPECT_THROW(WriteIniStrings("Layout", {{"f X", "1"}, {" ", "2"}}), IniWriteError);
    EXPECT_THROW(WriteIniStrings("", {{"f X", "1"}}), IniWriteError);
    ::chmod(userFile().c_str(), 0444);
    try {
        WriteIniStrings("Layout", {{"f X", "1"}, {"f Y", "2"}});
        FAIL() << "no error";
    } catch (const IniWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + userFile());
    }
    EXPECT_EQ(ReadBytes(userFile()), before);
}

// An update sees what a reading would see: the shipped settings until the user's own file exists.
TEST_F(IniTest, UpdateSeesTheStoredSection)
{
    WriteBytes(shippedFile(), "[List]\r\nFile1=/shipped.zeb\r\n");
    // Moves the stored File1 down to File2 and puts a new file first. A key that is not stored
    // looks up as nullopt.
    const auto appendToList = [](const IniLookup& stored) {
        const std::string first = stored("File1").value_or("none");
        EXPECT_EQ(stored("File9"), std::nullopt);
        return IniValues{{"File1", "/new.zeb"}, {"File2", first}};
    };
    UpdateIniSection("list", appendToList);
    // The user's file did not exist yet, so the header takes the caller's spelling, list, and
    // File2 comes from the shipped file.
    EXPECT_EQ(ReadBytes(userFile()), "[list]\r\nFile1=/new.zeb\r\nFile2=/shipped.zeb\r\n");
    UpdateIniSection("List", appendToList);
    EXPECT_EQ(ReadIniString("List", "File2", ""), "/new.zeb");

    const std::string before = ReadBytes(userFile());
    UpdateIniSection("List", [](const IniLookup&) { return IniValues{}; });
    EXPECT_EQ(ReadBytes(userFile()), before);
}

// Another instance replacing the settings meanwhile: this write waits for it and keeps what it wrote.
TEST_F(IniTest, WriteWaitsForAnotherInstanceWriting)
{
    WriteIniString("Size", "Left", "1");
    OtherProcess other([this](OtherProcess& self) {
        // The lock is taken before tell, so once await returns, the write below meets a lock that
        // is already held.
        const FileLock lock(userFile(), FileLock::Exclusive);
        self.tell();
        // Slow, so that a write that did not wait would be done before this one.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return lock.held() && ReplaceFile(userFile(), "[Size]\r\nLeft=1\r\nTop=2\r\n") ? 0 : 1;
    });
    ASSERT_TRUE(other.await());
    // This write has to read the file after it has got the lock. Had it read earlier, it would put
    // back a file without Top; had it not waited at all, the other process would overwrite Width.
    WriteIniString("Size", "Width", "3");
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(ReadBytes(userFile()), "[Size]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\n");
}
