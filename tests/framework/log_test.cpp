/*
 * Tests the log by what ends up in results.log. start() sets a command line and starts the log,
 * whose switches decide what is written and where; the tests then send messages or versions and
 * look at the file. Starting removes the log of an earlier run. The block with the start line and
 * the parameters comes at most once per run, either during the start, as with -startinfo, or
 * before the first message.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "support/scratch_support.h"

namespace fs = std::filesystem;

namespace {
class LogTest : public ::testing::Test {
protected:
    void TearDown() override { StopLog(); }

    void start(const std::vector<std::string>& parameters)
    {
        // The command line has to be set first, since StartLog acts on the switches in it; with
        // -startinfo it writes to the file during this very call.
        SetCommandLine(GetExecutablePath(), parameters);
        StartLog();
    }
    std::string logText() const { return ReadBytes(scratch.userDataFolder() + "results.log"); }
    static std::string startLine() { return "Application \"" + GetExecutablePath() + "\" started on "; }

    ScratchHome scratch;
};

const std::string kStarted = "\" started on ";

// The stamp varies; everything else of the first line is fixed.
std::string withoutStamp(std::string text)
{
    // Replaces what stands between kStarted and the first CR LF. If either is absent the text
    // comes back unchanged, so the comparison fails and shows what was there.
    const size_t start = text.find(kStarted);
    const size_t end = text.find("\r\n");
    if (start != std::string::npos && end != std::string::npos && end > start)
        text.replace(start + kStarted.size(), end - start - kStarted.size(), "STAMP");
    return text;
}

// The C locale's formats: "%x" is MM/DD/YY and "%X" is HH:MM:SS.
bool isCLocaleStamp(const std::string& stamp)
{
    // Each 9 stands for one digit, the other characters for themselves. Only the shape is checked,
    // so 99/99/99 would pass as a date. The sizes are compared first because the loop uses
    // positions of shape to index stamp.
    const std::string shape = "99/99/99 at 99:99:99";
    if (stamp.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '9' ? !(stamp[i] >= '0' && stamp[i] <= '9') : stamp[i] != shape[i])
            return false;
    return true;
}
} // namespace

TEST_F(LogTest, WithoutSwitchesNothingIsWrittenAndTheOldLogGoes)
{
    fs::create_directories(scratch.userDataFolder());
    WriteBytes(scratch.userDataFolder() + "results.log", "from the last run\r\n");
    start({"quiz.zeb", "-logLow2"});
    RegisterVersion("fwkOther - Version 2.0");
    EXPECT_EQ(LogFilePath(), scratch.userDataFolder() + "results.log");
    EXPECT_FALSE(fs::exists(LogFilePath()));
}

TEST_F(LogTest, StartInfoAloneWritesExactlyTheStartBlock)
{
    // The switch is recognized without regard to case but listed as it was typed.
    start({"-STARTINFO", "/quizzes/my quiz.zeb"});
    EXPECT_EQ(withoutStamp(logText()), startLine() + "STAMP\r\n"
                                                     "Parameters:\r\n"
                                                     "    -STARTINFO\r\n"
                                                     "    /quizzes/my quiz.zeb\r\n");
}

TEST_F(LogTest, VersionListFollowsTheStartBlockOnce)
{
    start({"-ver"});
    // The line for fwkLog comes without a call in this test. The heading is written once, so a
    // version registered after a message simply follows that message.
    RegisterVersion("fwkDataFile - Version 1.0");
    WriteLog("a message");
    RegisterVersion("fwkUtilities - Version 1.0");
    EXPECT_EQ(withoutStamp(logText()), startLine() + "STAMP\r\n"
                                                     "Parameters:\r\n"
                                                     "    -ver\r\n"
                                                     "Framework Versions:\r\n"
                                                     "    fwkLog - Version 1.0\r\n"
                                                     "    fwkDataFile - Version 1.0\r\n"
                                                     "a message\r\n"
                                                     "    fwkUtilities - Version 1.0\r\n");
}

TEST_F(LogTest, FirstMessageBringsTheStartBlockWithNoParameters)
{
    start({});
    EXPECT_FALSE(fs::exists(LogFilePath()));
    WriteLog("first");
    WriteLog("");
    WriteStartInfo(); // already written in this run: nothing more
    EXPECT_EQ(withoutStamp(logText()), startLine() + "STAMP\r\nParameters:\r\n    (None)\r\nfirst\r\n\r\n");
}

TEST_F(LogTest, StampUsesTheLocaleDateAndTimeFormats)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer. The stamp is written within start, so the old locale can be put back
    // straight after it.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    start({"-startinfo"});
    std::setlocale(LC_TIME, saved.c_str());
    const std::string text = logText();
    const size_t start = text.find(kStarted) + kStarted.size();
    EXPECT_TRUE(isCLocaleStamp(text.substr(start, text.find("\r\n") - start))) << text;
}

TEST_F(LogTest, LogToDesktop)
{
    fs::create_directories(scratch.home() + "/Desktop");
    WriteBytes(scratch.home() + "/Desktop/results.log", "old");
    start({"-logtodesktop"});
    EXPECT_EQ(LogFilePath(), scratch.home() + "/Desktop/results.log");
    EXPECT_FALSE(fs::exists(LogFilePath()));
    WriteLog("on the desktop");
    EXPECT_NE(ReadBytes(LogFilePath()).find("on the desktop\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch.userDataFolder() + "results.log"));
}

TEST_F(LogTest, LogToDesktopWithoutADesktopFolderWritesToTheUserDataFolder)
{
    // No ~/Desktop, and a user-dirs.dirs that names a desktop that does not exist: both fall back.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named in user-dirs.dirs" : "no user-dirs.dirs");
        if (named)
            WriteBytes(scratch.configHome() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
        // An old log is planted in both rounds, since the fallback folder must lose it too.
        fs::create_directories(scratch.userDataFolder());
        WriteBytes(scratch.userDataFolder() + "results.log", "old");
        start({"-logToDesktop", "-startinfo"});
        WriteLog("kept");
        EXPECT_EQ(LogFilePath(), scratch.userDataFolder() + "results.log");
        EXPECT_EQ(withoutStamp(logText()), startLine() + "STAMP\r\n"
                                                         "Parameters:\r\n"
                                                         "    -logToDesktop\r\n"
                                                         "    -startinfo\r\n"
                                                         "kept\r\n");
        EXPECT_FALSE(fs::exists(scratch.home() + "/Desktop"));
        EXPECT_FALSE(fs::exists(scratch.home() + "/Schreibtisch"));
        // Ends this round's run so that the next start begins a new one; TearDown then stops the
        // log once more.
        StopLog();
    }
}

TEST_F(LogTest, UnwritableLogIsSilent)
{
    // The log file's place is taken by a folder: every write is a no-op, and nothing goes elsewhere.
    fs::create_directories(scratch.home() + "/Desktop/results.log");
    // A folder with something in it cannot be removed like an old log file, so it stays in the
    // way.
    WriteBytes(scratch.home() + "/Desktop/results.log/keeps the folder", "");
    start({"-logToDesktop", "-startinfo", "-ver"});
    WriteLog("lost");
    EXPECT_EQ(LogFilePath(), scratch.home() + "/Desktop/results.log");
    EXPECT_TRUE(fs::is_directory(LogFilePath()));
    // The Desktop folder exists, so the log belongs there; a failed write does not move it to the
    // user data folder.
    EXPECT_FALSE(fs::exists(scratch.userDataFolder() + "results.log"));
}

TEST_F(LogTest, StartBlockIsTriedOncePerRun)
{
    start({});
    fs::create_directories(scratch.userDataFolder() + "results.log"); // a folder in the way
    WriteLog("lost");
    fs::remove(scratch.userDataFolder() + "results.log");
    WriteLog("after");
    // The failed attempt used up the start block, so the file holds the second message alone.
    EXPECT_EQ(logText(), "after\r\n");
}
