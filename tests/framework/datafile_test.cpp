// fwkDataFile: archives, patch folders, disk names, handles and the read-ahead buffer.
#include <gtest/gtest.h>

#include "datafile_support.h"
#include "framework/fwkDataFile.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "support/scratch_support.h"
#include "support/memory_limit.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <random>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace datafile_test;

namespace {

class DataFile : public ::testing::Test {
protected:
    void SetUp() override { SetCommandLine("/usr/bin/marvoke-zeb", {}); }
    void TearDown() override { StopDataFile(); }
    void Start() { StartDataFileAt(folder); }
    // Opens `name`, reads it whole and closes it; "<none>" when the open fails.
    std::string Contents(const std::string& name)
    {
        const int32_t h = OpenDataFile(name);
        if (h == 0)
            return "<none>";
        std::string text = ReadAll(h, 3);
        CloseDataFile(h);
        return text;
    }
    void Archive(const std::string& fileName, const std::vector<ArchiveEntry>& entries,
                 const ArchiveOptions& options = {})
    {
        WriteBytes(folder + fileName, MakeArchive(entries, options));
    }

    // Another scratch folder, ending with '/', removed with the test.
    std::string ExtraFolder() { return extraFolders.emplace_back().folder(); }

    ScratchFolder scratch;
    const std::string folder = scratch.folder();
    std::list<ScratchFolder> extraFolders;
};

} // namespace

// --- Disk names ---------------------------------------------------------------------------------------

TEST_F(DataFile, WithoutArchivesRelativeNamesComeFromTheDataFolderAndAbsoluteNamesAsTheyAre)
{
    WriteBytes(folder + "pic.bmp", "loose");
    const std::string other = ExtraFolder();
    WriteBytes(other + "elsewhere.bmp", "absolute");
    Start();
    EXPECT_EQ(Contents("pic.bmp"), "loose");
    EXPECT_EQ(Contents(other + "elsewhere.bmp"), "absolute");
    EXPECT_EQ(Contents("elsewhere.bmp"), "<none>");
    EXPECT_EQ(Contents("missing.bmp"), "<none>");
}

TEST_F(DataFile, TheProgramsDataFolderIsTheApplicationFolder)
{
    WriteBytes(folder + "pic.bmp", "beside the program");
    OverrideAppFolder(folder);
    StartDataFile();
    OverrideAppFolder("");
    EXPECT_EQ(Contents("pic.bmp"), "beside the program");
}

TEST_F(DataFile, BackslashIsAFolderSeparatorOnDisk)
{
    WriteBytes(folder + "pics/sub/a.gif", "GIF");
    Start();
    EXPECT_EQ(Contents("pics\\sub\\a.gif"), "GIF");
    EXPECT_EQ(Contents("pics/sub\\a.gif"), "GIF");
    EXPECT_EQ(Contents(folder + "pics\\sub\\a.gif"), "GIF");
}

TEST_F(DataFile, DiskNamesFallBackToACaseInsensitiveMatch)
{
    WriteBytes(folder + "Pics/Photo.BMP", "photo");
    WriteBytes(folder + "same.txt", "lower");
    WriteBytes(folder + "SAME.TXT", "upper");
    Start();
    EXPECT_EQ(Contents("pics\\photo.bmp"), "photo");
    EXPECT_EQ(Contents("PICS/PHOTO.bmp"), "photo");
    EXPECT_EQ(Contents(folder + "PICS/photo.Bmp"), "photo");
    // The exact name wins over the other case; two case-only variants resolve to the first in ordinal order.
    EXPECT_EQ(Contents("same.txt"), "lower");
    EXPECT_EQ(Contents("SAME.TXT"), "upper");
    EXPECT_EQ(Contents("Same.txt"), "upper");
    EXPECT_EQ(Contents("pics\\photo.bmp\\"), "<none>");
}

TEST_F(DataFile, AFolderNeverCountsAsAFile)
{
    std::filesystem::create_directories(folder + "pics");
    std::filesystem::create_directories(folder + "Other");
    WriteBytes(folder + "other", "a file named like a folder");
    Start();
    EXPECT_EQ(OpenDataFile("pics"), 0);
    EXPECT_EQ(OpenDataFile("PICS"), 0);
    EXPECT_EQ(OpenDataFile(folder), 0);
    EXPECT_EQ(OpenDataFile(""), 0);
    EXPECT_EQ(OpenDataFile(std::string("other\0.bmp", 10)), 0); // never the file "other"
    // The case-insensitive match skips the folder "Other" and finds the file "other".
    EXPECT_EQ(Contents("OTHER"), "a file named like a folder");
}

TEST_F(DataFile, OnlyRegularFilesAreOpened)
{
    ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
    Start();
    EXPECT_EQ(OpenDataFile("fifo"), 0); // would block forever if opened as a file
    EXPECT_EQ(OpenDataFile("/dev/zero"), 0);
}

