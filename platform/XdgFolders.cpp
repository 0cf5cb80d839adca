#include "platform/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Relative values in the XDG variables are invalid and must be ignored.
std::string absoluteEnvironmentFolder(const char* name)
{
    std::string value = environment(name);
    return !value.empty() && value.front() == '/' ? value : std::string();
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}
} // namespace

std::string HomeFolder()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string XdgDataHomeFolder()
{
    std::string base = absoluteEnvironmentFolder("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = HomeFolder();
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    std::error_code error;
    std::filesystem::create_directories(base, error);
    if (!std::filesystem::is_directory(base, error))
        return {};
    return withSlash(base);
}

std::string UserDirsValueToPath(std::string_view value, const std::string& home)
{
    value = trimBlanks(value);
    if (value.size() < 2 || value.front() != '"')
        return {};
    std::string path;
    bool closed = false;
    for (size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            path += value[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            path += c;
        }
    }
    if (!closed)
        return {};
    if (path.rfind("$HOME", 0) == 0 && (path.size() == 5 || path[5] == '/'))
        path = home + path.substr(5);
    if (path.empty() || path.front() != '/')
        return {};
    return withSlash(path);
}

std::string XdgDesktopFolder()
{
    const std::string home = HomeFolder();
    std::string configHome = absoluteEnvironmentFolder("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty())
        configHome = home + "/.config";
    if (!configHome.empty()) {
        std::ifstream file(withSlash(configHome) + "user-dirs.dirs", std::ios::binary);
        std::string line;
        std::string found;
        while (found.empty() && std::getline(file, line)) {
            std::string_view text = trimBlanks(line);
            constexpr std::string_view key = "XDG_DESKTOP_DIR=";
            if (text.substr(0, key.size()) == key)
                found = UserDirsValueToPath(text.substr(key.size()), home);
        }
        if (!found.empty())
            return found;
    }
    return home.empty() ? std::string() : withSlash(home + "/Desktop");
}
