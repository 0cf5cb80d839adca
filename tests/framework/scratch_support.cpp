/*
 * Gives a test a temporary folder tree of its own and points HOME, two XDG variables and the
 * application folder into it; the destructor puts the variables back and deletes the tree. The
 * environment belongs to the whole process, so objects alive together must go in reverse order.
 * Two helpers read and write whole files as bytes.
 */
#include "scratch_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "framework/fwkUtilities.h"
#include "platform/VersionInfo.h"

namespace {
std::filesystem::path makeTemporaryFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = std::filesystem::temp_directory_path() / ("zeb-test-" + std::to_string(random()));
        // False means the folder already exists, so a name in use leads to another try.
        if (std::filesystem::create_directory(path))
            return path;
    }
    throw std::runtime_error("no temporary folder");
}
} // namespace

ScratchHome::ScratchHome() : root_(makeTemporaryFolder())
{
    for (const char* sub : {"home", "data", "config", "app"})
        std::filesystem::create_directory(root_ / sub);
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home()}, {"XDG_DATA_HOME", dataHome()}, {"XDG_CONFIG_HOME", configHome()}};
    for (const auto& [name, value] : variables) {
        const char* old = std::getenv(name);
        // An unset variable is kept as nullopt, so that it is unset again later and not left
        // empty.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    OverrideAppFolder(appFolder());
    SetCommandLine(GetExecutablePath(), {});
}

ScratchHome::~ScratchHome()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    OverrideAppFolder("");
    RestoreVersionRecord();
    SetCommandLine(GetExecutablePath(), {});
    std::error_code error;
    // Deleting the entries needs write access to the root folder. Failures go into error, since a
    // destructor must not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(root_, error);
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
