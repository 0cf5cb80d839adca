// The settings file settings.ini: typed reads and writes by section and key, following the Windows
// profile rules (names matched ignoring case, values trimmed, at most 2047 characters, nothing cached).
// Reads fall back to a settings.ini beside the program until the user's own file exists. A refused
// write throws IniWriteError("Unable to write to <path>"); nothing else here throws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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
