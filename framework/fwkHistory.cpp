#include "framework/fwkHistory.h"

#include <optional>
#include <vector>

#include "framework/fwkIni.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "platform/PathPieces.h"

namespace {
using HistoryList = std::vector<historyInfo>;

// What this window did to the list since it was loaded or saved, in order: saving does the same again on
// the list stored meanwhile, so that what another running copy saved is kept.
struct HistoryChange {
    enum Kind { Add, Remove } kind;
    std::string path;
};

HistoryList historyList;
std::vector<HistoryChange> historyChanges;
std::vector<HistorySlotUpdate> historyMenuItems;
std::function<void(bool)> historySeparator;

int32_t slotCount() { return int32_t(historyMenuItems.size()); }

int32_t find(const HistoryList& list, const std::string& path)
{
    const std::string wanted = UpperCaseAscii(path);
    for (size_t i = 0; i < list.size(); ++i)
        if (UpperCaseAscii(list[i].path) == wanted)
            return int32_t(i);
    return -1;
}

// A new file comes first and the last entry of a full list falls off; a listed one changes places with the
// first entry. Whether the list changed.
bool add(HistoryList& list, const std::string& path)
{
    const int32_t k = find(list, path);
    if (k == -1) {
        if (slotCount() == 0)
            return false;
        if (int32_t(list.size()) >= slotCount())
            list.pop_back();
        list.insert(list.begin(), {GetHistoryDisplayName(path), path});
        return true;
    }
    if (k > 0) {
        std::swap(list[0], list[size_t(k)]);
        return true;
    }
    return false;
}

bool remove(HistoryList& list, const std::string& path)
{
    const int32_t k = find(list, path);
    if (k == -1)
        return false;
    list.erase(list.begin() + k);
    return true;
}

// Loading stops at the first missing or empty key, and at the number of slots.
HistoryList readList(const std::string& prefix, const IniLookup& stored)
{
    HistoryList list;
    std::string value = stored(prefix + "1").value_or("");
    while (!value.empty() && int32_t(list.size()) < slotCount()) {
        list.push_back({GetHistoryDisplayName(value), value});
        value = stored(prefix + std::to_string(list.size() + 1)).value_or("");
    }
    return list;
}

// A path is stored only when reading the settings gives it back unchanged: a line break would end its line
// and blanks around it are trimmed away, and either would make it another file's name.
bool storable(const std::string& path)
{
    return !path.empty() && IniText::FindValue(IniText::SetValue("", "H", "k", path), "H", "k") == path;
}

// This window's changes made again on the stored list; leaving out what cannot be stored keeps a stored
// entry from falling off for it.
HistoryList withChanges(HistoryList list, bool storedOnly)
{
    for (const HistoryChange& change : historyChanges) {
        if (storedOnly && !storable(change.path))
            continue;
        if (change.kind == HistoryChange::Add)
            add(list, change.path);
        else
            remove(list, change.path);
    }
    return list;
}
} // namespace

void StartHistory()
{
    historyList.clear();
    historyChanges.clear();
    historyMenuItems.clear();
    historySeparator = nullptr;
}

void StopHistory() { StartHistory(); }

int32_t AddHistorySlot(HistorySlotUpdate update)
{
    historyMenuItems.push_back(std::move(update));
    return slotCount() - 1;
}

void SetHistorySeparatorSlot(std::function<void(bool visible)> update) { historySeparator = std::move(update); }

void LoadHistory() { LoadHistoryFrom("File History", "File"); }
void SaveHistory() { SaveHistoryTo("File History", "File"); }

void LoadHistoryFrom(const std::string& section, const std::string& prefix)
{
    historyList =
        readList(prefix, [&](const std::string& key) { return ReadIniString(section, key, ""); });
    historyChanges.clear();
    RefreshHistoryMenu();
}

void SaveHistoryTo(const std::string& section, const std::string& prefix)
{
    HistoryList merged;
    UpdateIniSection(section, [&](const IniLookup& stored) {
        const HistoryList storedList = readList(prefix, stored);
        merged = withChanges(storedList, false);
        const HistoryList written = withChanges(storedList, true);
        IniValues values;
        for (size_t i = 0; i < written.size(); ++i)
            values.emplace_back(prefix + std::to_string(i + 1), written[i].path);
        // Keys left from a longer list would be loaded again next time; loading stops at the first empty one.
        for (int32_t i = int32_t(written.size()) + 1; i <= slotCount(); ++i) {
            const std::string key = prefix + std::to_string(i);
            if (!stored(key).value_or("").empty())
                values.emplace_back(key, "");
        }
        return values;
    });
    historyList = std::move(merged);
    historyChanges.clear();
    RefreshHistoryMenu();
}

void AddHistoryFile(const std::string& path)
{
    if (slotCount() == 0)
        return;
    historyChanges.push_back({HistoryChange::Add, path});
    if (add(historyList, path))
        RefreshHistoryMenu();
}

void RemoveHistoryFile(const std::string& path)
{
    historyChanges.push_back({HistoryChange::Remove, path});
    if (remove(historyList, path))
        RefreshHistoryMenu();
}

int32_t FindHistoryFile(const std::string& path) { return find(historyList, path); }

std::string GetHistoryFile(int32_t index)
{
    if (index < 0 || index >= int32_t(historyList.size()))
        return {};
    return historyList[size_t(index)].path;
}

int32_t HistoryFileCount() { return int32_t(historyList.size()); }

std::string GetHistoryDisplayName(const std::string& path)
{
    const std::string_view fileName = NamePart(path);
    return std::string(fileName.substr(0, fileName.size() - ExtensionOf(fileName).size()));
}

void RefreshHistoryMenu()
{
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (!historyMenuItems[size_t(i)])
            continue;
        if (i < int32_t(historyList.size())) {
            std::string caption = "&";
            caption += std::to_string(i + 1);
            caption += ". ";
            caption += historyList[size_t(i)].displayName;
            historyMenuItems[size_t(i)](caption, true);
        } else
            historyMenuItems[size_t(i)]("", false);
    }
    if (historySeparator)
        historySeparator(slotCount() > 0 && !historyList.empty());
}