TEST_F(DataFile, NamesWithAColonOrTwoLeadingSeparatorsAreAbsolute)
{
    WriteBytes(folder + "a:b.txt", "colon");
    WriteBytes(folder + "x.txt", "x");
    Start();
    // Full paths, so not looked for in the data folder.
    EXPECT_EQ(Contents("a:b.txt"), "<none>");
    EXPECT_EQ(Contents("/" + folder + "x.txt"), "x"); // "//tmp/..." is "/tmp/..."
    std::string twoBackslashes = "\\\\" + folder.substr(1) + "x.txt";
    EXPECT_EQ(Contents(twoBackslashes), "x");
    // One leading backslash is not absolute: data folder + name.
    EXPECT_EQ(Contents("\\x.txt"), "x");
}

// --- Archives -------------------------------------------------------------------------------------------

TEST_F(DataFile, ANameInAnArchiveAndOnDiskIsReadFromTheArchive)
{
    Archive("data.gfa", {{"pics\\a.bmp", "archived"}});
    WriteBytes(folder + "pics/a.bmp", "on disk");
    Start();
    EXPECT_EQ(Contents("pics\\a.bmp"), "archived");
    EXPECT_EQ(Contents("PICS\\A.BMP"), "archived"); // archive lookups ignore the case of a to z
    // Slash and backslash differ inside archives: this one comes from the disk.
    EXPECT_EQ(Contents("pics/a.bmp"), "on disk");
}

TEST_F(DataFile, TheArchiveWhoseUpperCasedNameSortsFirstWins)
{
    // Ordinal order of the disk names would put "Z.GFA" before "m.gfa"; the upper-cased names decide.
    Archive("Z.GFA", {{"x.txt", "from Z"}});
    Archive("m.gfa", {{"x.txt", "from m"}, {"only-m.txt", "m only"}});
    Archive("B.gFa", {{"y.txt", "from B"}});
    Archive("b2.gfa", {{"y.txt", "from b2"}});
    Start();
    EXPECT_EQ(Contents("x.txt"), "from m");
    EXPECT_EQ(Contents("y.txt"), "from B");
    EXPECT_EQ(Contents("only-m.txt"), "m only");
}

TEST_F(DataFile, WithinOneArchiveTheFirstOfEqualNamesWins)
{
    Archive("a.gfa", {{"dup.txt", "first"}, {"DUP.TXT", "second"}});
    Start();
    EXPECT_EQ(Contents("dup.txt"), "first");
}

TEST_F(DataFile, VersionHighByteMustBeZeroOrOne)
{
    auto version = [](uint8_t low, uint8_t high) {
        ArchiveOptions options;
        options.versionLow = low;
        options.versionHigh = high;
        return options;
    };
    Archive("a.gfa", {{"v512.txt", "no"}}, version(0, 2));
    Archive("b.gfa", {{"v261.txt", "yes"}}, version(5, 1));
    Archive("c.gfa", {{"vff.txt", "no"}}, version(0, 0xFF));
    ArchiveOptions lowerMagic;
    lowerMagic.magic = "doroz";
    Archive("d.gfa", {{"magic.txt", "no"}}, lowerMagic);
    Start();
    EXPECT_EQ(Contents("v512.txt"), "<none>");
    EXPECT_EQ(Contents("v261.txt"), "yes");
    EXPECT_EQ(Contents("vff.txt"), "<none>");
    EXPECT_EQ(Contents("magic.txt"), "<none>");
}

TEST_F(DataFile, ExtraHeaderBytesAreSkippedModulo256)
{
    Archive("a.gfa", {{"twelve.txt", "12", 12}, {"nine.txt", "9", 9}, {"zero.txt", "0", 0},
                      {"plain.txt", "10"}, {"max.txt", "255", 255}});
    Start();
    EXPECT_EQ(Contents("twelve.txt"), "12");
    EXPECT_EQ(Contents("nine.txt"), "9"); // 9 - 10 mod 256 = 255 bytes skipped
    EXPECT_EQ(Contents("zero.txt"), "0"); // 246 bytes skipped
    EXPECT_EQ(Contents("plain.txt"), "10");
    EXPECT_EQ(Contents("max.txt"), "255");
}

TEST_F(DataFile, ATruncatedDirectoryKeepsTheEntriesReadBeforeTheFault)
{
    // Cut inside the third entry's name; the first two point into the header, which survives the cut.
    const std::string bytes = MakeArchive({{"one.txt", "", 10, 0, 5}, {"two.txt", "", 10, 1, 3}, {"three.txt", "3"}});
    const size_t cut = 11 + (11 + 7) + (11 + 7) + 11 + 4;
    WriteBytes(folder + "a.gfa", bytes.substr(0, cut));
    Start();
    EXPECT_EQ(Contents("one.txt"), "DOROZ");
    EXPECT_EQ(Contents("two.txt"), "ORO");
    EXPECT_EQ(Contents("three.txt"), "<none>");
}

