/*
 * Checks how the program becomes the desktop's default application for application/x-marvoke-zeb
 * files. The plain tests cover the pieces: environment variables turned into search folders,
 * mimeapps.list text read and edited, and desktop entry text built and read back. The
 * AssociationHome tests join these on a scratch tree, where ReadFileAssociation reports a state
 * from the lists and entries found, and RegisterFileAssociation changes the files until that state
 * is Ours. Most of them write files first, call one or both functions, then compare whole files
 * byte for byte, so spacing and line order in the written text matter.
 */
#include "framework/FileAssociation.h"
#include "platform/XdgFolders.h"
#include "support/scratch_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A home of its own: data and config folders, a system data folder, a PATH holding only fake database
// tools that write down how they were called, and a program file standing for this program.
class AssociationHome : public ::testing::Test {
protected:
    // Passes the scratch folders in twice, as a FileAssociationFolders value for the functions
    // that take one and as environment variables for code that looks there itself. The folder
    // names end in a slash, the form FileAssociationFoldersFromEnvironment gives. Only bin is
    // created here besides the program file; data, config, system and etc start out missing, and
    // some tests depend on that.
    void SetUp() override
    {
        root = scratch.path();
        fs::create_directories(root / "bin");
        folders = {(root / "data").string() + "/", (root / "config").string() + "/",
                   {(root / "system").string() + "/"}, {(root / "etc").string() + "/"}, {}};
        program = (root / "opt/zeb/marvoke-zeb").string();
        // Nothing else here creates opt/zeb, so this counts on WriteBytes making missing parent
        // folders, as do many tests below.
        makeProgram(program);
        dataEnv.emplace("XDG_DATA_HOME", (root / "data").string());
        configEnv.emplace("XDG_CONFIG_HOME", (root / "config").string());
        // Replaces the PATH instead of extending it, so that database tools installed on the
        // machine cannot be found and run by a test.
        pathEnv.emplace("PATH", (root / "bin").string());
    }
    // Drops the overrides in the reverse of the order they were set, while the scratch folder
    // object is still alive.
    void TearDown() override
    {
        pathEnv.reset();
        configEnv.reset();
        dataEnv.reset();
    }

    // The script appends its arguments, one to a line, and then its own name, all to one shared
    // file. A call with the arguments -q and /t thus leaves three lines: -q, /t and the tool's
    // name. Because each call appends, the file also shows the order in which different tools ran.
    // The path stands in single quotes in the script, so the scratch path must not hold one.
    void installFakeTool(const std::string& name)
    {
        const fs::path tool = root / "bin" / name;
        WriteBytes(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (root / "calls").string() + "'\necho " + name +
                            " >> '" + (root / "calls").string() + "'\n");
        // Without the execute bit the tool could not be started, and the test would see the same
        // as with no tool at all.
        fs::permissions(tool, fs::perms::owner_all);
    }

