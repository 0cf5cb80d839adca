// A throw-away home for one test: a temporary folder with HOME, XDG_DATA_HOME and XDG_CONFIG_HOME pointing
// inside it and an application folder of its own, all restored (and the folder removed) afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string home() const { return (root_ / "home").string(); }
    std::string dataHome() const { return (root_ / "data").string(); }
    std::string configHome() const { return (root_ / "config").string(); }
    std::string appFolder() const { return (root_ / "app").string() + '/'; }
    // The user data folder with the program's own version record.
    std::string userDataFolder() const { return dataHome() + "/Marvoke Studios/Marvoke ZEB/"; }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);