TEST_F(DataFile, AnEntryCountOfTwoBillionInASmallFileCostsNothing)
{
    ArchiveOptions huge;
    huge.count = 2000000000;
    Archive("a.gfa", {{"one.txt", "1"}, {"two.txt", "22"}}, huge);
    ArchiveOptions negative;
    negative.count = -5;
    Archive("b.gfa", {{"neg.txt", "n"}}, negative);
    Start();
    // The data area is read as further entries until the data runs out; the real entries stay.
    EXPECT_EQ(Contents("one.txt"), "1");
    EXPECT_EQ(Contents("two.txt"), "22");
    EXPECT_EQ(Contents("neg.txt"), "<none>");
}

TEST_F(DataFile, HostileOffsetsAndSizesNeverReachOutsideTheArchive)
{
    const std::string tail = "TAIL";
    std::vector<ArchiveEntry> entries = {
        {"negative-offset", "", 10, -4, 8},
        {"negative-size", "", 10, 0, -1},
        {"min-size", "", 10, 0, INT32_MIN},
        {"beyond", "", 10, 1000000, 10},
        {"max-offset", "", 10, INT32_MAX, INT32_MAX},
        {"partly-outside", "", 10, 0, 1000000},
        {"tail", tail},
    };
    const std::string bytes = MakeArchive(entries);
    WriteBytes(folder + "a.gfa", bytes);
    Start();
    char buffer[64];
    for (const char* name : {"negative-offset", "negative-size", "min-size", "beyond", "max-offset"}) {
        const int32_t h = OpenDataFile(name);
        ASSERT_NE(h, 0) << name;
        EXPECT_EQ(ReadDataFileBytes(h, buffer, 64), 0) << name;
        EXPECT_FALSE(ReadDataFile(h, buffer, 1)) << name;
        EXPECT_GE(DataFileSize(h), 0) << name;
        EXPECT_TRUE(SeekDataFile(h, INT32_MAX)) << name;
        EXPECT_EQ(ReadDataFileBytes(h, buffer, 64), 0) << name;
        CloseDataFile(h);
    }
    // Only the part inside the archive: exactly the archive's bytes, and the read ends.
    const int32_t h = OpenDataFile("partly-outside");
    EXPECT_EQ(DataFileSize(h), 1000000);
    EXPECT_EQ(ReadAll(h, 7), bytes);
    EXPECT_EQ(ReadDataFileBytes(h, buffer, 64), 0);
    ASSERT_TRUE(SeekDataFile(h, int32_t(bytes.size()) - 2));
    EXPECT_EQ(ReadDataFileBytes(h, buffer, 64), 2);
    EXPECT_EQ(std::string(buffer, 2), "IL");
    CloseDataFile(h);
}

TEST_F(DataFile, ReadingPastAnEntryNeverReturnsTheBytesThatFollowIt)
{
    Archive("a.gfa", {{"ten.bin", "0123456789"}, {"next.bin", "ABCDEFGHIJ"}});
    Start();
    const int32_t h = OpenDataFile("ten.bin");
    ASSERT_NE(h, 0);
    char buffer[16] = {};
    EXPECT_EQ(ReadDataFileBytes(h, buffer, 16), 10);
    EXPECT_EQ(std::string(buffer, 16), std::string("0123456789") + std::string(6, '\0'));
    EXPECT_TRUE(DataFileEof(h));
    ASSERT_TRUE(SeekDataFile(h, 0));
    EXPECT_FALSE(ReadDataFile(h, buffer, 16));
    CloseDataFile(h);
}

TEST_F(DataFile, SeekingInAnArchiveEntry)
{
    Archive("a.gfa", {{"e.bin", "abcdefghij"}});
    Start();
    const int32_t h = OpenDataFile("e.bin");
    char c = 0;
    ASSERT_TRUE(SeekDataFile(h, 5));
    ASSERT_TRUE(ReadDataFile(h, &c, 1));
    EXPECT_EQ(c, 'f');
    EXPECT_TRUE(SeekDataFile(h, 50)); // not compared with the size
    EXPECT_EQ(ReadDataFileBytes(h, &c, 1), 0);
    EXPECT_TRUE(DataFileEof(h));
    EXPECT_FALSE(SeekDataFile(h, -1)); // a negative position is refused
    EXPECT_TRUE(SeekDataFile(h, 9));
    EXPECT_FALSE(DataFileEof(h));
    ASSERT_TRUE(ReadDataFile(h, &c, 1));
    EXPECT_EQ(c, 'j');
    EXPECT_TRUE(DataFileEof(h));
    CloseDataFile(h);
}