    // Gives a real file at the path, which the state check needs: an entry whose program does not
    // exist is reported as Stale.
    static void makeProgram(const fs::path& path)
    {
        WriteBytes(path, "#!/bin/sh\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path mimeApps() const { return root / "config" / "mimeapps.list"; }
    // The smallest list that names a default. It is also exactly what registering writes when no
    // mimeapps.list exists yet, so tests use it both as input and as the expected file.
    static std::string defaultFor(const std::string& app)
    {
        return "[Default Applications]\napplication/x-marvoke-zeb=" + app + "\n";
    }
    // The entry in the data home, which is found before the one in systemEntry() and hides it,
    // even when it is stale or unreadable.
    fs::path userEntry() const { return root / "data/applications" / kQuizDesktopEntry; }
    fs::path systemEntry() const { return root / "system/applications" / kQuizDesktopEntry; }

    // Declared first and so destroyed last, after the members that refer to paths inside it.
    ScratchFolder scratch;
    fs::path root;
    // Handed to the functions under test. Tests may change it before a call, as those that set
    // desktops do.
    FileAssociationFolders folders;
    std::string program;
    // Optional because the values depend on root, which is known only once SetUp runs.
    std::optional<ScopedEnv> dataEnv, configEnv, pathEnv;
};

} // namespace

TEST(FileAssociationFolders, FromEnvironment)
{
    struct Case {
        const char* name;
        // nullopt leaves the variable unset, while an empty string sets it to nothing; both must
        // lead to the same fallback.
        std::optional<std::string> data, config, home;
        std::string wantData, wantConfig;
    };
    // The results end in exactly one slash: "/x/data" gains one and "/x/config/" keeps its own. A
    // relative value counts as unset, so "rel/data" with the home "/home/u/" gives
    // "/home/u/.local/share/". When the home is relative too, there is nothing to build on and the
    // folder stays empty.
    const Case cases[] = {
        {"both set", "/x/data", "/x/config/", "/home/u", "/x/data/", "/x/config/"},
        {"unset falls back to home", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/",
         "/home/u/.config/"},
        {"relative ignored", "rel/data", "", "/home/u/", "/home/u/.local/share/", "/home/u/.config/"},
        {"relative home gives none", std::nullopt, std::nullopt, "rel/u", "", ""},
    };
    for (const Case& c : cases) {
        // Made anew in each round, so one case's variables are gone before the next case sets its
        // own.
        ScopedEnv data("XDG_DATA_HOME", c.data), config("XDG_CONFIG_HOME", c.config), home("HOME", c.home);
        const FileAssociationFolders folders = FileAssociationFoldersFromEnvironment();
        EXPECT_EQ(folders.dataHome, c.wantData) << c.name;
        EXPECT_EQ(folders.configHome, c.wantConfig) << c.name;
    }
    // Without $HOME the home folder comes from the password database.
    ScopedEnv data("XDG_DATA_HOME", std::nullopt), config("XDG_CONFIG_HOME", "/c"), home("HOME", std::nullopt);
    const FileAssociationFolders folders = FileAssociationFoldersFromEnvironment();
    // The expected value is worked out from HomeFolder(), as it depends on the account running the
    // tests. An account without a home folder must give an empty data home and not
    // "/.local/share/".
    EXPECT_EQ(folders.dataHome, HomeFolder().empty() ? "" : HomeFolder() + "/.local/share/");
    EXPECT_EQ(folders.configHome, "/c/");
}

TEST(FileAssociationFolders, SystemDataFolders)
{
    // Unset and empty both give the two standard folders. Otherwise the value is split at the
    // colons, keeping the order and dropping empty and relative parts: "/opt/share:rel/share::/x/"
    // leaves "/opt/share/" and "/x/".
    const struct {
        std::optional<std::string> value;
        std::vector<std::string> want;
    } cases[] = {
        {std::nullopt, {"/usr/local/share/", "/usr/share/"}},
        {"", {"/usr/local/share/", "/usr/share/"}},
        {"/opt/share:rel/share::/x/", {"/opt/share/", "/x/"}},
    };
    for (const auto& c : cases) {
        ScopedEnv dirs("XDG_DATA_DIRS", c.value);
        EXPECT_EQ(FileAssociationFoldersFromEnvironment().dataDirs, c.want) << c.value.value_or("(unset)");
    }
}

TEST(FileAssociationFolders, ConfigDirsAndDesktops)
{
    // Desktop names become the start of a file name, as in kde-mimeapps.list, so they are put in
    // lower case and a name with a slash is dropped, since it could lead out of the folder.
    // "::X-Cinnamon:../up:" thus leaves just "x-cinnamon". The config folders follow the same
    // splitting rules as the data folders, with /etc/xdg/ as the fallback.
    const struct {
        std::optional<std::string> configDirs, desktop;
        std::vector<std::string> wantConfigDirs, wantDesktops;
    } cases[] = {
        {std::nullopt, std::nullopt, {"/etc/xdg/"}, {}},
        {"", "", {"/etc/xdg/"}, {}},
        {"/a:rel::/b/", "KDE", {"/a/", "/b/"}, {"kde"}},
        {"/a", "ubuntu:GNOME", {"/a/"}, {"ubuntu", "gnome"}},
        {"/a", "::X-Cinnamon:../up:", {"/a/"}, {"x-cinnamon"}},
    };
    for (const auto& c : cases) {
        ScopedEnv dirs("XDG_CONFIG_DIRS", c.configDirs), desktop("XDG_CURRENT_DESKTOP", c.desktop);
        const FileAssociationFolders folders = FileAssociationFoldersFromEnvironment();
        EXPECT_EQ(folders.configDirs, c.wantConfigDirs) << c.configDirs.value_or("(unset)");
        EXPECT_EQ(folders.desktops, c.wantDesktops) << c.desktop.value_or("(unset)");
    }
}

TEST(FileAssociationMimeApps, ReadsTheDefaultGroupOnly)
{
    // The flag and the name are separate results because a key with an empty value is still found.
    // ReadFileAssociation depends on the difference: a found but empty default is Other, while no
    // key is Missing.
    struct Case {
        const char* name;
        std::string text;
        bool found;
        std::string app;
    };
    const std::string type = "application/x-marvoke-zeb";
    const Case cases[] = {
        {"empty file", "", false, ""},
        {"only added associations", "[Added Associations]\n" + type + "=other.desktop;\n", false, ""},
        {"default", "[Default Applications]\ntext/plain=ed.desktop\n" + type + "=other.desktop\n", true,
         "other.desktop"},
        {"first of a list", "[Default Applications]\n" + type + "=a.desktop;b.desktop;\n", true, "a.desktop"},
        {"blanks and CR LF", "[Default Applications]\r\n " + type + " = a.desktop \r\n", true, "a.desktop"},
        {"empty value", "[Default Applications]\n" + type + "=\n", true, ""},
        {"comment", "[Default Applications]\n#" + type + "=a.desktop\n", false, ""},
        {"prefix of another type", "[Default Applications]\n" + type + "-x=a.desktop\n", false, ""},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the wanted value, so a call that forgets to set the flag fails
        // the test in either direction.
        bool found = !c.found;
        EXPECT_EQ(FileAssociationDefaultApp(c.text, type, found), c.app) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST(FileAssociationMimeApps, SettingTheDefaultKeepsEveryOtherLine)
{
    struct Case {
        const char* name;
        std::string before, after;
    };
    const std::string ours = "t/z=ours.desktop";
    // A new line goes after the last filled line of the group, so the blank line before the next
    // group stays where it was. An existing key is replaced in its place, and further copies of it
    // in that group are dropped. Added lines take over the file's own line ends. Adding after an
    // unfinished last line ends that line first, or the two would run together; replacing such a
    // line adds no line end.
    const Case cases[] = {
        {"empty file", "", "[Default Applications]\n" + ours + "\n"},
        {"group appended after other groups", "[Added Associations]\ntext/plain=ed.desktop;\n",
         "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n" + ours + "\n"},
        {"added at the end of the group, before its blank line",
         "# mine\n[Default Applications]\ntext/html=web.desktop\n\n[Added Associations]\nx/y=a;\n",
         "# mine\n[Default Applications]\ntext/html=web.desktop\n" + ours + "\n\n[Added Associations]\nx/y=a;\n"},
        {"replaced where it stands", "[Default Applications]\na/b=1.desktop\nt/z=other.desktop\nc/d=2.desktop\n",
         "[Default Applications]\na/b=1.desktop\n" + ours + "\nc/d=2.desktop\n"},
        {"later duplicates dropped", "[Default Applications]\nt/z=x.desktop\na/b=1.desktop\nt/z=y.desktop\n",
         "[Default Applications]\n" + ours + "\na/b=1.desktop\n"},
        {"same key in another group untouched", "[Added Associations]\nt/z=x.desktop;\n[Default Applications]\n",
         "[Added Associations]\nt/z=x.desktop;\n[Default Applications]\n" + ours + "\n"},
        {"CR LF file stays CR LF", "[Default Applications]\r\na/b=1.desktop\r\n",
         "[Default Applications]\r\na/b=1.desktop\r\n" + ours + "\r\n"},
        {"no line end after the last line", "[Default Applications]\na/b=1.desktop",
         "[Default Applications]\na/b=1.desktop\n" + ours + "\n"},
        {"replaced last line keeps its missing line end", "[Default Applications]\nt/z=x.desktop",
         "[Default Applications]\n" + ours},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileAssociationWithDefaultApp(c.before, "t/z", "ours.desktop"), c.after) << c.name;
}

TEST(FileAssociationDesktopEntry, ExecPassesTheFileAsFirstArgument)
{
    struct Case {
        const char* name;
        std::string path;
        std::string exec; // the Exec line; empty: no entry at all
    };
    // Two layers of escaping meet here. Inside the quotes a double quote, backquote, dollar sign
    // or backslash gets a backslash before it, and the key file format then doubles each
    // backslash. So a quote in the path is written as two backslashes and a quote, and one
    // backslash becomes four. A percent sign is doubled so that it is not taken for a field code.
    // A line break would begin a new line of the entry, here a second Exec, so such a path gives
    // no entry.
    const Case cases[] = {
        {"plain", "/usr/lib/marvoke-zeb/marvoke-zeb", "Exec=\"/usr/lib/marvoke-zeb/marvoke-zeb\" %f"},
        {"blank", "/opt/My Apps/zeb", "Exec=\"/opt/My Apps/zeb\" %f"},
        {"reserved characters", "/a\"b`c$d/zeb", "Exec=\"/a\\\\\"b\\\\`c\\\\$d/zeb\" %f"},
        {"backslash", "/a\\b/zeb", "Exec=\"/a\\\\\\\\b/zeb\" %f"},
        {"percent", "/100%/zeb", "Exec=\"/100%%/zeb\" %f"},
        {"line break", "/a\nExec=evil/zeb", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const std::string entry = FileAssociationDesktopEntry(c.path);
        if (c.exec.empty()) {
            EXPECT_EQ(entry, "") << c.name;
            // With no entry there is no Exec line to look for and no path to read back.
            continue;
        }
        // The line ends on both sides make the search match a whole line, so extra text before or
        // after the command is noticed.
        EXPECT_NE(entry.find("\n" + c.exec + "\n"), std::string::npos) << c.name << ":\n" << entry;
        EXPECT_NE(entry.find("\nMimeType=application/x-marvoke-zeb;\n"), std::string::npos) << c.name;
        // Reading back must undo both layers of escaping, or a path with a quote or percent sign
        // would never compare equal to the running program.
        EXPECT_EQ(FileAssociationExecProgram(entry), c.path) << c.name << ": read back";
    }
}

TEST(FileAssociationDesktopEntry, ExecProgramOfOtherEntries)
{
    // The value is unescaped as a key file string first and as a quoted argument second. In the
    // "string escapes" case the first step turns \s into a blank and four backslashes into two,
    // and the second turns the two into one. In "escaped quote at the end" the first step leaves a
    // single backslash before the last quote, so the quote is never closed and no program is
    // given. The length passed in the last case is needed because the text begins with a zero
    // byte, where a plain literal would end.
    const struct {
        const char* name;
        std::string entry;
        std::string program; // empty: none
    } cases[] = {
        {"bare command", "[Desktop Entry]\nExec=marvoke-zeb %f\n", "marvoke-zeb"},
        {"unquoted path, no arguments", "[Desktop Entry]\nExec=/usr/bin/zeb\n", "/usr/bin/zeb"},
        {"string escapes", "[Desktop Entry]\nExec=\"/a\\sb\\\\\\\\c\" %U\n", "/a b\\c"},
        {"CR LF and blanks", "[Desktop Entry]\r\nExec = \"/p q\"\t%f \r\n", "/p q"},
        {"first Exec of the group", "[Desktop Entry]\nExec=/a\nExec=/b\n", "/a"},
        {"only in an action group", "[Desktop Entry]\nName=x\n[Desktop Action new]\nExec=/a\n", ""},
        {"no Exec", "[Desktop Entry]\nName=x\n", ""},
        {"empty Exec", "[Desktop Entry]\nExec=\n", ""},
        {"unclosed quote", "[Desktop Entry]\nExec=\"/a b %f\n", ""},
        {"text glued to the quote", "[Desktop Entry]\nExec=\"/a\"b %f\n", ""},
        {"field code as program", "[Desktop Entry]\nExec=%f\n", ""},
        {"escaped quote at the end", "[Desktop Entry]\nExec=\"/a\\\\\"\n", ""},
        {"not a key file", std::string("\0\xff[\n=\n\"", 7), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileAssociationExecProgram(c.entry), c.program) << c.name;
}

// The files installed with the program say the same as the ones the check writes.
TEST(FileAssociationDesktopEntry, InstalledFilesMatchTheRegisteredOnes)
{
    // ZEB_SOURCE_DIR has to be defined by the build and point at the source tree, as the resources
    // are read from there and not from an installed copy.
    const fs::path resources = fs::path(ZEB_SOURCE_DIR) / "resources";
    EXPECT_EQ(ReadBytes(resources / "marvoke-zeb.xml"), FileAssociationMimePackage());
    std::string installed = ReadBytes(resources / "marvoke-zeb.desktop.in");
    const std::string placeholder = "@ZEB_EXEC@";
    // Stops the test here when the placeholder is gone, as the replace below would throw on a
    // position of npos.
    ASSERT_NE(installed.find(placeholder), std::string::npos);
    // The replacement brings its own quotes, so whatever fills in the template must supply the
    // program already quoted and escaped.
    installed.replace(installed.find(placeholder), placeholder.size(), "\"/p\"");
    EXPECT_EQ(installed, FileAssociationDesktopEntry("/p"));
}

TEST_F(AssociationHome, StatesOfTheDefaultApplication)
{
    // With a good entry in place, the states below depend on the list alone.
    WriteBytes(userEntry(), FileAssociationDesktopEntry(program));
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Missing) << "no mimeapps.list";
    // Only the first name in the value counts: with "marvoke-zeb.desktop;ed.desktop;" the state is
    // Ours, and with the two swapped it is Other. An empty value is a choice too, so it gives
    // Other and not Missing.
    const struct {
        std::string text;
        FileAssociationState state;
    } cases[] = {
        {"[Default Applications]\ntext/plain=ed.desktop\n", FileAssociationState::Missing},
        // Desktop file IDs are case-sensitive.
        {"[Default Applications]\napplication/x-marvoke-zeb=MARVOKE-ZEB.Desktop\n", FileAssociationState::Other},
        {"[Default Applications]\napplication/x-marvoke-zeb=marvoke-zeb.desktop;ed.desktop;\n",
         FileAssociationState::Ours},
        {"[Default Applications]\napplication/x-marvoke-zeb=ed.desktop;marvoke-zeb.desktop;\n",
         FileAssociationState::Other},
        {"[Default Applications]\napplication/x-marvoke-zeb=\n", FileAssociationState::Other},
    };
    for (const auto& c : cases) {
        WriteBytes(mimeApps(), c.text);
        EXPECT_EQ(ReadFileAssociation(folders, program), c.state) << c.text;
    }
    // The file has to go first, because create_directories fails where a plain file stands.
    fs::remove(mimeApps());
    fs::create_directories(mimeApps());
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Unreadable) << "a folder in its place";
    // Without a config home there is no list of the user's to look at, which is reported as
    // Unreadable and not as Missing, although nothing failed to open.
    EXPECT_EQ(ReadFileAssociation(FileAssociationFolders{}, program), FileAssociationState::Unreadable)
        << "no home";
}

// Ours only when the entry the desktop finds for our exact ID starts this very program.
TEST_F(AssociationHome, OursMeansOurEntryStartsThisProgram)
{
    const fs::path other = root / "opt/other/quiz";
    makeProgram(other);
    // Holds a blank, quotes and a percent sign, so its entry needs both quoting and escapes; it is
    // used after the table.
    makeProgram(root / "My \"Apps\"/100%/zeb");
    fs::create_directories(root / "bin");
    fs::create_symlink(program, root / "bin/marvoke-zeb"); // as the installed bin/marvoke-zeb link
    // Names the link and not the program's real path, so it gives Ours only if links are resolved
    // before comparing. The same link is what the bare command "marvoke-zeb" leads to, since bin
    // is the whole PATH.
    const std::string linkEntry = "[Desktop Entry]\nType=Application\nExec=\"" + (root / "bin/marvoke-zeb").string() +
                                  "\" %f\nMimeType=application/x-marvoke-zeb;\n";
    const std::string ourId = "[Default Applications]\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n";

    // Once the list names our exact ID, the entry decides between Ours and Stale. A missing entry,
    // a missing Exec, a relative path and a program that is gone or different all give Stale. An
    // ID in other letters is Other, even with a good entry in place.
    const struct {
        const char* name;
        std::string mimeApps;
        std::optional<std::string> user, system; // the entries' texts; nullopt: no such file
        FileAssociationState state;
    } cases[] = {
        {"our ID, our entry, this program", ourId, FileAssociationDesktopEntry(program), std::nullopt,
         FileAssociationState::Ours},
        {"entry deleted", ourId, std::nullopt, std::nullopt, FileAssociationState::Stale},
        {"entry starts another program", ourId, FileAssociationDesktopEntry(other.string()), std::nullopt,
         FileAssociationState::Stale},
        {"program moved away", ourId, FileAssociationDesktopEntry((root / "old/marvoke-zeb").string()),
         std::nullopt, FileAssociationState::Stale},
        {"relative program", ourId, "[Desktop Entry]\nExec=opt/zeb/marvoke-zeb %f\n", std::nullopt,
         FileAssociationState::Stale},
        {"entry without Exec", ourId, "[Desktop Entry]\nName=Marvoke ZEB\n", std::nullopt,
         FileAssociationState::Stale},
        {"ID in other letters", "[Default Applications]\napplication/x-marvoke-zeb=Marvoke-Zeb.desktop\n",
         FileAssociationDesktopEntry(program), std::nullopt, FileAssociationState::Other},
        {"installed entry naming a link to the program", ourId, std::nullopt, linkEntry,
         FileAssociationState::Ours},
        {"installed entry naming the command on the PATH", ourId, std::nullopt,
         "[Desktop Entry]\nExec=marvoke-zeb %f\n", FileAssociationState::Ours},
        {"command not on the PATH", ourId, std::nullopt, "[Desktop Entry]\nExec=no-such-zeb %f\n",
         FileAssociationState::Stale},
        {"the user's stale entry hides the installed one", ourId, FileAssociationDesktopEntry(other.string()),
         linkEntry, FileAssociationState::Stale},
        {"the user's entry hides another installed one", ourId, FileAssociationDesktopEntry(program),
         FileAssociationDesktopEntry(other.string()), FileAssociationState::Ours},
    };
    for (const auto& c : cases) {
        // Both entry trees are emptied because nullopt must mean that no file exists; an entry
        // left from the case before could otherwise hide or stand in for the one meant.
        fs::remove_all(root / "data");
        fs::remove_all(root / "system");
        WriteBytes(mimeApps(), c.mimeApps);
        if (c.user)
            WriteBytes(userEntry(), *c.user);
        if (c.system)
            WriteBytes(systemEntry(), *c.system);
        EXPECT_EQ(ReadFileAssociation(folders, program), c.state) << c.name;
    }

    // Quoting and escapes in the path are undone before the comparison.
    const std::string odd = (root / "My \"Apps\"/100%/zeb").string();
    WriteBytes(userEntry(), FileAssociationDesktopEntry(odd));
    EXPECT_EQ(ReadFileAssociation(folders, odd), FileAssociationState::Ours);
    // The same entry is judged against whichever program asks, so two copies of the program can
    // get different answers from one home.
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Stale);

    // An entry that cannot be read is not ours, and it hides the installed one.
    fs::remove(userEntry());
    fs::create_directories(userEntry());
    // By itself this installed entry would give Ours, as the table showed, so a Stale result
    // proves that the search ended at the unreadable one.
    WriteBytes(systemEntry(), linkEntry);
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Stale);
}

TEST_F(AssociationHome, RegisteringWritesAllThreeAndRefreshesTheDatabases)
{
    installFakeTool("update-mime-database");
    installFakeTool("update-desktop-database");
    installFakeTool("gtk-update-icon-cache");
    // The line to replace stands between two others, and another group comes first, so a rewrite
    // that reorders or drops lines shows up in the comparison below.
    const std::string others = "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
                               "text/html=web.desktop\napplication/x-marvoke-zeb=ed.desktop\nimage/png=view.desktop\n";
    WriteBytes(mimeApps(), others);

    // Pictures without bytes or size are skipped.
    ASSERT_TRUE(RegisterFileAssociation(folders, program,
                                        {{48, "png 48"}, {256, "png 256"}, {32, ""}, {0, "no size"}}));

    EXPECT_EQ(ReadBytes(root / "data/mime/packages/marvoke-zeb.xml"), FileAssociationMimePackage());
    EXPECT_EQ(ReadBytes(root / "data/applications/marvoke-zeb.desktop"), FileAssociationDesktopEntry(program));
    EXPECT_EQ(ReadBytes(mimeApps()), "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
                                    "text/html=web.desktop\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n"
                                    "image/png=view.desktop\n");
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Ours);
    const fs::path theme = root / "data/icons/hicolor";
    EXPECT_EQ(ReadBytes(theme / "48x48/apps/marvoke-zeb.png"), "png 48");
    EXPECT_EQ(ReadBytes(theme / "256x256/apps/marvoke-zeb.png"), "png 256");
    // A skipped picture must not leave an empty size folder behind either.
    EXPECT_FALSE(fs::exists(theme / "32x32"));
    EXPECT_FALSE(fs::exists(theme / "0x0"));
    // Each tool is called once, after the files it indexes, and gets its own folder: mime for the
    // MIME types, applications for the entries, the theme folder for the icons. The fake tools
    // write the arguments before the name, so the flags and the theme path come ahead of
    // gtk-update-icon-cache.
    EXPECT_EQ(ReadBytes(root / "calls"), (root / "data/mime").string() + "\nupdate-mime-database\n" +
                                            (root / "data/applications").string() + "\nupdate-desktop-database\n" +
                                            "-q\n-t\n-f\n" + theme.string() + "\ngtk-update-icon-cache\n");
    for (const auto& entry : fs::directory_iterator(root / "config"))
        EXPECT_EQ(entry.path().filename(), "mimeapps.list") << "no temporary file left behind";
}

