// Where the program lives (application folder), where per-user files go (user data folder, desktop),
// what the compiled-in version record says, command-line switches, and small text and list helpers
// shared by the framework units. Folder texts end with '/'. Nothing here reports errors: a folder that
// cannot be worked out falls back to the application folder, a missing value to an empty text.
#pragma once

#include <string>
#include <vector>

// Command line as the program received it; main() hands it over before any unit starts. Tests may call
// it again to simulate other switches.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(const std::string& programPath, const std::vector<std::string>& parameters);
const std::vector<std::string>& CommandLineParameters(); // the program path excluded
std::string GetExecutablePath();                         // full path of the running program

// Tests point the application folder at a folder of their own; an empty text restores the folder of the
// running program.
void OverrideAppFolder(const std::string& folder);

void StartUtilities();
void StopUtilities();

std::string GetAppFolder();
std::string GetUserDataFolder(); // worked out afresh on every call; may create folders
std::string GetDesktopFolder();
std::string GetVersionString(const std::string& name);
bool HasSwitch(const std::string& switchText);

void SortStringsAscending(std::vector<std::string>& list);
void SortStringsDescending(std::vector<std::string>& list);
bool StringInList(const std::string& text, const std::vector<std::string>& list);
bool IsIntegerString(const std::string& text);
bool IsPositiveInteger(const std::string& text);
std::string CharsToString(const char* chars);