TEST_F(DataFile, OpeningTheSameNameTwiceGivesIndependentFilesSharingOneArchiveFile)
{
    Archive("a.gfa", {{"x.bin", "0123456789"}});
    Start();
    const int32_t h1 = OpenDataFile("x.bin");
    const int32_t h2 = OpenDataFile("X.BIN");
    ASSERT_NE(h1, 0);
    ASSERT_NE(h2, h1);
    char a[4] = {}, b[4] = {};
    ASSERT_TRUE(ReadDataFile(h1, a, 3));
    ASSERT_TRUE(ReadDataFile(h2, b, 2));
    EXPECT_EQ(std::string(a, 3), "012");
    EXPECT_EQ(std::string(b, 2), "01");
    // With the archive gone from the folder, only the shared open archive file can serve the reads.
    std::filesystem::remove(folder + "a.gfa");
    CloseDataFile(h1);
    ASSERT_TRUE(ReadDataFile(h2, b, 3));
    EXPECT_EQ(std::string(b, 3), "234");
    EXPECT_EQ(ReadDataFileBytes(h1, a, 1), 0);
    CloseDataFile(h2);
    // Now the archive file is closed, and opening the entry again fails.
    EXPECT_EQ(OpenDataFile("x.bin"), 0);
}

TEST_F(DataFile, InterleavedReadsFromOneArchive)
{
    std::string big1(10000, '\0'), big2(9000, '\0');
    for (size_t i = 0; i < big1.size(); ++i)
        big1[i] = char(i * 7);
    for (size_t i = 0; i < big2.size(); ++i)
        big2[i] = char(i * 13 + 1);
    Archive("a.gfa", {{"one", big1}, {"two", big2}});
    Start();
    const int32_t h1 = OpenDataFile("one"), h2 = OpenDataFile("two");
    std::string r1, r2;
    char buffer[5];
    for (int i = 0; r1.size() < big1.size() || r2.size() < big2.size(); ++i) {
        const int32_t n1 = ReadDataFileBytes(h1, buffer, 1 + i % 5);
        r1.append(buffer, size_t(n1));
        const int32_t n2 = ReadDataFileBytes(h2, buffer, 1 + i % 3);
        r2.append(buffer, size_t(n2));
        ASSERT_LT(i, 20000);
    }
    EXPECT_EQ(r1, big1);
    EXPECT_EQ(r2, big2);
    CloseDataFile(h1);
    CloseDataFile(h2);
}

TEST_F(DataFile, ArchivesAreFoundWhateverTheCaseOfTheirExtension)
{
    Archive("lower.gfa", {{"l.txt", "l"}});
    Archive("UPPER.GFA", {{"u.txt", "u"}});
    Archive("not.gfax", {{"x.txt", "x"}});
    Archive("gfa", {{"y.txt", "y"}});
    std::filesystem::create_directories(folder + "folder.gfa");
    // Two archives whose names differ only in case are both read; their upper-cased names are equal, so
    // the one whose disk name sorts first in ordinal order comes first.
    Archive("twin.gfa", {{"t.txt", "lower twin"}, {"t1.txt", "1"}});
    Archive("TWIN.GFA", {{"t.txt", "upper twin"}, {"t2.txt", "2"}});
    Start();
    EXPECT_EQ(Contents("t.txt"), "upper twin");
    EXPECT_EQ(Contents("t1.txt"), "1");
    EXPECT_EQ(Contents("t2.txt"), "2");
    EXPECT_EQ(Contents("l.txt"), "l");
    EXPECT_EQ(Contents("u.txt"), "u");
    EXPECT_EQ(Contents("x.txt"), "<none>");
    EXPECT_EQ(Contents("y.txt"), "<none>");
}

TEST_F(DataFile, ArchivesAddedAfterStartAreNotSeenButDiskFilesAre)
{
    Start();
    Archive("late.gfa", {{"late.txt", "archived"}});
    WriteBytes(folder + "disk.txt", "disk");
    EXPECT_EQ(Contents("late.txt"), "<none>");
    EXPECT_EQ(Contents("disk.txt"), "disk");
}

// --- Handles --------------------------------------------------------------------------------------------

TEST_F(DataFile, HandlesAreNeverReusedAndFailedOpensOfExistingEntriesUseOneUp)
{
    Archive("a.gfa", {{"gone.txt", "g"}});
    WriteBytes(folder + "disk.txt", "d");
    Start();
    const int32_t h1 = OpenDataFile("disk.txt");
    EXPECT_EQ(h1, 1);
    CloseDataFile(h1);
    EXPECT_EQ(OpenDataFile("missing.txt"), 0); // not found: no handle used
    const int32_t h2 = OpenDataFile("disk.txt");
    EXPECT_EQ(h2, 2);
    // The archive entry exists but its archive cannot be opened: handle 3 is created and removed again,
    // and with no disk file the open fails.
    std::filesystem::remove(folder + "a.gfa");
    EXPECT_EQ(OpenDataFile("gone.txt"), 0);
    // Same again with a disk copy: handle 4 goes to the failed archive entry, 5 to the disk file.
    WriteBytes(folder + "gone.txt", "disk copy");
    const int32_t h5 = OpenDataFile("gone.txt");
    EXPECT_EQ(h5, 5);
    EXPECT_EQ(ReadAll(h5), "disk copy");
    CloseAllDataFiles();
    EXPECT_EQ(ReadAll(h2), "");
}

