#include "framework/fwkIni.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

#include "framework/fwkFile.h"
#include "framework/fwkLines.h"
#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"

namespace fs = std::filesystem;

namespace {
const char* const kFileName = "settings.ini";
std::string settingsPath; // fixed at start: writes always go here

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

// Calls visit(line, start, lineEnd) for each line, given without its line end, and where it starts.
template <class Visit> void forEachLine(std::string_view content, Visit visit)
{
    LineSplitter lines(content);
    while (!lines.AtEnd()) {
        const size_t start = lines.Position();
        const std::string_view text = lines.Next();
        const size_t end = start + text.size();
        if (!visit(text, start, content.substr(end, lines.Position() - end)))
            return;
    }
}

struct Line {
    enum Kind { Blank, Comment, Section, Entry, Other } kind = Blank;
    std::string_view name;
    std::string_view value;
};

Line parseLine(std::string_view text, bool first)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (first && text.substr(0, bom.size()) == bom)
        text.remove_prefix(bom.size());
    text = trim(text);
    if (text.empty())
        return {Line::Blank, {}, {}};
    if (text.front() == ';')
        return {Line::Comment, {}, {}};
    if (text.front() == '[') {
        size_t close = text.rfind(']');
        if (close != 0 && close != std::string_view::npos)
            return {Line::Section, trim(text.substr(1, close - 1)), {}};
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {Line::Other, {}, {}};
    return {Line::Entry, trim(text.substr(0, equals)), trim(text.substr(equals + 1))};
}

std::string withoutLineBreaks(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c == '\r' || c == '\n')
            c = ' ';
    return result;
}

// A key of the section being read or written, and the line that holds it.
struct KeyLine {
    explicit KeyLine(std::string_view wanted) : key(wanted) {}
    std::string_view key;
    size_t start = std::string_view::npos; // where the key's line starts, when found
    std::string_view name;                  // the key as the file spells it
    std::string_view value;
    bool found() const { return start != std::string_view::npos; }
};

// Where SetValues changes the file.
struct EditPoint {
    bool sectionFound = false;
    size_t insertAfter = 0; // start of the section's last non-blank line
};

// Finds each key's first line in the first section called section; the scan stops once every key is found.
EditPoint findKeys(std::string_view content, std::string_view section, std::vector<KeyLine>& keys)
{
    EditPoint point;
    bool inSection = false;
    size_t missing = keys.size();
    forEachLine(content, [&](std::string_view text, size_t start, std::string_view) {
        const Line line = parseLine(text, start == 0);
        if (line.kind == Line::Section) {
            if (inSection)
                return false; // only the first matching section counts
            inSection = sameName(line.name, section);
            if (inSection) {
                point.sectionFound = true;
                point.insertAfter = start;
            }
            return missing > 0 || !inSection;
        }
        if (!inSection)
            return true;
        if (line.kind != Line::Blank)
            point.insertAfter = start;
        if (line.kind == Line::Entry)
            for (KeyLine& key : keys)
                if (!key.found() && sameName(line.name, key.key)) {
                    key.start = start;
                    key.name = line.name;
                    key.value = line.value;
                    --missing;
                }
        return missing > 0;
    });
    return point;
}

// The keys to write, cleaned as they will be written: line breaks become blanks, names are trimmed, and a
// key given twice (in any letter case) is written once, where it was first given, with its last value.
struct CleanValue {
    std::string key;
    std::string value;
};

std::vector<CleanValue> cleanValues(const IniValues& values)
{
    std::vector<CleanValue> clean;
    for (const auto& [key, value] : values) {
        std::string cleanKey(trim(withoutLineBreaks(key)));
        auto same = std::find_if(clean.begin(), clean.end(),
                                 [&](const CleanValue& other) { return sameName(other.key, cleanKey); });
        if (same == clean.end())
            clean.push_back({std::move(cleanKey), withoutLineBreaks(value)});
        else
            same->value = withoutLineBreaks(value);
    }
    return clean;
}

// A settings file is a few kilobytes; the cap only stops a read that would never end.
constexpr size_t kMaxSettingsBytes = size_t(1) << 30;

// The file's bytes; nothing when it cannot be read (a missing file reads as empty).
std::optional<std::string> readFile(const std::string& path)
{
    std::string content;
    switch (ReadWholeFile(path, kMaxSettingsBytes, content)) {
    case FileReadResult::Ok:
    case FileReadResult::Missing:
        return content;
    default:
        return std::nullopt;
    }
}

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// The user's file once it exists; before that the one shipped beside the program, if any.
std::string readPath()
{
    if (exists(settingsPath))
        return settingsPath;
    const std::string shipped = GetAppFolder() + kFileName;
    return exists(shipped) ? shipped : settingsPath;
}

[[noreturn]] void refuseWrite() { throw IniWriteError("Unable to write to " + settingsPath); }

} // namespace

namespace IniText {
std::optional<std::string> FindValue(std::string_view content, std::string_view section, std::string_view key)
{
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty())
        return std::nullopt;
    std::vector<KeyLine> keys{KeyLine(key)};
    findKeys(content, section, keys);
    if (!keys.front().found())
        return std::nullopt;
    return std::string(keys.front().value.substr(0, kMaxValueLength));
}

std::string SetValue(std::string_view content, std::string_view section, std::string_view key,
                     std::string_view value)
{
    return SetValues(content, section, {{std::string(key), std::string(value)}});
}

