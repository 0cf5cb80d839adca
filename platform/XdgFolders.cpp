/*
 * Works out per-user and system folders from environment variables with fixed fallbacks, and the
 * desktop folder from a configuration file. Folders taken from the XDG variables must be absolute,
 * and get a final '/' so that a name can be appended directly. An empty text stands for failure
 * and travels from HomeFolder through baseFolder to the public functions. Nothing is cached, so
 * each call sees the environment as it is then.
 */
#include "platform/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/PathPieces.h"

namespace {
// An unset variable, for which getenv gives null, becomes an empty text, so callers treat unset
// and empty alike.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Relative values in the XDG variables are invalid and must be ignored.
std::string absoluteEnvironmentFolder(const char* name)
{
    std::string value = environment(name);
    return !value.empty() && value.front() == '/' ? value : std::string();
}

// A base folder: the variable when it holds an absolute path, else the home folder + fallback; empty
// when neither gives an absolute folder.
std::string baseFolder(const char* variable, const char* fallback)
{
    std::string folder = absoluteEnvironmentFolder(variable);
    if (folder.empty()) {
        const std::string home = HomeFolder();
        // HomeFolder hands on $HOME even when it is relative, so the absolute test has to be made
        // here.
        if (home.empty() || home.front() != '/')
            return {};
        folder = home + '/' + fallback;
    }
    return WithTrailingSlash(folder);
}

// The non-empty entries of a colon-separated list.
std::vector<std::string> colonList(std::string_view list)
{
    std::vector<std::string> entries;
    while (!list.empty()) {
        const size_t colon = list.find(':');
        // A colon at 0 marks an empty entry. With no colon left, substr gets npos as its length
        // and takes the rest: "a::b" gives "a", skips the empty entry, then gives "b".
        if (colon != 0)
            entries.emplace_back(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    return entries;
}

// A search list variable; unset or empty gives the fallback list.
std::vector<std::string> searchList(const char* variable, const char* fallback)
{
    const std::string value = environment(variable);
    std::vector<std::string> folders;
    // colonList returns no empty entries, so front() is valid. The fallback replaces only an empty
    // variable; one holding nothing but relative paths gives an empty list.
    for (const std::string& folder : colonList(value.empty() ? fallback : value))
        if (folder.front() == '/')
            folders.push_back(WithTrailingSlash(folder));
    return folders;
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
    // The size test keeps a home of "/" whole, while "/home/a//" becomes "/home/a".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string XdgDataHomePath() { return baseFolder("XDG_DATA_HOME", ".local/share"); }

std::string XdgConfigHomePath() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

std::string XdgDataHomeFolder()
{
    const std::string base = XdgDataHomePath();
    if (base.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(base, error);
    // This test decides, not the error of the creation, so a path that exists but is no directory
    // also gives an empty text.
    if (!std::filesystem::is_directory(base, error))
        return {};
    return base;
}

std::vector<std::string> XdgDataDirs() { return searchList("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"); }

std::vector<std::string> XdgConfigDirs() { return searchList("XDG_CONFIG_DIRS", "/etc/xdg/"); }

std::vector<std::string> XdgCurrentDesktops()
{
    std::vector<std::string> desktops;
    for (std::string name : colonList(environment("XDG_CURRENT_DESKTOP"))) {
        // Each name becomes part of a file name.
        if (name.find('/') != std::string::npos)
            continue;
        // Changes ASCII letters only, so the result does not depend on the locale.
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        desktops.push_back(std::move(name));
    }
    return desktops;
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
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the value. Text after the closing quote is ignored.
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
    // The name must end there: "$HOME/Desktop" is replaced, but "$HOMES/a" is left alone and then
    // fails the absolute test below.
    if (path.rfind("$HOME", 0) == 0 && (path.size() == 5 || path[5] == '/'))
        path = home + path.substr(5);
    if (path.empty() || path.front() != '/')
        return {};
    return WithTrailingSlash(path);
}

std::string XdgDesktopFolder()
{
    const std::string home = HomeFolder();
    const std::string configHome = XdgConfigHomePath();
    if (!configHome.empty()) {
        std::ifstream file(configHome + "user-dirs.dirs", std::ios::binary);
        std::string line;
        std::string found;
        // The first usable value wins; a rejected one leaves found empty and the reading goes on.
        // A file that cannot be opened yields no lines, which leads to the fallback under home.
        while (found.empty() && std::getline(file, line)) {
            std::string_view text = trimBlanks(line);
            constexpr std::string_view key = "XDG_DESKTOP_DIR=";
            if (text.substr(0, key.size()) == key)
                found = UserDirsValueToPath(text.substr(key.size()), home);
        }
        if (!found.empty())
            return found;
    }
    return home.empty() ? std::string() : WithTrailingSlash(home + "/Desktop");
}