// Refreshing the databases is an extra step: a tool that cannot be found does not turn the result
// into a failure.
TEST_F(AssociationHome, RegisteringWithoutTheToolsOrFoldersStillWorks)
{
    // No tool on the PATH, and none of the folders exist yet.
    ASSERT_TRUE(RegisterFileAssociation(folders, program, {{48, "png"}}));
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Ours);
    EXPECT_TRUE(fs::exists(root / "data/applications/marvoke-zeb.desktop"));
    EXPECT_EQ(ReadBytes(root / "data/icons/hicolor/48x48/apps/marvoke-zeb.png"), "png");
    EXPECT_FALSE(fs::exists(root / "calls"));
}

TEST_F(AssociationHome, LinkedMimeAppsStaysALink)
{
    WriteBytes(root / "dotfiles/mimeapps.list", "[Default Applications]\ntext/plain=ed.desktop\n");
    fs::create_directories(root / "config");
    fs::create_symlink(root / "dotfiles/mimeapps.list", mimeApps());
    // Registering accepts "/p" although this test makes no such file; whether the program exists
    // matters when the state is read.
    ASSERT_TRUE(RegisterFileAssociation(folders, "/p"));
    // The new text has to go to the link's target. Renaming a new file over the link would leave
    // the user's dotfiles copy unchanged and cut it off from the desktop.
    EXPECT_TRUE(fs::is_symlink(mimeApps()));
    EXPECT_EQ(ReadBytes(root / "dotfiles/mimeapps.list"),
              "[Default Applications]\ntext/plain=ed.desktop\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n");
}

