/*
 * Checks the general helpers: command line switches, integer and list functions on strings, the
 * version record, and the choice of the application, user data and desktop folders. The folder
 * tests build a ScratchHome first and then alter the environment, the command line, the version
 * record or files on disk before asking for a folder. Their common thread is the fallback: when
 * the user data folder cannot be named or made, the application folder is returned instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "framework/fwkUtilities.h"
#include "platform/VersionInfo.h"
#include "support/scratch_support.h"

namespace fs = std::filesystem;

TEST(UtilitiesSwitches, MatchAnyLetterCaseButOnlyTheWholeWord)
{
    ScratchHome scratch;
    // "/ver" and "startinfo" are there to be rejected: the leading dash is part of a switch, so
    // neither another prefix nor a bare word matches.
    SetCommandLine("/opt/zeb/marvoke-zeb", {"quiz.zeb", "-UserDataInApp", "-LOGTODESKTOP", "/ver", "startinfo"});
    EXPECT_TRUE(HasSwitch("-userdatainapp"));
    EXPECT_TRUE(HasSwitch("-logToDesktop"));
    EXPECT_FALSE(HasSwitch("-ver"));
    EXPECT_FALSE(HasSwitch("-startinfo"));
    EXPECT_FALSE(HasSwitch("-logLow"));
}

TEST(UtilitiesSwitches, TheProgramPathIsNotAParameter)
{
    ScratchHome scratch;
    // The program path is spelled like a switch here, to show that it is kept apart from the
    // parameters.
    SetCommandLine("-ver", {});
    EXPECT_FALSE(HasSwitch("-ver"));
    const char* argv[] = {"/opt/zeb/marvoke-zeb", "-VER", "file name.zeb"};
    SetCommandLine(3, argv);
    EXPECT_TRUE(HasSwitch("-ver"));
    // Parameters keep their letter case and spaces; case is ignored only when a switch is looked
    // up.
    EXPECT_EQ(CommandLineParameters(), (std::vector<std::string>{"-VER", "file name.zeb"}));
}

TEST(UtilitiesText, IntegerStrings)
{
    struct Row {
        const char* text;
        // An integer is an optional minus and at least one digit. A positive one has no minus and
        // a digit other than 0, so "007" passes and "000000" does not. The twenty-digit row is
        // beyond 64 bits, so the text has to be judged by its characters and not by conversion.
        bool integer, positive;
    } rows[] = {
        {"", false, false},     {"-", false, false},    {"-12", true, false},  {"007", true, true},
        {"1-2", false, false},  {"+5", false, false},   {" 5", false, false},  {"5 ", false, false},
        {"0", true, false},     {"000000", true, false}, {"000001", true, true}, {"-1", true, false},
        {"-0", true, false},    {"--1", false, false},  {"12a", false, false}, {"99999999999999999999", true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsIntegerString(row.text), row.integer) << '"' << row.text << '"';
        EXPECT_EQ(IsPositiveInteger(row.text), row.positive) << '"' << row.text << '"';
    }
}

TEST(UtilitiesText, OrdinalStableSorts)
{
    std::vector<std::string> names = {"beta", "Beta", "b", "alpha", "\xE9t\xE9", "Alpha", "beta"};
    SortStringsAscending(names);
    // Order goes by unsigned byte value: capitals come before small letters, "b" before "beta" as
    // its prefix, and E9 after all ASCII. With signed bytes the E9 name would come first.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "alpha", "b", "beta", "beta", "\xE9t\xE9"}));
    SortStringsDescending(names);
    EXPECT_EQ(names, (std::vector<std::string>{"\xE9t\xE9", "beta", "beta", "b", "alpha", "Beta", "Alpha"}));
}

TEST(UtilitiesText, ListAndBufferHelpers)
{
    EXPECT_TRUE(StringInList("b", {"a", "b"}));
    EXPECT_FALSE(StringInList("B", {"a", "b"}));
    EXPECT_FALSE(StringInList("a", {}));
    const char buffer[] = {'a', 'b', '\0', 'c', '\0'};
    // Reading stops at the first NUL, so the "c" behind it is dropped.
    EXPECT_EQ(CharsToString(buffer), "ab");
    EXPECT_EQ(CharsToString(nullptr), "");
}

TEST(UtilitiesFolders, AppFolderIsTheProgramsFolder)
{
    const std::string folder = GetAppFolder();
    // Has to end the test on failure, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Compares the folders themselves and not their spelling, so a symbolic link or the trailing
    // '/' makes no difference.
    EXPECT_TRUE(fs::equivalent(folder, fs::path(GetExecutablePath()).parent_path()));
}

// A folder given to the program gets its trailing '/'; one that ends with '\\' is taken as it is.
TEST(UtilitiesFolders, OverriddenAppFolderEndsWithASeparator)
{
    for (const auto& [given, kept] : {std::pair<std::string, std::string>{"/data", "/data/"},
                                      {"/data/", "/data/"},
                                      {"C:\\data\\", "C:\\data\\"}}) {
        OverrideAppFolder(given);
        EXPECT_EQ(GetAppFolder(), kept) << given;
    }
    OverrideAppFolder("");
}

TEST(UtilitiesFolders, UserDataFolderIsCreatedUnderTheDataHome)
{
    ScratchHome scratch;
    EXPECT_EQ(GetUserDataFolder(), scratch.userDataFolder());
    EXPECT_TRUE(fs::is_directory(scratch.userDataFolder()));
}

TEST(UtilitiesFolders, DataHomeDefaultsToLocalShareAndIsCreated)
{
    ScratchHome scratch;
    // Without the variable, the XDG default of .local/share under HOME applies.
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetUserDataFolder(), scratch.home() + "/.local/share/Marvoke Studios/Marvoke ZEB/");
    setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ(GetUserDataFolder(), scratch.home() + "/.local/share/Marvoke Studios/Marvoke ZEB/");
    // Two nested levels that this test does not create; getting this path back and not the
    // application folder means they could be made. setenv copies the text, so the temporary path
    // may go away afterwards.
    setenv("XDG_DATA_HOME", (scratch.root() / "new" / "deeper").c_str(), 1);
    EXPECT_EQ(GetUserDataFolder(), (scratch.root() / "new" / "deeper").string() + "/Marvoke Studios/Marvoke ZEB/");
}

TEST(UtilitiesFolders, UserDataInAppSwitch)
{
    ScratchHome scratch;
    SetCommandLine(GetExecutablePath(), {"-USERDATAINAPP"});
    EXPECT_EQ(GetUserDataFolder(), scratch.appFolder());
    // The switch is decided before any folder is made, so nothing is left behind in the data home.
    EXPECT_FALSE(fs::exists(scratch.dataHome() + "/Marvoke Studios"));
}

TEST(UtilitiesFolders, VersionRecordNamesShapeTheUserDataFolder)
{
    ScratchHome scratch;
    // A company name that is present but empty drops out of the path, leaving the product folder
    // directly under the data home.
    ReplaceVersionRecord({{"CompanyName", ""}, {"ProductName", "Solo"}});
    EXPECT_EQ(GetUserDataFolder(), scratch.dataHome() + "/Solo/");

    // With no product name the path cannot be completed, so the result is the application folder
    // even though the company folder could be made.
    ReplaceVersionRecord({{"CompanyName", "Maker"}});
    EXPECT_EQ(GetUserDataFolder(), scratch.appFolder());
    EXPECT_TRUE(fs::is_directory(scratch.dataHome() + "/Maker")); // created on the way, as the shell would

    ReplaceVersionRecord({});
    EXPECT_EQ(GetUserDataFolder(), scratch.appFolder());
}

TEST(UtilitiesFolders, AFileInTheWayGivesTheAppFolder)
{
    ScratchHome scratch;
    WriteBytes(scratch.dataHome() + "/Marvoke Studios", "not a folder");
    EXPECT_EQ(GetUserDataFolder(), scratch.appFolder());
    // The first level is now made a real folder, so that the failure moves down to the product
    // level.
    fs::remove(scratch.dataHome() + "/Marvoke Studios");
    fs::create_directory(scratch.dataHome() + "/Marvoke Studios");
    WriteBytes(scratch.dataHome() + "/Marvoke Studios/Marvoke ZEB", "not a folder");
    EXPECT_EQ(GetUserDataFolder(), scratch.appFolder());
}

TEST(UtilitiesFolders, DataHomeThatCannotBeMadeGivesTheAppFolder)
{
    ScratchHome scratch;
    WriteBytes(scratch.root() / "plain", "x");
    // The parent is a regular file, so making the folder fails whatever rights the tests run with.
    setenv("XDG_DATA_HOME", (scratch.root() / "plain" / "data").c_str(), 1);
    EXPECT_EQ(GetUserDataFolder(), scratch.appFolder());
}

TEST(UtilitiesFolders, VersionRecordValues)
{
    ScratchHome scratch;
    EXPECT_EQ(GetVersionString("CompanyName"), "Marvoke Studios");
    EXPECT_EQ(GetVersionString("ProductName"), "Marvoke ZEB");
    EXPECT_EQ(GetVersionString("FileVersion"), "1.1.0.0");
    EXPECT_EQ(GetVersionString("ProductVersion"), "1.0.0.0");
    EXPECT_EQ(GetVersionString("FileDescription"), "Multiple choice quizzing application.");
    // Names in the record are matched with their letter case; an unknown name gives an empty
    // string, not an error.
    EXPECT_EQ(GetVersionString("productname"), "");
    EXPECT_EQ(GetVersionString("Comments"), "");
}

TEST(UtilitiesFolders, DesktopFromUserDirs)
{
    ScratchHome scratch;
    EXPECT_EQ(GetDesktopFolder(), scratch.home() + "/Desktop/"); // no user-dirs.dirs: the default, not created
    EXPECT_FALSE(fs::exists(scratch.home() + "/Desktop"));

    // The desktop entry comes last, so the comment and the other folder's entry have to be passed
    // over. $HOME stands for the scratch home here.
    WriteBytes(scratch.configHome() + "/user-dirs.dirs",
                   "# written by xdg-user-dirs-update\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(GetDesktopFolder(), scratch.home() + "/Schreibtisch/");

    // A relative path is ignored. The result is the default and not the earlier Schreibtisch, so
    // the file is read afresh on each call.
    WriteBytes(scratch.configHome() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"relative\"\r\n");
    EXPECT_EQ(GetDesktopFolder(), scratch.home() + "/Desktop/");

    unsetenv("XDG_CONFIG_HOME"); // falls back to ~/.config
    fs::create_directory(scratch.home() + "/.config");
    // An absolute path is taken as written, with a '/' added, and this test does not create the
    // folder.
    WriteBytes(scratch.home() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    EXPECT_EQ(GetDesktopFolder(), "/srv/desk/");
}
