#include "framework/fwkUtilities.h"

#include <algorithm>
#include <filesystem>

namespace {
std::string programPath;
std::vector<std::string> parameters;
}

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i)
        params.emplace_back(argv[i]);
    SetCommandLine(argc > 0 ? argv[0] : "", params);
}
void SetCommandLine(const std::string& path, const std::vector<std::string>& params)
{
    programPath = path;
    parameters = params;
}
const std::vector<std::string>& CommandLineParameters() { return parameters; }
std::string GetExecutablePath()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? programPath : p.string();
}
void StartUtilities() {}
void StopUtilities() {}
std::string GetAppFolder() { return AddTrailingBackslash(std::filesystem::path(GetExecutablePath()).parent_path().string()); }
std::string GetUserDataFolder() { return GetAppFolder(); }
std::string GetDesktopFolder() { return {}; }
std::string GetVersionString(const std::string&) { return {}; }
bool HasSwitch(const std::string& s)
{
    for (const auto& p : parameters)
        if (UpperCaseAscii(p) == UpperCaseAscii(s))
            return true;
    return false;
}
std::string AddTrailingBackslash(const std::string& path)
{
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return path;
    return path + '/';
}
void SortStringsAscending(std::vector<std::string>& list) { std::stable_sort(list.begin(), list.end()); }
void SortStringsDescending(std::vector<std::string>& list) { std::stable_sort(list.begin(), list.end(), std::greater<>()); }
bool StringInList(const std::string& text, const std::vector<std::string>& list)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}
bool IsIntegerString(const std::string&) { return false; }
bool IsPositiveInteger(const std::string&) { return false; }
std::string CharsToString(const char* chars) { return chars ? std::string(chars) : std::string(); }
std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}