// The MIME package and entry are written before the list, and a failure ends the work. The default
// therefore never names an entry that could not be written, and a failed call leaves the previous
// default in force.
TEST_F(AssociationHome, RefusedWritesStopQuietly)
{
    const std::string others = "[Default Applications]\napplication/x-marvoke-zeb=ed.desktop\n";
    WriteBytes(mimeApps(), others);

    // The data folder is a plain file: nothing can be created under it, and nothing further is written.
    WriteBytes(root / "data", "not a folder");
    EXPECT_FALSE(RegisterFileAssociation(folders, "/p"));
    EXPECT_EQ(ReadBytes(mimeApps()), others);

    // mimeapps.list cannot be read: the MIME package and entry are written, the list is left alone.
    fs::remove(root / "data");
    fs::remove(mimeApps());
    fs::create_directories(mimeApps());
    EXPECT_FALSE(RegisterFileAssociation(folders, "/p"));
    EXPECT_TRUE(fs::is_directory(mimeApps()));

    // A read-only mimeapps.list is the user's choice: it stays as it is.
    fs::remove_all(mimeApps());
    WriteBytes(mimeApps(), others);
    // A file replaced by renaming needs write permission on its folder only, so the file's own
    // mode has to be looked at for this refusal to happen.
    fs::permissions(mimeApps(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(RegisterFileAssociation(folders, "/p"));
    EXPECT_EQ(ReadBytes(mimeApps()), others);

    // A program path that cannot be written into an Exec line writes nothing at all.
    fs::remove_all(root / "data");
    EXPECT_FALSE(RegisterFileAssociation(folders, "/a\nb"));
    // The data folder was removed just before, so even an empty folder made on the way to the
    // refusal would show here.
    EXPECT_FALSE(fs::exists(root / "data"));
}

TEST_F(AssociationHome, RunToolReportsOnlyAStartedSuccessfulTool)
{
    installFakeTool("update-mime-database");
    WriteBytes(root / "bin/failing-tool", "#!/bin/sh\nexit 3\n");
    fs::permissions(root / "bin/failing-tool", fs::perms::owner_all);
    // A shell would split the first argument at the semicolon and replace $HOME with a path; the
    // record shows that both arrive unchanged.
    EXPECT_TRUE(FileAssociationRunTool("update-mime-database", {"a b; rm -rf x", "$HOME"}));
    EXPECT_EQ(ReadBytes(root / "calls"), "a b; rm -rf x\n$HOME\nupdate-mime-database\n")
        << "each argument whole, no shell";
    // This tool does start, but its exit status of 3 counts as failure just like a tool that is
    // not found.
    EXPECT_FALSE(FileAssociationRunTool("failing-tool", {"x"}));
    EXPECT_FALSE(FileAssociationRunTool("no-such-tool", {"x"}));
}

// The desktop takes the default from the first list that names one: the current desktops' own lists
// before mimeapps.list, the config home before the config dirs, and both before the data folders.
TEST_F(AssociationHome, TheFirstListNamingADefaultDecides)
{
    WriteBytes(userEntry(), FileAssociationDesktopEntry(program));
    const std::string ours = defaultFor(kQuizDesktopEntry), other = defaultFor("other.desktop");
    // A list with a default group but no line for our type; the search has to go on past it.
    const std::string noDefault = "[Default Applications]\ntext/plain=ed.desktop\n";
    using Files = std::vector<std::pair<std::string, std::optional<std::string>>>; // nullopt: a folder
    // The folder names map to the fixture's folders: config is the config home, etc a config dir,
    // data the data home and system a data dir, the last two holding their lists under
    // applications. An unreadable list ends the search with Unreadable when it is in the config
    // home, even if the next one names ours, because the user's choice is then unknown. In a
    // system folder it is passed over.
    const struct {
        const char* name;
        std::vector<std::string> desktops;
        Files files;
        FileAssociationState state;
    } cases[] = {
        {"nothing anywhere", {}, {}, FileAssociationState::Missing},
        {"the desktop's list first", {"kde"}, {{"config/kde-mimeapps.list", other}, {"config/mimeapps.list", ours}},
         FileAssociationState::Other},
        {"another desktop's list is not read", {},
         {{"config/kde-mimeapps.list", other}, {"config/mimeapps.list", ours}}, FileAssociationState::Ours},
        {"desktops in their order", {"ubuntu", "gnome"},
         {{"config/ubuntu-mimeapps.list", noDefault}, {"config/gnome-mimeapps.list", ours},
          {"config/mimeapps.list", other}},
         FileAssociationState::Ours},
        {"the first desktop wins", {"ubuntu", "gnome"},
         {{"config/ubuntu-mimeapps.list", other}, {"config/gnome-mimeapps.list", ours}},
         FileAssociationState::Other},
        {"config dirs when the home names none", {},
         {{"config/mimeapps.list", noDefault}, {"etc/mimeapps.list", other}}, FileAssociationState::Other},
        {"the config home before the config dirs' desktop list", {"kde"},
         {{"config/mimeapps.list", ours}, {"etc/kde-mimeapps.list", other}}, FileAssociationState::Ours},
        {"the data home's applications folder", {}, {{"data/applications/mimeapps.list", other}},
         FileAssociationState::Other},
        {"a data dir's list naming ours", {}, {{"system/applications/mimeapps.list", ours}},
         FileAssociationState::Ours},
        {"other groups do not decide", {},
         {{"etc/mimeapps.list", "[Added Associations]\napplication/x-marvoke-zeb=ours.desktop;\n"},
          {"system/applications/gnome-mimeapps.list", ours},
          {"system/applications/mimeapps.list", other}},
         FileAssociationState::Other},
        {"an unreadable system list is passed over", {},
         {{"etc/mimeapps.list", std::nullopt}, {"system/applications/mimeapps.list", other}},
         FileAssociationState::Other},
        {"an unreadable list in the config home", {"kde"},
         {{"config/kde-mimeapps.list", std::nullopt}, {"config/mimeapps.list", ours}},
         FileAssociationState::Unreadable},
    };
    for (const auto& c : cases) {
        for (const char* folder : {"config", "etc", "system"})
            fs::remove_all(root / folder);
        // The data folder is not wiped like the others, because the user entry written once at the
        // top must last through the whole table. Removing a list that does not exist is no error.
        fs::remove(root / "data/applications/mimeapps.list");
        for (const auto& [path, text] : c.files) {
            if (text)
                WriteBytes(root / path, *text);
            else
                fs::create_directories(root / path);
        }
        folders.desktops = c.desktops;
        EXPECT_EQ(ReadFileAssociation(folders, program), c.state) << c.name;
    }
}

// A desktop's own list is read before mimeapps.list, so ours goes there too when it names another.
TEST_F(AssociationHome, RegisteringOverridesTheDesktopsOwnList)
{
    // One desktop for each situation: kde has a list naming another application, lxqt has one
    // without a default for our type, and gnome has none.
    folders.desktops = {"kde", "lxqt", "gnome"};
    const fs::path kde = root / "config/kde-mimeapps.list", lxqt = root / "config/lxqt-mimeapps.list";
    WriteBytes(kde, "[Default Applications]\ntext/plain=kate.desktop\napplication/x-marvoke-zeb=okular.desktop\n");
    const std::string lxqtList = "[Default Applications]\ntext/plain=featherpad.desktop\n";
    WriteBytes(lxqt, lxqtList);
    // Names another application and must stay as it is: the config home is searched earlier, so
    // the default written there already wins.
    WriteBytes(root / "etc/mimeapps.list", defaultFor("other.desktop"));
    ASSERT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Other);

    ASSERT_TRUE(RegisterFileAssociation(folders, program));
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Ours);
    EXPECT_EQ(ReadBytes(kde),
              "[Default Applications]\ntext/plain=kate.desktop\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n");
    EXPECT_EQ(ReadBytes(lxqt), lxqtList) << "a list naming no default is left alone";
    EXPECT_FALSE(fs::exists(root / "config/gnome-mimeapps.list"));
    EXPECT_EQ(ReadBytes(mimeApps()), defaultFor(kQuizDesktopEntry));
    EXPECT_EQ(ReadBytes(root / "etc/mimeapps.list"), defaultFor("other.desktop"));
}

