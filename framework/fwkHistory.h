// The recent file list: the quiz files opened most recently, most recent first, as many as there are
// menu slots. It lives in settings.ini (section "File History", keys File1, File2, ...) and is shown
// through menu slots that a window registers (framework/qt/fwkHistoryMenu.h hands over QActions).
// This unit holds no Qt: a slot is a callback that shows or hides one menu command. No errors reported,
// except that saving passes on the settings store's IniWriteError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct historyInfo {
    std::string displayName;
    std::string path; // exactly as it was passed in
};

void StartHistory();
void StopHistory(); // empties the list and forgets the slots and the separator

// A menu slot shows `caption` when `visible`; the returned position (from 0) is the slot's tag.
using HistorySlotUpdate = std::function<void(const std::string& caption, bool visible)>;
int32_t AddHistorySlot(HistorySlotUpdate update);
void SetHistorySeparatorSlot(std::function<void(bool visible)> update);

void LoadHistory();
void SaveHistory();
void LoadHistoryFrom(const std::string& section, const std::string& prefix);
// Saving reads the stored list again and makes this window's additions and removals since loading (or the
// last saving) on it, in one rewrite under the settings lock, so that running copies of the program keep
// each other's entries; the list then holds the result. A path that would not read back unchanged (a line
// break in it, blanks at its ends, too long) is listed for this run only and never stored.
void SaveHistoryTo(const std::string& section, const std::string& prefix);

void AddHistoryFile(const std::string& path);
void RemoveHistoryFile(const std::string& path);
int32_t FindHistoryFile(const std::string& path); // -1 when not listed; a-z compared upper-cased
std::string GetHistoryFile(int32_t index);        // empty when out of range
int32_t HistoryFileCount();

// The file name without folder and extension: "/quizzes/World Capitals.zeb" gives "World Capitals".
std::string GetHistoryDisplayName(const std::string& path);

void RefreshHistoryMenu();