std::string SetValues(std::string_view content, std::string_view sectionText, const IniValues& values)
{
    if (values.empty())
        return std::string(content);
    const std::string sectionClean = withoutLineBreaks(sectionText);
    const std::string_view section = trim(sectionClean);
    const std::vector<CleanValue> clean = cleanValues(values);
    std::vector<KeyLine> keys;
    for (const CleanValue& value : clean)
        keys.emplace_back(value.key);
    const EditPoint point = findKeys(content, section, keys);

    size_t added = 0; // the bytes of the lines written
    for (const CleanValue& value : clean)
        added += value.key.size() + value.value.size() + 3;
    std::string result;
    result.reserve(content.size() + section.size() + added + 8);
    const bool anyAbsent =
        std::any_of(keys.begin(), keys.end(), [](const KeyLine& key) { return !key.found(); });
    const auto appendAbsentKeys = [&] {
        for (size_t i = 0; i < keys.size(); ++i)
            if (!keys[i].found())
                result.append(clean[i].key).append("=").append(clean[i].value).append("\r\n");
    };

    // Lines the program does not write keep their bytes, line ends included, so a file edited elsewhere
    // changes only where a value changes. A last line without a line end is ended only when a line follows.
    bool lastLineBlank = true;
    bool lastLineEnded = true;
    forEachLine(content, [&](std::string_view text, size_t start, std::string_view lineEnd) {
        const auto rewritten =
            std::find_if(keys.begin(), keys.end(), [&](const KeyLine& key) { return key.start == start; });
        if (rewritten != keys.end()) {
            result.append(rewritten->name).append("=").append(clean[size_t(rewritten - keys.begin())].value);
            result.append("\r\n");
            lastLineEnded = true;
        } else {
            result.append(text).append(lineEnd);
            lastLineBlank = parseLine(text, start == 0).kind == Line::Blank;
            lastLineEnded = !lineEnd.empty();
        }
        if (anyAbsent && point.sectionFound && start == point.insertAfter) {
            if (!lastLineEnded)
                result.append("\r\n");
            appendAbsentKeys();
            lastLineEnded = true;
        }
        return true;
    });
    if (!point.sectionFound) {
        if (!lastLineEnded)
            result.append("\r\n");
        if (!lastLineBlank)
            result.append("\r\n");
        result.append("[").append(section).append("]\r\n");
        appendAbsentKeys();
    }
    return result;
}
} // namespace IniText

void StartIni()
{
    RegisterVersion("fwkIni - Version 1.0");
    const std::string folder = GetUserDataFolder();
    settingsPath = folder + kFileName;
    // Left there by a run killed while it replaced the settings or the performance history.
    RemoveStaleTemporaryFiles(folder);
}

void StopIni() { settingsPath.clear(); }

std::string IniFilePath() { return settingsPath; }

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    if (settingsPath.empty())
        return defaultValue;
    const std::optional<std::string> content = readFile(readPath());
    if (!content)
        return defaultValue;
    return IniText::FindValue(*content, section, key).value_or(defaultValue);
}

bool ReadIniBool(const std::string& section, const std::string& key, bool defaultValue)
{
    const std::string value = UpperCaseAscii(ReadIniString(section, key, defaultValue ? "Yes" : "No"));
    if (value == "YES")
        return true;
    if (value == "NO")
        return false;
    return defaultValue;
}

int32_t ReadIniInt(const std::string& section, const std::string& key, int32_t defaultValue)
{
    const std::string value = ReadIniString(section, key, std::to_string(defaultValue));
    if (!IsIntegerString(value))
        return defaultValue;
    int32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() ? number : defaultValue;
}

void UpdateIniSection(const std::string& section, const std::function<IniValues(const IniLookup&)>& change)
{
    if (settingsPath.empty() || trim(withoutLineBreaks(section)).empty())
        refuseWrite();

    // Another instance writing between this reading and the replacement would lose its values. Where the
    // folder cannot be locked at all, writing goes on as it would without other instances.
    const FileLock lock(settingsPath, FileLock::Exclusive);
    if (lock.state() == FileLock::State::Busy)
        refuseWrite();
    const std::optional<std::string> old = readFile(settingsPath);
    if (!old)
        refuseWrite(); // never replace a file whose settings could not be read
    // The change sees what a reading would: the shipped settings until the user's own file exists.
    const bool ownFile = exists(settingsPath);
    const std::string shipped = ownFile ? std::string() : readFile(readPath()).value_or("");
    const std::string_view stored = ownFile ? std::string_view(*old) : std::string_view(shipped);
    const IniValues values =
        change([&](const std::string& key) { return IniText::FindValue(stored, section, key); });
    if (values.empty())
        return;
    for (const auto& value : values)
        if (trim(withoutLineBreaks(value.first)).empty())
            refuseWrite();
    if (!ReplaceFile(settingsPath, IniText::SetValues(*old, section, values)))
        refuseWrite();
}

void WriteIniStrings(const std::string& section, const IniValues& values)
{
    UpdateIniSection(section, [&](const IniLookup&) { return values; });
}

void WriteIniString(const std::string& section, const std::string& key, const std::string& value)
{
    WriteIniStrings(section, {{key, value}});
}

void WriteIniBool(const std::string& section, const std::string& key, bool flag)
{
    WriteIniString(section, key, flag ? "Yes" : "No");
}

void WriteIniInt(const std::string& section, const std::string& key, int32_t number)
{
    WriteIniString(section, key, std::to_string(number));
}