// The installed program's entry, MIME type and icons are in the system folders; the data home gets only
// the default application, so removing the package leaves nothing of it behind.
TEST_F(AssociationHome, TheInstalledProgramOnlySetsTheDefault)
{
    // The tools are on the PATH so that a needless refresh would leave a calls file and fail the
    // check below.
    installFakeTool("update-mime-database");
    installFakeTool("update-desktop-database");
    installFakeTool("gtk-update-icon-cache");
    fs::create_symlink(program, root / "bin/marvoke-zeb"); // the installed link
    WriteBytes(systemEntry(), FileAssociationDesktopEntry((root / "bin/marvoke-zeb").string()));
    // The installed entry already starts this program through the link, so the default is the one
    // thing lacking, and registering writes nothing else.
    ASSERT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Missing);

    ASSERT_TRUE(RegisterFileAssociation(folders, program, {{48, "png 48"}}));
    EXPECT_EQ(ReadBytes(mimeApps()), defaultFor(kQuizDesktopEntry));
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Ours);
    // Copies in the home would hide the installed files, and after an update or removal of the
    // package they would go on being used.
    EXPECT_FALSE(fs::exists(root / "data")) << "no entry, MIME type or icon copied";
    EXPECT_FALSE(fs::exists(root / "calls")) << "no database to refresh";

    // An installed entry that starts another program (a build tree run beside a package) is no help.
    const fs::path other = root / "opt/other/marvoke-zeb";
    makeProgram(other);
    WriteBytes(systemEntry(), FileAssociationDesktopEntry(other.string()));
    // The list still names our ID from the first registration, but the installed entry now starts
    // another program, so the answer is Stale and not Missing.
    ASSERT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Stale);
    ASSERT_TRUE(RegisterFileAssociation(folders, program, {{48, "png 48"}}));
    // The entry in the home now hides the installed one, so the ID in the list leads to this
    // program again without touching the system folder.
    EXPECT_EQ(ReadBytes(userEntry()), FileAssociationDesktopEntry(program));
    EXPECT_EQ(ReadBytes(root / "data/icons/hicolor/48x48/apps/marvoke-zeb.png"), "png 48");
    EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Ours);
}

