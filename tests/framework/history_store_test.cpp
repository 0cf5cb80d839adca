// The recent file list as stored in the settings, shared by running copies of the program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/fwkFile.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "support/other_process.h"
#include "support/scratch_support.h"

namespace {
using Paths = std::vector<std::string>;

class HistoryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartIni();
        StartHistory();
        for (int i = 0; i < 4; ++i)
            AddHistorySlot([](const std::string&, bool) {});
    }
    void TearDown() override
    {
        StopHistory();
        StopIni();
    }

    std::string userFile() const { return scratch.userDataFolder() + "settings.ini"; }

    // Saves a list as another copy of the program would.
    static void store(const Paths& paths)
    {
        IniValues values;
        for (size_t i = 0; i < 4; ++i)
            values.emplace_back("File" + std::to_string(i + 1), i < paths.size() ? paths[i] : "");
        WriteIniStrings("File History", values);
    }

    // The list as the next start would load it.
    static Paths stored()
    {
        Paths paths;
        for (int i = 1; i <= 4; ++i)
            paths.push_back(ReadIniString("File History", "File" + std::to_string(i), ""));
        return paths;
    }

    static Paths listed()
    {
        Paths paths;
        for (int32_t i = 0; i < HistoryFileCount(); ++i)
            paths.push_back(GetHistoryFile(i));
        return paths;
    }

    ScratchHome scratch;
};
} // namespace

// Another copy of the program saved its list after this one loaded: this one's additions and removals go on
// top of it, and neither loses what the other did.
TEST_F(HistoryStore, SavingPutsThisWindowsChangesOnTopOfTheStoredList)
{
    const struct {
        const char* name;
        Paths othersList; // what the other copy saved meanwhile
        Paths saved;
    } cases[] = {
        {"the other added one", {"/Y.zeb", "/A.zeb", "/B.zeb", "/C.zeb"}, {"/X.zeb", "/Y.zeb", "/A.zeb", ""}},
        {"the other removed one", {"/A.zeb", "/C.zeb"}, {"/X.zeb", "/A.zeb", "", ""}},
        {"the other opened a listed one", {"/C.zeb", "/B.zeb", "/A.zeb"}, {"/X.zeb", "/A.zeb", "", ""}},
        {"nobody else wrote", {"/A.zeb", "/B.zeb", "/C.zeb"}, {"/X.zeb", "/A.zeb", "", ""}},
    };
    for (const auto& c : cases) {
        store({"/A.zeb", "/B.zeb", "/C.zeb", ""});
        LoadHistory();
        AddHistoryFile("/X.zeb");    // this window opened X
        RemoveHistoryFile("/b.ZEB"); // and B and C failed to load
        RemoveHistoryFile("/C.zeb");
        store(c.othersList);
        SaveHistory();
        EXPECT_EQ(stored(), c.saved) << c.name;
        Paths shown = c.saved;
        std::erase(shown, "");
        EXPECT_EQ(listed(), shown) << c.name;
    }
}

// The other copy replaces the settings while this one saves: this one waits for it and reads its list.
TEST_F(HistoryStore, SavingReadsTheListUnderTheSettingsLock)
{
    store({"/A.zeb"});
    LoadHistory();
    AddHistoryFile("/X.zeb");
    OtherProcess other([this](OtherProcess& self) {
        const FileLock lock(userFile(), FileLock::Exclusive);
        self.tell();
        // Slow, so that a save reading without the lock would read the old list.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string othersList = "[File History]\r\nFile1=/Y.zeb\r\nFile2=/A.zeb\r\n";
        return lock.held() && ReplaceFile(userFile(), othersList) ? 0 : 1;
    });
    ASSERT_TRUE(other.await());
    SaveHistory();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(stored(), (Paths{"/X.zeb", "/Y.zeb", "/A.zeb", ""}));
}

// A path that would read back as another file's name is shown for this run and never stored, and takes no
// stored entry's place.
TEST_F(HistoryStore, PathsThatWouldNotReadBackAreNotStored)
{
    store({"/A.zeb", "/B.zeb", "/C.zeb", "/D.zeb"});
    LoadHistory();
    const Paths unstorable = {"/q/one\nquiz.zeb", "/q/two\r.zeb", "/q/ends in a blank.zeb ",
                              "\t/q/starts with a tab.zeb", "/q/" + std::string(2100, 'x') + ".zeb"};
    for (const std::string& path : unstorable)
        AddHistoryFile(path);
    AddHistoryFile("/q/ok.zeb");
    EXPECT_EQ(GetHistoryFile(1), unstorable.back());

    SaveHistory();
    EXPECT_EQ(stored(), (Paths{"/q/ok.zeb", "/A.zeb", "/B.zeb", "/C.zeb"}));
    EXPECT_EQ(listed(), (Paths{"/q/ok.zeb", unstorable[4], unstorable[3], unstorable[2]}));
    EXPECT_EQ(ReadBytes(userFile()).find("quiz.zeb"), std::string::npos);
}