TEST_F(DataFile, AHandleThatNamesNoOpenFileDoesNothing)
{
    WriteBytes(folder + "f.txt", "abc");
    Start();
    const int32_t h = OpenDataFile("f.txt");
    CloseDataFile(h);
    for (int32_t bad : {0, -1, h, 99, INT32_MAX}) {
        char c = 'z';
        EXPECT_EQ(ReadDataFileBytes(bad, &c, 1), 0);
        EXPECT_FALSE(ReadDataFile(bad, &c, 1));
        EXPECT_TRUE(ReadDataFile(bad, &c, 0));
        EXPECT_TRUE(DataFileEof(bad));
        EXPECT_EQ(DataFileSize(bad), 0);
        EXPECT_FALSE(SeekDataFile(bad, 0));
        CloseDataFile(bad);
        EXPECT_EQ(c, 'z');
    }
}

TEST_F(DataFile, ReadCountsBelowOneReadNothing)
{
    WriteBytes(folder + "f.txt", "abc");
    Start();
    const int32_t h = OpenDataFile("f.txt");
    char c = 'z';
    EXPECT_EQ(ReadDataFileBytes(h, &c, 0), 0);
    EXPECT_EQ(ReadDataFileBytes(h, &c, -5), 0);
    EXPECT_TRUE(ReadDataFile(h, &c, 0));
    EXPECT_FALSE(ReadDataFile(h, &c, -5));
    EXPECT_EQ(ReadAll(h), "abc");
    CloseDataFile(h);
}

// --- Disk files -------------------------------------------------------------------------------------------

