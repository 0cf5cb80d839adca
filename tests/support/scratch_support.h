// Scratch places for tests and plain file helpers. A ScratchFolder is a fresh folder under the system's
// temporary folder, removed with everything in it when the object goes; a ScratchHome also points HOME,
// XDG_DATA_HOME and XDG_CONFIG_HOME into it and gives the program an application folder of its own, all
// restored afterwards, so no test touches the real home.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as the program writes folders: ending with '/'.
    std::string folder() const { return path_.string() + '/'; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class ScratchHome : public ScratchFolder {
public:
    ScratchHome();
    ~ScratchHome();

    const std::filesystem::path& root() const { return path(); }
    std::string home() const { return file("home"); }
    std::string dataHome() const { return file("data"); }
    std::string configHome() const { return file("config"); }
    std::string appFolder() const { return file("app") + '/'; }
    // The user data folder with the program's own version record.
    std::string userDataFolder() const { return dataHome() + "/Marvoke Studios/Marvoke ZEB/"; }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Sets an environment variable (or unsets it, given no value) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Writes the file whole, creating the folders on the way.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
