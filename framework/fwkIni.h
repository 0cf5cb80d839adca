// The settings file settings.ini: typed reads and writes by section and key, following the Windows
// profile rules (names matched ignoring case, values trimmed, at most 2047 characters, nothing cached).
// Reads fall back to a settings.ini beside the program until the user's own file exists. A refused
// write throws IniWriteError("Unable to write to <path>"); nothing else here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void StartIni();
void StopIni();
std::string IniFilePath(); // where writes go: user data folder + "settings.ini"

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& defaultValue);
bool ReadIniBool(const std::string& section, const std::string& key, bool defaultValue);
int32_t ReadIniInt(const std::string& section, const std::string& key, int32_t defaultValue);
void WriteIniString(const std::string& section, const std::string& key, const std::string& value);
void WriteIniBool(const std::string& section, const std::string& key, bool flag);
void WriteIniInt(const std::string& section, const std::string& key, int32_t number);

// Keys and their values, in the order they are written; a key new to its section is added after the others.
using IniValues = std::vector<std::pair<std::string, std::string>>;

// Sets several keys of one section in one rewrite of the file, as WriteIniString would one after another.
void WriteIniStrings(const std::string& section, const IniValues& values);

// The stored value of a key of the section being updated, as ReadIniString reads it; nothing when missing.
using IniLookup = std::function<std::optional<std::string>(const std::string& key)>;

// Reads the section and writes what change makes of it in one step under the settings lock, so that no
// other instance writes between this reading and this writing. Nothing is written when change returns no
// values. Refused like WriteIniString.
void UpdateIniSection(const std::string& section,
                      const std::function<IniValues(const IniLookup& stored)>& change);

// The text rules beneath the file operations, on the whole file's bytes.
namespace IniText {
inline constexpr size_t kMaxValueLength = 2047;

// The value of key in the first section called section, trimmed and cut to kMaxValueLength; nothing when
// the section or key is missing or a name is empty.
std::optional<std::string> FindValue(std::string_view content, std::string_view section, std::string_view key);

// The content with key set to value: the first matching key is rewritten, else the key is added at the
// end of the first matching section, else the section is added at the end. Every other line keeps its
// bytes and its line end; the lines written end with CR LF, and a last line without a line end is ended
// only when a line is added after it. A line break inside section, key or value becomes a blank. Section
// and key must not be empty after trimming.
std::string SetValue(std::string_view content, std::string_view section, std::string_view key,
                     std::string_view value);

// The content with every key of values set as SetValue would set them one after another (a key given twice
// is written once, with its last value); the content itself when values is empty.
std::string SetValues(std::string_view content, std::string_view section, const IniValues& values);
} // namespace IniText
