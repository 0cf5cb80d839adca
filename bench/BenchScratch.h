// A benchmark's scratch folder: a fresh folder under the system's temporary folder, named after the
// benchmark, removed with everything in it when the object goes. A benchmark cannot run without one, so
// failing to make it ends the program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class BenchScratch {
public:
    explicit BenchScratch(const std::string& benchmark)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("zeb-" + benchmark + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~BenchScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchScratch(const BenchScratch&) = delete;
    BenchScratch& operator=(const BenchScratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as the program writes folders: ending with '/'.
    std::string folder() const { return path_.string() + '/'; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Points XDG_DATA_HOME and XDG_CONFIG_HOME into the folder, so the program's units keep their
    // settings and data files there.
    void holdDataAndConfigHomes() const
    {
        ::setenv("XDG_DATA_HOME", file("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", file("config").c_str(), 1);
    }

private:
    std::filesystem::path path_;
};