TEST_F(DataFile, DiskFileEndAndSize)
{
    WriteBytes(folder + "f.txt", "abcdef");
    Start();
    const int32_t h = OpenDataFile("f.txt");
    EXPECT_EQ(DataFileSize(h), 6);
    EXPECT_FALSE(DataFileEof(h));
    char buffer[8];
    EXPECT_EQ(ReadDataFileBytes(h, buffer, 8), 6);
    EXPECT_TRUE(DataFileEof(h));
    ASSERT_TRUE(SeekDataFile(h, 2));
    EXPECT_FALSE(DataFileEof(h));
    ASSERT_TRUE(ReadDataFile(h, buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "cd");
    // The size is asked of the file system at every call.
    WriteBytes(folder + "f.txt", "abcdefghij");
    EXPECT_EQ(DataFileSize(h), 10);
    EXPECT_TRUE(SeekDataFile(h, 100));
    EXPECT_EQ(ReadDataFileBytes(h, buffer, 8), 0);
    EXPECT_TRUE(DataFileEof(h));
    EXPECT_FALSE(SeekDataFile(h, -1));
    CloseDataFile(h);
}

TEST_F(DataFile, EmptyFilesAndEntries)
{
    WriteBytes(folder + "empty.txt", "");
    Archive("a.gfa", {{"empty.bin", ""}});
    Start();
    for (const char* name : {"empty.txt", "empty.bin"}) {
        const int32_t h = OpenDataFile(name);
        ASSERT_NE(h, 0) << name;
        EXPECT_TRUE(DataFileEof(h)) << name;
        EXPECT_EQ(DataFileSize(h), 0) << name;
        char c;
        EXPECT_EQ(ReadDataFileBytes(h, &c, 1), 0) << name;
        CloseDataFile(h);
    }
}

// --- The read-ahead buffer against an obviously right model ------------------------------------------------

TEST_F(DataFile, RandomReadsAndSeeksMatchAPlainModel)
{
    std::mt19937 random(1234);
    std::string content(30000, '\0');
    for (char& c : content)
        c = char(random());
    WriteBytes(folder + "disk.bin", content);
    Archive("a.gfa", {{"filler", std::string(777, 'f')}, {"arch.bin", content}, {"after", "AFTER"}});
    Start();
    for (const char* name : {"disk.bin", "arch.bin"}) {
        const int32_t h = OpenDataFile(name);
        ASSERT_NE(h, 0) << name;
        EXPECT_EQ(DataFileSize(h), int32_t(content.size()));
        int64_t position = 0;
        std::vector<char> buffer(9000);
        for (int step = 0; step < 3000; ++step) {
            const int kind = int(random() % 20);
            if (kind == 0) {
                position = int64_t(random() % (content.size() + 100));
                ASSERT_TRUE(SeekDataFile(h, int32_t(position)));
            } else {
                const int32_t want = kind == 1 ? int32_t(random() % 9000) : int32_t(1 + random() % 4);
                const int64_t expected =
                    std::max<int64_t>(0, std::min<int64_t>(want, int64_t(content.size()) - position));
                const int32_t got = ReadDataFileBytes(h, buffer.data(), want);
                ASSERT_EQ(got, expected) << name << " step " << step;
                ASSERT_EQ(std::string(buffer.data(), size_t(got)), content.substr(size_t(std::min<int64_t>(position, int64_t(content.size()))), size_t(got)))
                    << name << " step " << step;
                position += got;
            }
            ASSERT_EQ(DataFileEof(h), position >= int64_t(content.size())) << name << " step " << step;
        }
        CloseDataFile(h);
    }
}

// --- Patch folders ------------------------------------------------------------------------------------------

TEST_F(DataFile, TheHighestPatchFolderHoldingTheFileWins)
{
    WriteBytes(folder + "pic.bmp", "unpatched");
    WriteBytes(folder + "Patch000001/pic.bmp", "patch 1");
    WriteBytes(folder + "patch000002/pic.bmp", "patch 2");
    WriteBytes(folder + "PATCH000003/other.bmp", "patch 3 other");
    WriteBytes(folder + "Patch000001/sub/deep.bmp", "deep 1");
    Start();
    EXPECT_EQ(Contents("pic.bmp"), "patch 2");
    EXPECT_EQ(Contents("SUB\\Deep.BMP"), "deep 1");
    EXPECT_EQ(Contents("other.bmp"), "patch 3 other");
}

TEST_F(DataFile, PatchFoldersAreSearchedFromTheHighestNumberAcrossEveryRangeOfNumbers)
{
    // Pairs of neighbours on both sides of multiples of 64, and the ends of the range: in each pair
    // the higher number wins, and the lower one is still searched when the higher lacks the file.
    struct Pair {
        int low, high;
    };
    const Pair pairs[] = {{1, 2}, {63, 64}, {127, 128}, {191, 640}, {999998, 999999}};
    int index = 0;
    for (const Pair& pair : pairs) {
        const std::string both = "both" + std::to_string(index) + ".bmp";
        const std::string lowOnly = "low" + std::to_string(index) + ".bmp";
        for (const int number : {pair.low, pair.high}) {
            const std::string digits = std::to_string(number);
            const std::string patch = "PATCH" + std::string(6 - digits.size(), '0') + digits;
            WriteBytes(folder + patch + "/" + both, digits);
            if (number == pair.low)
                WriteBytes(folder + patch + "/" + lowOnly, digits);
        }
        ++index;
    }
    Start();
    index = 0;
    for (const Pair& pair : pairs) {
        EXPECT_EQ(Contents("both" + std::to_string(index) + ".bmp"), std::to_string(pair.high));
        EXPECT_EQ(Contents("low" + std::to_string(index) + ".bmp"), std::to_string(pair.low));
        ++index;
    }
}

TEST_F(DataFile, OnlyElevenCharacterPatchNamesWithAPositiveNumberArePatchFolders)
{
    WriteBytes(folder + "x.bmp", "unpatched");
    for (const char* notPatch : {"Patch00009", "Patch000000", "PatchABCDEF", "Patch00001a", "Patch-00001",
                                 "Patch0000001", "Patc0000009", "XPatch000009"})
        WriteBytes(folder + notPatch + "/x.bmp", notPatch);
    Start();
    EXPECT_EQ(Contents("x.bmp"), "unpatched");
}

TEST_F(DataFile, PatchEntriesInArchives)
{
    // The archive's patch 4 holds a.txt; its slash entry makes patch 5 known but is never found itself.
    Archive("p.gfa", {{"PATCH000004\\a.txt", "archive patch 4"},
                      {"patch000005/b.txt", "slash entry"},
                      {"a.txt", "archive unpatched"},
                      {"PATCH000000\\c.txt", "not a patch"},
                      {"PATCH00000X\\c.txt", "not a patch either"}});
    WriteBytes(folder + "b.txt", "disk b");
    WriteBytes(folder + "c.txt", "disk c");
    Start();
    EXPECT_EQ(Contents("a.txt"), "archive patch 4");
    EXPECT_EQ(Contents("b.txt"), "disk b");
    EXPECT_EQ(Contents("c.txt"), "disk c");
    // Patch 5 is known (from the slash entry): a folder made for it after start is searched.
    WriteBytes(folder + "PATCH000005/b.txt", "late patch 5");
    EXPECT_EQ(Contents("b.txt"), "late patch 5");
}

TEST_F(DataFile, AtOnePatchLevelTheArchiveCopyWinsOverTheDiskCopy)
{
    Archive("p.gfa", {{"PATCH000001\\pic.bmp", "archive copy"}});
    WriteBytes(folder + "Patch000001/pic.bmp", "disk copy");
    WriteBytes(folder + "pic.bmp", "unpatched");
    Start();
    EXPECT_EQ(Contents("pic.bmp"), "archive copy");
}

TEST_F(DataFile, AHigherPatchOnDiskBeatsALowerPatchInAnArchive)
{
    Archive("p.gfa", {{"PATCH000001\\pic.bmp", "archive patch 1"}});
    WriteBytes(folder + "Patch000002/PIC.BMP", "disk patch 2");
    Start();
    EXPECT_EQ(Contents("pic.bmp"), "disk patch 2");
}

TEST_F(DataFile, FullPathsAreReadFromTheDiskOnly)
{
    const std::string quizzes = ExtraFolder();
    const std::string full = quizzes + "a.bmp"; // "/tmp/.../a.bmp"
    WriteBytes(full, "quiz folder");
    WriteBytes(folder + "PATCH000001" + full, "disk patch");
    WriteBytes(folder + "PATCH000001/C:/pics/b.bmp", "disk patch");
    WriteBytes(folder + "PATCH000001/rel.bmp", "disk patch");
    Archive("p.gfa", {{full, "archive"},
                      {"PATCH000002\\" + full, "archive patch"},
                      {"C:\\pics\\b.bmp", "archive"},
                      {"PATCH000002\\C:\\pics\\b.bmp", "archive patch"},
                      {"\\\\server\\b.bmp", "archive"}});
    Start();
    EXPECT_EQ(Contents(full), "quiz folder");
    EXPECT_EQ(Contents("/" + full), "quiz folder");
    EXPECT_EQ(Contents("C:\\pics\\b.bmp"), "<none>");
    EXPECT_EQ(Contents("\\\\server\\b.bmp"), "<none>");
    // The same patch folders still serve a relative name.
    EXPECT_EQ(Contents("rel.bmp"), "disk patch");
}

// --- What a directory may cost ---------------------------------------------------------------------------

TEST_F(DataFile, ManyPatchFolderNamesInAnArchiveAreListedQuickly)
{
    // 300,000 patch folders named highest first, the way that made a sorted insert quadratic (over a
    // minute), one of them twice and one also on disk: each is listed once, and the highest holding a
    // file wins.
    std::vector<ArchiveEntry> entries;
    for (int number = 999999; number > 699999; --number)
        entries.emplace_back("PATCH" + std::to_string(number) + "\\X.BMP", std::to_string(number));
    entries.emplace_back("PATCH950000/Y.BMP", "slash entry");
    entries.emplace_back("PATCH000001\\Y.BMP", "y 1");
    Archive("a.gfa", entries);
    WriteBytes(folder + "Patch950000/y.bmp", "disk y 950000");
    const auto started = std::chrono::steady_clock::now();
    Start();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(Contents("x.bmp"), "999999");
    EXPECT_EQ(Contents("y.bmp"), "disk y 950000");
}

TEST_F(DataFile, ADirectoryPastItsLimitsIsRefusedWholeWithALogLine)
{
    std::optional<ScopedEnv> xdg(std::in_place, "XDG_DATA_HOME", ExtraFolder());
    StartLog();
    const std::string log = LogFilePath();

    const int64_t lastBytes = 11 + 8; // a last entry with an eight-character name
    struct Case {
        const char* archive;
        const char* last;
        int64_t entries; // filler entries
        int64_t bytes;   // filler bytes
        bool refused;
    };
    const int64_t maxEntries = kMaxArchiveDirectoryEntries;
    const int64_t maxBytes = kMaxArchiveDirectoryBytes;
    const int64_t bigEntries = (maxBytes - lastBytes + 65545) / 65546; // as few as the bytes allow
    const Case cases[] = {
        {"n-at.gfa", "n-at.txt", maxEntries - 1, 11 * (maxEntries - 1), false},
        {"n-over.gfa", "n-ov.txt", maxEntries, 11 * maxEntries, true},
        {"b-at.gfa", "b-at.txt", bigEntries, maxBytes - lastBytes, false},
        {"b-over.gfa", "b-ov.txt", bigEntries, maxBytes - lastBytes + 1, true},
    };
    for (const Case& c : cases)
        WriteFillerArchive(folder + c.archive, {c.entries, c.bytes, c.last, {}, 0});
    // Two billion entries claimed, then a hole of 4 GiB: 257 bytes make an empty entry there.
    WriteFillerArchive(folder + "holes.gfa", {0, 0, "", 0x7FFFFFFF, uint64_t(4) << 30});
    Archive("plain.gfa", {{"plain.txt", "plain"}});

    const auto started = std::chrono::steady_clock::now();
    Start();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    for (const Case& c : cases)
        EXPECT_EQ(Contents(c.last), c.refused ? "<none>" : "DOROZ") << c.archive;
    EXPECT_EQ(Contents("plain.txt"), "plain");
    StopLog();
    xdg.reset();

    std::istringstream text(ReadBytes(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    const std::string limits = "its directory passes " + std::to_string(maxEntries) + " entries or " +
                               std::to_string(maxBytes) + " bytes.\r";
    const std::vector<std::string> expected = {
        "Archive \"b-over.gfa\" skipped: " + limits,
        "Archive \"holes.gfa\" skipped: " + limits,
        "Archive \"n-over.gfa\" skipped: " + limits,
    };
    EXPECT_EQ(std::vector<std::string>(lines.end() - std::min<ptrdiff_t>(3, ptrdiff_t(lines.size())), lines.end()),
              expected);
}

#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer's own reservations break under a memory limit
namespace {
// Starts the unit on `folder` with `spareMiB` MiB of address space to spare and exits with 0 when that
// took under 10 s, the plain archive beside the hostile one still serves "plain.txt", nothing serves
// "skipped.txt", and the log (when one was started) holds `logLine`.
[[noreturn]] void StartWithLittleMemory(const std::string& folder, rlim_t spareMiB, const std::string& logLine = "")
{
    LimitAddressSpaceToRoom(size_t(spareMiB) << 20);
    const auto started = std::chrono::steady_clock::now();
    StartDataFileAt(folder);
    const bool quick = std::chrono::steady_clock::now() - started < std::chrono::seconds(10);
    const int32_t h = OpenDataFile("plain.txt");
    const bool served = ReadAll(h) == "plain";
    const bool skipped = OpenDataFile("skipped.txt") == 0;
    const bool logged = logLine.empty() || ReadBytes(LogFilePath()).find(logLine + "\r\n") != std::string::npos;
    std::_Exit(quick && served && skipped && logged ? 0 : 1);
}
} // namespace

// "DOROZ", version 0, two billion entries claimed, then a hole: once 17 s and 589 MB at 4 GiB, and an
// abort at 16 GiB.
TEST_F(DataFile, SparseArchivesClaimingTwoBillionEntriesCostLittleTimeAndMemory)
{
    Archive("plain.gfa", {{"plain.txt", "plain"}});
    for (const uint64_t size : {uint64_t(4) << 30, uint64_t(16) << 30}) {
        SCOPED_TRACE(size);
        WriteFillerArchive(folder + "holes.gfa", {0, 0, "", 0x7FFFFFFF, size});
        EXPECT_EXIT(StartWithLittleMemory(folder, 64), ::testing::ExitedWithCode(0), "");
    }
}

// A directory within the limits that does not fit in the memory left is skipped the same way, and the
// program goes on.
TEST_F(DataFile, ADirectoryThatDoesNotFitInMemoryIsSkippedWithALogLine)
{
    // A fresh process: memory that earlier tests freed would still be there for the taking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScopedEnv xdg("XDG_DATA_HOME", ExtraFolder());
    StartLog();
    Archive("plain.gfa", {{"plain.txt", "plain"}});
    const int64_t bytes = kMaxArchiveDirectoryBytes - (11 + 11); // 32 MiB of names with "skipped.txt"
    WriteFillerArchive(folder + "names.gfa", {(bytes + 65545) / 65546, bytes, "skipped.txt", {}, 0});
    EXPECT_EXIT(StartWithLittleMemory(folder, 16, "Archive \"names.gfa\" skipped: its directory does not fit in memory."),
                ::testing::ExitedWithCode(0), "");
    StopLog();
}
#endif

// --- The log ---------------------------------------------------------------------------------------------------

TEST_F(DataFile, WithLogLowEveryOpenFromDiskIsLoggedWithItsResolvedName)
{
    std::optional<ScopedEnv> xdg(std::in_place, "XDG_DATA_HOME", ExtraFolder());
    SetCommandLine("/usr/bin/marvoke-zeb", {"-LOGLOW", "-ver"});
    StartLog();
    const std::string log = LogFilePath();

    WriteBytes(folder + "pic.bmp", "p");
    WriteBytes(folder + "sub/x.gif", "x");
    WriteBytes(folder + "Patch000001/patched.bmp", "patched");
    Archive("a.gfa", {{"arch.bmp", "a"}});
    Start();
    EXPECT_EQ(Contents("pic.bmp"), "p");
    EXPECT_EQ(Contents("SUB\\X.GIF"), "x");
    EXPECT_EQ(Contents("patched.bmp"), "patched");
    EXPECT_EQ(Contents("arch.bmp"), "a");
    EXPECT_EQ(Contents("missing.bmp"), "<none>");
    StopLog();
    xdg.reset();

    ASSERT_FALSE(log.empty());
    std::istringstream text(ReadBytes(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (line.find("fwkDataFile") != std::string::npos || line.rfind("File ", 0) == 0)
            lines.push_back(line);
    const std::vector<std::string> expected = {
        "    fwkDataFile - Version 1.0\r",
        "File \"pic.bmp\" read from disk.\r",
        "File \"SUB\\X.GIF\" read from disk.\r",
        "File \"PATCH000001\\patched.bmp\" read from disk.\r",
    };
    EXPECT_EQ(lines, expected);
}
