/*
 * Makes temporary folders and redirects process-wide state for the life of an object: each
 * constructor saves the environment values it replaces and the destructor puts them back.
 * ScratchHome restores the environment first; its base ScratchFolder then deletes the tree. Since
 * the state is shared by the whole process, objects that overlap must be destroyed in reverse
 * order of creation.
 */
#include "support/scratch_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/fwkUtilities.h"
#include "platform/VersionInfo.h"

namespace fs = std::filesystem;

namespace {
// Tests take permissions away to make files unreadable; folders get them back so that everything goes.
void grantOwnerAll(const fs::path& folder)
{
    std::error_code ignored;
    // Comes before the listing, which needs read and search permission on the folder. Files are
    // left alone, since deleting one depends on its folder's mode. Links are skipped so that no
    // folder outside the tree is changed.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            grantOwnerAll(entry.path());
}
} // namespace

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "zeb-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so `pattern` must be a writable copy and holds
    // the real path afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    grantOwnerAll(path_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ScratchHome::ScratchHome()
{
    for (const char* sub : {"home", "data", "config", "app"})
        fs::create_directory(path() / sub);
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home()}, {"XDG_DATA_HOME", dataHome()}, {"XDG_CONFIG_HOME", configHome()}};
    for (const auto& [name, value] : variables) {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate `old`; nullopt marks a variable that was
        // unset, as distinct from an empty one.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    OverrideAppFolder(appFolder());
    SetCommandLine(GetExecutablePath(), {});
}

ScratchHome::~ScratchHome()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    OverrideAppFolder("");
    RestoreVersionRecord();
    SetCommandLine(GetExecutablePath(), {});
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
{
    if (const char* old = std::getenv(name))
        old_ = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unopened stream reports its end at once, which gives the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, std::string_view bytes)
{
    std::error_code ignored;
    // A bare file name has no parent to create.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
