#include <gtest/gtest.h>

#include <vector>

#include "framework/fwkHistory.h"

namespace {
// Four menu slots that remember what the list last showed in them.
struct Menu {
    std::vector<std::string> captions = std::vector<std::string>(4);
    std::vector<bool> visible = std::vector<bool>(4);
    // Starts as true so that the first refresh with an empty list has to switch it off.
    bool separatorVisible = true;

    Menu()
    {
        StartHistory();
        // The callbacks write through this, so a Menu must stay at its address until StopHistory.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(AddHistorySlot([this, i](const std::string& c, bool v) {
                          captions[size_t(i)] = c;
                          visible[size_t(i)] = v;
                      }),
                      i);
        SetHistorySeparatorSlot([this](bool v) { separatorVisible = v; });
        RefreshHistoryMenu();
    }
    ~Menu() { StopHistory(); }

    std::vector<std::string> shown() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < 4; ++i)
            if (visible[i])
                names.push_back(captions[i]);
        return names;
    }
};
} // namespace

TEST(History, DisplayNames)
{
    EXPECT_EQ(GetHistoryDisplayName("/q/World Capitals.zeb"), "World Capitals");
    // Only the part from the last dot goes, so notes.old.zeb keeps its first dot; a dot in a
    // folder name, as in q.d, does not count.
    EXPECT_EQ(GetHistoryDisplayName("/d/a.b/notes.old.zeb"), "notes.old");
    EXPECT_EQ(GetHistoryDisplayName("/q/README"), "README");
    EXPECT_EQ(GetHistoryDisplayName("/q.d/README"), "README");
    EXPECT_EQ(GetHistoryDisplayName("/q/.zeb"), "");
    EXPECT_EQ(GetHistoryDisplayName("plain.zeb"), "plain");
}

TEST(History, MostRecentFirstAndMenuFollows)
{
    Menu menu;
    EXPECT_EQ(menu.shown(), std::vector<std::string>{});
    EXPECT_FALSE(menu.separatorVisible);

    for (const char* name : {"/A.zeb", "/B.zeb", "/C.zeb", "/D.zeb", "/E.zeb"})
        AddHistoryFile(name);
    // Five files for four slots: A, the oldest, drops out, and no later removal brings it back.
    EXPECT_EQ(menu.shown(), (std::vector<std::string>{"&1. E", "&2. D", "&3. C", "&4. B"}));
    EXPECT_TRUE(menu.separatorVisible);

    AddHistoryFile("/C.zeb"); // exchanged with the first entry
    EXPECT_EQ(menu.shown(), (std::vector<std::string>{"&1. C", "&2. D", "&3. E", "&4. B"}));
    AddHistoryFile("/C.zeb");
    EXPECT_EQ(GetHistoryFile(0), "/C.zeb");

    AddHistoryFile("/c.ZEB"); // the same file for the list; the first spelling stays
    EXPECT_EQ(GetHistoryFile(0), "/C.zeb");
    EXPECT_EQ(FindHistoryFile("/e.zeb"), 2);

    RemoveHistoryFile("/d.zeb");
    EXPECT_EQ(menu.shown(), (std::vector<std::string>{"&1. C", "&2. E", "&3. B"}));
    // shown() passes over hidden slots without telling which they are, so the last one is checked
    // directly.
    EXPECT_FALSE(menu.visible[3]);
    RemoveHistoryFile("/not/listed.zeb");
    EXPECT_EQ(HistoryFileCount(), 3);

    EXPECT_EQ(GetHistoryFile(-1), "");
    EXPECT_EQ(GetHistoryFile(3), "");

    for (const char* name : {"/C.zeb", "/E.zeb", "/B.zeb"})
        RemoveHistoryFile(name);
    EXPECT_FALSE(menu.separatorVisible);
}

TEST(History, WithoutSlotsNothingIsKept)
{
    StartHistory();
    AddHistoryFile("/A.zeb");
    EXPECT_EQ(HistoryFileCount(), 0);
    StopHistory();
}
