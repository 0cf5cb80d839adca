#include "framework/fwkHistory.h"

#include <vector>

#include "framework/fwkIni.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"

namespace {
std::vector<historyInfo> historyList;
std::vector<HistorySlotUpdate> historyMenuItems;
std::function<void(bool)> historySeparator;

int32_t slotCount() { return int32_t(historyMenuItems.size()); }
} // namespace

void StartHistory()
{
    historyList.clear();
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
    historyList.clear();
    std::string value = ReadIniString(section, prefix + "1", "");
    while (!value.empty() && int32_t(historyList.size()) < slotCount()) {
        historyList.push_back({GetHistoryDisplayName(value), value});
        value = ReadIniString(section, prefix + std::to_string(historyList.size() + 1), "");
    }
    RefreshHistoryMenu();
}

void SaveHistoryTo(const std::string& section, const std::string& prefix)
{
    for (size_t i = 0; i < historyList.size(); ++i)
        WriteIniString(section, prefix + std::to_string(i + 1), historyList[i].path);
    // Keys left from a longer list would be loaded again next time; loading stops at the first empty one.
    for (int32_t i = int32_t(historyList.size()) + 1; i <= slotCount(); ++i) {
        const std::string key = prefix + std::to_string(i);
        if (!ReadIniString(section, key, "").empty())
            WriteIniString(section, key, "");
    }
    RefreshHistoryMenu();
}

void AddHistoryFile(const std::string& path)
{
    const int32_t k = FindHistoryFile(path);
    if (k == -1) {
        if (slotCount() == 0)
            return;
        if (int32_t(historyList.size()) >= slotCount())
            historyList.pop_back();
        historyList.insert(historyList.begin(), {GetHistoryDisplayName(path), path});
        RefreshHistoryMenu();
    } else if (k > 0) {
        std::swap(historyList[0], historyList[size_t(k)]);
        RefreshHistoryMenu();
    }
}

void RemoveHistoryFile(const std::string& path)
{
    const int32_t k = FindHistoryFile(path);
    if (k == -1)
        return;
    historyList.erase(historyList.begin() + k);
    RefreshHistoryMenu();
}

int32_t FindHistoryFile(const std::string& path)
{
    const std::string wanted = UpperCaseAscii(path);
    for (size_t i = 0; i < historyList.size(); ++i)
        if (UpperCaseAscii(historyList[i].path) == wanted)
            return int32_t(i);
    return -1;
}

std::string GetHistoryFile(int32_t index)
{
    if (index < 0 || index >= int32_t(historyList.size()))
        return {};
    return historyList[size_t(index)].path;
}

int32_t HistoryFileCount() { return int32_t(historyList.size()); }

std::string GetHistoryDisplayName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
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
