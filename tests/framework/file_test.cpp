/*
 * Checks, on a real file system, how whole files are read, replaced and locked, and how leftover
 * temporary files are cleared. The fixture gives a test a scratch folder with a "files" subfolder;
 * the test fills it with raw system calls, makes the call under test, then compares the result,
 * bytes, mode bits and sorted folder listing, so a stray file shows up as a failure. Permission
 * checks run inside RunUnprivileged, and the lock test trades signals with a second process in a
 * fixed order. Process-wide settings such as the umask and the file size limit are put back before
 * results are checked.
 */
#include "framework/fwkFile.h"
#include "framework/fwkIni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/other_process.h"
#include "support/scratch_support.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits, so results
// compare directly with values like 0640. It follows links; if stat fails, the failure is reported
// and the zeroed struct gives 0.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The names in a folder, sorted, to show what a call left behind.
std::string listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorting is by byte, so names starting with a dot
    // come first.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// Lets a mismatch print as a word instead of a number. The "?" is reached only by a value that is
// none of the listed results.
const char* nameOf(FileReadResult result)
{
    switch (result) {
    case FileReadResult::Ok:
        return "Ok";
    case FileReadResult::Missing:
        return "Missing";
    case FileReadResult::Unreadable:
        return "Unreadable";
    case FileReadResult::NotRegular:
        return "NotRegular";
    case FileReadResult::TooLarge:
        return "TooLarge";
    }
    return "?";
}

class FileTest : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return scratch.root() / "files" / name; }
    void SetUp() override { fs::create_directory(scratch.root() / "files"); }

    ScratchHome scratch;
};

} // namespace

TEST_F(FileTest, ReadWholeFileCases)
{
    WriteBytes(at("text"), "line one\r\nline two");
    WriteBytes(at("empty"), "");
    WriteBytes(at("ten"), "0123456789");
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0); // no writer: opening it to read would wait forever
    fs::create_symlink(at("text"), at("link to text"));
    fs::create_symlink("/dev/zero", at("link to zero"));
    fs::create_symlink(at("nothing"), at("dangling"));
    fs::create_symlink(at("fifo"), at("link to fifo"));

    // The cap is inclusive: ten bytes pass with a cap of 10 and fail with 9. A path below a
    // regular file counts as Missing, while a dangling link is Unreadable because the link itself
    // exists.
    const struct {
        std::string path;
        size_t cap;
        FileReadResult result;
        std::string bytes;
    } rows[] = {
        {at("text"), 100, FileReadResult::Ok, "line one\r\nline two"},
        {at("link to text"), 100, FileReadResult::Ok, "line one\r\nline two"},
        {at("empty"), 0, FileReadResult::Ok, ""},
        {at("ten"), 10, FileReadResult::Ok, "0123456789"},
        {at("ten"), 9, FileReadResult::TooLarge, ""},
        {at("missing"), 100, FileReadResult::Missing, ""},
        {at("ten") / "below a file", 100, FileReadResult::Missing, ""},
        {at("dangling"), 100, FileReadResult::Unreadable, ""},
        {at("folder"), 100, FileReadResult::NotRegular, ""},
        {at("fifo"), 100, FileReadResult::NotRegular, ""},
        {at("link to fifo"), 100, FileReadResult::NotRegular, ""},
        {"/dev/zero", 100, FileReadResult::NotRegular, ""},
        {at("link to zero"), 100, FileReadResult::NotRegular, ""},
        // Reports no size and has more: the cap is found while reading.
        {"/proc/self/status", 100, FileReadResult::TooLarge, ""},
    };
    for (const auto& row : rows) {
        // Starts non-empty so that appending to the output, or leaving old bytes in it after a
        // failure, breaks the comparison.
        std::string bytes = "left over";
        EXPECT_STREQ(nameOf(ReadWholeFile(row.path, row.cap, bytes)), nameOf(row.result)) << row.path;
        EXPECT_EQ(bytes, row.bytes) << row.path;
    }

    std::string status;
    // The same file reads fully under a cap of 1048576 bytes, so the TooLarge above came from the
    // cap. Finding a later line shows that reading goes on although the reported size is 0.
    ASSERT_EQ(ReadWholeFile("/proc/self/status", 1 << 20, status), FileReadResult::Ok);
    EXPECT_NE(status.find("\nUmask:"), std::string::npos);
}

TEST_F(FileTest, ReadWholeFileWithoutPermission)
{
    // Root can read a file of mode 0, so as root this check would prove nothing.
    RunUnprivileged({scratch.root()}, [&] {
        WriteBytes(at("secret"), "x");
        ::chmod(at("secret").c_str(), 0);
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(at("secret"), 100, bytes), FileReadResult::Unreadable);
    });
}

