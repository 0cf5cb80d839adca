#include "framework/fwkIni.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "framework/fwkFile.h"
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

// The length of the line end at `end` (where a line's text stops): 2 for CR LF, 1 for a lone CR or LF,
// 0 at the end of the content.
size_t lineEndLength(std::string_view content, size_t end)
{
    if (end >= content.size())
        return 0;
    return content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n' ? 2 : 1;
}

// Calls visit(line, start) for each line without its line end; CR LF, LF and CR all end a line.
template <class Visit> void forEachLine(std::string_view content, Visit visit)
{
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = content.size();
        if (!visit(content.substr(start, end - start), start))
            return;
        start = end + lineEndLength(content, end);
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

// Where SetValue changes the file.
struct EditPoint {
    bool sectionFound = false;
    size_t entryStart = std::string_view::npos; // the line of the key, when found
    std::string_view entryName;
    std::string_view entryValue;
    size_t insertAfter = 0; // start of the section's last non-blank line
};

EditPoint findEditPoint(std::string_view content, std::string_view section, std::string_view key)
{
    EditPoint point;
    bool inSection = false;
    forEachLine(content, [&](std::string_view text, size_t start) {
        const Line line = parseLine(text, start == 0);
        if (line.kind == Line::Section) {
            if (inSection)
                return false; // only the first matching section counts
            inSection = sameName(line.name, section);
            if (inSection) {
                point.sectionFound = true;
                point.insertAfter = start;
            }
            return true;
        }
        if (!inSection)
            return true;
        if (line.kind != Line::Blank)
            point.insertAfter = start;
        if (line.kind == Line::Entry && sameName(line.name, key)) {
            point.entryStart = start;
            point.entryName = line.name;
            point.entryValue = line.value;
            return false;
        }
        return true;
    });
    return point;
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
    const EditPoint point = findEditPoint(content, section, key);
    if (point.entryStart == std::string_view::npos)
        return std::nullopt;
    return std::string(point.entryValue.substr(0, kMaxValueLength));
}

std::string SetValue(std::string_view content, std::string_view sectionText, std::string_view keyText,
                     std::string_view valueText)
{
    const std::string sectionClean = withoutLineBreaks(sectionText);
    const std::string keyClean = withoutLineBreaks(keyText);
    const std::string_view section = trim(sectionClean);
    const std::string_view key = trim(keyClean);
    const std::string value = withoutLineBreaks(valueText);
    const EditPoint point = findEditPoint(content, section, key);

    // Lines the program does not write keep their bytes, line ends included, so a file edited elsewhere
    // changes only where a value changes. A last line without a line end is ended only when a line follows.
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + value.size() + 16);
    bool lastLineBlank = true;
    bool lastLineEnded = true;
    forEachLine(content, [&](std::string_view text, size_t start) {
        const size_t end = start + text.size();
        const std::string_view lineEnd = content.substr(end, lineEndLength(content, end));
        if (start == point.entryStart) {
            result.append(point.entryName).append("=").append(value).append("\r\n");
            lastLineEnded = true;
            return true;
        }
        result.append(text).append(lineEnd);
        lastLineBlank = parseLine(text, start == 0).kind == Line::Blank;
        lastLineEnded = !lineEnd.empty();
        if (point.sectionFound && point.entryStart == std::string_view::npos && start == point.insertAfter) {
            if (!lastLineEnded)
                result.append("\r\n");
            result.append(key).append("=").append(value).append("\r\n");
            lastLineEnded = true;
        }
        return true;
    });
    if (!point.sectionFound) {
        if (!lastLineEnded)
            result.append("\r\n");
        if (!lastLineBlank)
            result.append("\r\n");
        result.append("[").append(section).append("]\r\n").append(key).append("=").append(value).append("\r\n");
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

void WriteIniString(const std::string& section, const std::string& key, const std::string& value)
{
    if (settingsPath.empty() || trim(withoutLineBreaks(section)).empty() || trim(withoutLineBreaks(key)).empty())
        refuseWrite();

    // Another instance writing between this reading and the replacement would lose its value. Where the
    // folder cannot be locked at all, writing goes on as it would without other instances.
    const FileLock lock(settingsPath, FileLock::Exclusive);
    if (lock.state() == FileLock::State::Busy)
        refuseWrite();
    const std::optional<std::string> old = readFile(settingsPath);
    if (!old)
        refuseWrite(); // never replace a file whose settings could not be read
    if (!ReplaceFile(settingsPath, IniText::SetValue(*old, section, key, value)))
        refuseWrite();
}

void WriteIniBool(const std::string& section, const std::string& key, bool flag)
{
    WriteIniString(section, key, flag ? "Yes" : "No");
}

void WriteIniInt(const std::string& section, const std::string& key, int32_t number)
{
    WriteIniString(section, key, std::to_string(number));
}