TEST_F(AssociationHome, HomeCopiesHidingTheInstalledEntryAreRemoved)
{
    installFakeTool("update-mime-database");
    installFakeTool("update-desktop-database");
    installFakeTool("gtk-update-icon-cache");
    WriteBytes(systemEntry(), FileAssociationDesktopEntry(program));
    const fs::path theme = root / "data/icons/hicolor";
    // Starts this program with an argument of its own, so its text differs from what
    // FileAssociationDesktopEntry builds. The path is unquoted, which works only while the scratch
    // path has no blanks or reserved characters.
    const std::string mine = "[Desktop Entry]\nName=My quizzes\nExec=" + program + " --mine %f\n";
    // Since the installed entry starts this program, our generated copy in the home counts as
    // Stale even though it starts the same program: it only hides the installed one. An entry
    // starting something else is Stale as well, and both kinds are removed. An entry with the
    // user's own text that starts this program is Ours and stays.
    const struct {
        const char* name;
        std::string entry;
        FileAssociationState before;
        bool removed;
    } cases[] = {
        {"ours, starting this program", FileAssociationDesktopEntry(program), FileAssociationState::Stale, true},
        {"ours, starting an old build", FileAssociationDesktopEntry((root / "old/marvoke-zeb").string()),
         FileAssociationState::Stale, true},
        {"the user's own, starting another program", "[Desktop Entry]\nExec=/bin/true %f\n",
         FileAssociationState::Stale, true},
        {"the user's own, starting this program", mine, FileAssociationState::Ours, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(root / "data");
        // The fake tools append, so without this the calls of the case before would be counted for
        // this one.
        fs::remove(root / "calls");
        WriteBytes(mimeApps(), defaultFor(kQuizDesktopEntry));
        WriteBytes(userEntry(), c.entry);
        WriteBytes(root / "data/mime/packages" / kQuizMimePackage, FileAssociationMimePackage());
        WriteBytes(theme / "48x48/apps/marvoke-zeb.png", "png 48");
        // Has the name of our icon but not the bytes passed for 256 below. Pictures are removed
        // only when their content matches, so this one must survive while the 48 one goes.
        WriteBytes(theme / "256x256/apps/marvoke-zeb.png", "someone else's picture");
        EXPECT_EQ(ReadFileAssociation(folders, program), c.before) << c.name;

        ASSERT_TRUE(RegisterFileAssociation(folders, program, {{48, "png 48"}, {256, "png 256"}})) << c.name;
        // With the home copy gone, the search reaches the installed entry; where the user's own
        // entry was kept, that one gives Ours by itself.
        EXPECT_EQ(ReadFileAssociation(folders, program), FileAssociationState::Ours) << c.name;
        EXPECT_EQ(fs::exists(userEntry()), !c.removed) << c.name;
        EXPECT_FALSE(fs::exists(root / "data/mime/packages" / kQuizMimePackage)) << c.name;
        EXPECT_FALSE(fs::exists(theme / "48x48/apps/marvoke-zeb.png")) << c.name;
        EXPECT_EQ(ReadBytes(theme / "256x256/apps/marvoke-zeb.png"), "someone else's picture") << c.name;
        EXPECT_EQ(ReadBytes(mimeApps()), defaultFor(kQuizDesktopEntry)) << c.name;
        const std::string calls = ReadBytes(root / "calls");
        EXPECT_NE(calls.find("update-mime-database"), std::string::npos) << c.name;
        // Each database is refreshed only if something in its folder went away. The package and an
        // icon are removed in each case, but the entry is not, so this call must be absent when
        // the user's own entry stays.
        EXPECT_EQ(calls.find("update-desktop-database") != std::string::npos, c.removed) << c.name;
        EXPECT_NE(calls.find("gtk-update-icon-cache"), std::string::npos) << c.name;
    }

    // A MIME package that is not ours stays, and a folder in the entry's place cannot be mended.
    fs::remove_all(root / "data");
    WriteBytes(root / "data/mime/packages" / kQuizMimePackage, "<mime-info/>");
    // The folder hides the installed entry, so naming our ID as the default would lead nowhere.
    // Registering gives up and leaves the other application as the default.
    fs::create_directories(userEntry());
    const std::string others = defaultFor("other.desktop");
    WriteBytes(mimeApps(), others);
    EXPECT_FALSE(RegisterFileAssociation(folders, program));
    EXPECT_EQ(ReadBytes(mimeApps()), others);
    EXPECT_EQ(ReadBytes(root / "data/mime/packages" / kQuizMimePackage), "<mime-info/>");
}