TEST_F(FileTest, ReplaceFileWritesNewAndKeepsModes)
{
    // 0666 with the bits of 027 cleared is 0640. The mask belongs to the whole process, so it is
    // restored before the assertion, which may leave the test early.
    const mode_t oldMask = ::umask(027);
    const bool created = ReplaceFile(at("new"), "fresh");
    ::umask(oldMask);
    ASSERT_TRUE(created);
    EXPECT_EQ(ReadBytes(at("new")), "fresh");
    EXPECT_EQ(modeOf(at("new")), 0640u) << "0666 less the umask";

    // 0604 differs from the 0644 a new file gets under the common umask 022, so a lost mode would
    // be noticed.
    WriteBytes(at("kept"), "old");
    ::chmod(at("kept").c_str(), 0604);
    // The explicit length, 3 + 1 + 5 = 9, carries the bytes past the zero; built from the literal
    // alone, the string would end at "new".
    ASSERT_TRUE(ReplaceFile(at("kept"), std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadBytes(at("kept")), std::string("new\0bytes", 9));
    EXPECT_EQ(modeOf(at("kept")), 0604u);
    ASSERT_TRUE(ReplaceFile(at("kept"), ""));
    EXPECT_EQ(ReadBytes(at("kept")), "");
    EXPECT_EQ(listing(scratch.root() / "files"), "kept new") << "no temporary file left";
}

TEST_F(FileTest, ReplaceFileFollowsLinksAndKeepsThem)
{
    fs::create_directory(scratch.root() / "dotfiles");
    const fs::path real = scratch.root() / "dotfiles" / "real";
    WriteBytes(real, "old");
    ::chmod(real.c_str(), 0640);
    // A relative link to a relative link to the file.
    fs::create_symlink("../dotfiles/real", scratch.root() / "files" / "middle");
    // Each relative target counts from the folder holding its link: link leads to files/middle,
    // and that to ../dotfiles/real. Resolving them from the working directory would miss the file.
    fs::create_symlink("middle", at("link"));

    ASSERT_TRUE(ReplaceFile(at("link"), "new"));
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_TRUE(fs::is_symlink(at("middle")));
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(listing(scratch.root() / "dotfiles"), "real");
    EXPECT_EQ(listing(scratch.root() / "files"), "link middle");
}

TEST_F(FileTest, ReplaceFileRefusals)
{
    // A rename over a file needs write permission on its folder, not on the file, so replacing
    // that way would succeed here unless the file's own mode is checked first.
    WriteBytes(at("read-only"), "old");
    ::chmod(at("read-only").c_str(), 0444);
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_symlink(at("nothing"), at("dangling"));
    fs::create_symlink(scratch.root() / "no folder" / "file", at("into a missing folder"));
    // This link names itself, so following it must end in an error, not go on forever.
    fs::create_symlink("loop", at("loop"));

    for (const char* name : {"read-only", "folder", "fifo", "dangling", "into a missing folder", "loop"})
        EXPECT_FALSE(ReplaceFile(at(name), "new")) << name;
    EXPECT_FALSE(ReplaceFile((scratch.root() / "no folder" / "file").string(), "new"));

    // Nothing changed, nothing was created: not what the dangling link names, no temporary file.
    EXPECT_EQ(ReadBytes(at("read-only")), "old") << "read-only even for root";
    EXPECT_EQ(modeOf(at("read-only")), 0444u);
    EXPECT_TRUE(fs::is_empty(at("folder")));
    EXPECT_EQ(listing(scratch.root() / "files"), "dangling fifo folder into a missing folder loop read-only");
    EXPECT_FALSE(fs::exists(scratch.root() / "no folder"));

    // Write bits the user does not have: the owner's bit is what counts for the owner.
    RunUnprivileged({scratch.root()}, [&] {
        // 0466 gives the owner read only, but group and others read and write. A test for just any
        // write bit would wrongly let this through.
        WriteBytes(at("others may write"), "old");
        ::chmod(at("others may write").c_str(), 0466);
        EXPECT_FALSE(ReplaceFile(at("others may write"), "new"));
        EXPECT_EQ(ReadBytes(at("others may write")), "old");
    });
}

TEST_F(FileTest, FailedWriteLeavesOldFileAndNoTemporaryFile)
{
    WriteBytes(at("file"), "old contents");
    // A file size limit makes the write of the temporary file fail halfway.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again. Of the 10000 bytes, no
    // more than 4096 fit.
    small.rlim_cur = 4096;
    // Crossing the limit raises SIGXFSZ, which by default ends the process; ignored, it becomes an
    // ordinary write error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool replaced = ReplaceFile(at("file"), std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(replaced);
    EXPECT_EQ(ReadBytes(at("file")), "old contents");
    EXPECT_EQ(listing(scratch.root() / "files"), "file");
}

TEST_F(FileTest, StaleTemporaryFilesGoAndLiveOnesStay)
{
    const fs::path folder = scratch.root() / "files";
    // Only the first two names should go. The others each miss the pattern in one way: no marker,
    // no leading dot, three characters at the end instead of six, or a character that is neither
    // letter nor digit.
    for (const char* name : {".settings.ini.zeb-tmp-AbC123", ".performance.dat.zeb-tmp-x9Y8z7", ".settings.ini.a1B2c3",
                             "settings.ini", "plain.zeb-tmp-abcdef", ".a.zeb-tmp-abc", ".a.zeb-tmp-abcde!"})
        WriteBytes(folder / name, "x");
    // This folder and the link below have fitting names but are not regular files, so they stay.
    fs::create_directory(folder / ".folder.zeb-tmp-abcdef");
    fs::create_symlink(folder / "settings.ini", folder / ".link.zeb-tmp-abcdef");

    // Another instance still writing: it holds the lock on its temporary file.
    WriteBytes(folder / ".settings.ini.zeb-tmp-LiVe00", "half");
    const int live = ::open((folder / ".settings.ini.zeb-tmp-LiVe00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // flock belongs to the open file description, so a lock held here also blocks a separate open
    // in this same process. It must stay open until the cleanup has run, as closing it drops the
    // lock.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    RemoveStaleTemporaryFiles(folder.string() + "/");
    ::close(live);
    EXPECT_EQ(listing(folder), ".a.zeb-tmp-abc .a.zeb-tmp-abcde! .folder.zeb-tmp-abcdef .link.zeb-tmp-abcdef "
                               ".settings.ini.a1B2c3 .settings.ini.zeb-tmp-LiVe00 plain.zeb-tmp-abcdef settings.ini");
    EXPECT_TRUE(fs::exists(folder / "settings.ini"));
}

TEST_F(FileTest, StartingTheSettingsClearsStaleTemporaryFiles)
{
    fs::create_directories(scratch.userDataFolder());
    // Relies on userDataFolder() ending in a slash; otherwise the file would land beside the
    // folder and the emptiness check would prove nothing.
    WriteBytes(scratch.userDataFolder() + ".performance.dat.zeb-tmp-Qw3rTy", "half a history");
    StartIni();
    StopIni();
    EXPECT_TRUE(fs::is_empty(scratch.userDataFolder()));
}

TEST_F(FileTest, FileLockExcludesAnotherProcess)
{
    using namespace std::chrono_literals;
    const std::string path = at("performance.dat").string();
    const struct Row {
        FileLock::Kind other;
        FileLock::Kind mine;
        bool shared;
    } rows[] = {
        {FileLock::Exclusive, FileLock::Exclusive, false},
        {FileLock::Exclusive, FileLock::Shared, false},
        {FileLock::Shared, FileLock::Exclusive, false},
        {FileLock::Shared, FileLock::Shared, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "other " << row.other << ", mine " << row.mine);
        // The other process takes the lock, tells, and holds on until told. The parent's timed try
        // therefore always meets a held lock. Exit code 1 means the lock was not obtained, 2 that
        // the parent's signal never came.
        OtherProcess other([&](OtherProcess& self) {
            const FileLock lock(path, row.other, 0ms);
            if (!lock.held())
                return 1;
            self.tell();
            // Holds on until told, then lets go a little later, while the parent is already waiting.
            if (!self.await())
                return 2;
            std::this_thread::sleep_for(50ms);
            return 0;
        });
        ASSERT_TRUE(other.started());
        ASSERT_TRUE(other.await());
        {
            const FileLock mine(path, row.mine, 100ms);
            EXPECT_EQ(mine.state(), row.shared ? FileLock::State::Held : FileLock::State::Busy);
        }
        other.tell();
        // With no time limit passed, this wait has to outlast the 50 ms for which the other
        // process still holds the lock.
        const FileLock waited(path, row.mine);
        EXPECT_TRUE(waited.held());
        EXPECT_EQ(other.finish(), 0);
    }
}

TEST_F(FileTest, FileLockCases)
{
    using namespace std::chrono_literals;
    // A second lock in the same process waits like anyone else's.
    {
        const FileLock first(at("a").string(), FileLock::Shared);
        ASSERT_TRUE(first.held());
        EXPECT_EQ(FileLock(at("b").string(), FileLock::Exclusive, 10ms).state(), FileLock::State::Busy)
            << "one lock for the whole folder";
    }
    // The temporary lock is released at the end of this statement, so it cannot disturb the steps
    // that follow.
    EXPECT_TRUE(FileLock(at("a").string(), FileLock::Exclusive, 0ms).held()) << "let go with its object";
    // The lock is the folder's: the file may be missing or replaced, and nothing is left behind.
    ASSERT_TRUE(ReplaceFile(at("a"), "x"));
    EXPECT_EQ(listing(scratch.root() / "files"), "a");
    // There is no folder to lock here, which is reported apart from Busy, where another holder is
    // in the way.
    EXPECT_EQ(FileLock(at("missing/a").string(), FileLock::Exclusive).state(), FileLock::State::Unavailable);
}
