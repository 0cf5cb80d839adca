// DecodeJPEG against djpeg (libjpeg-turbo) on the same 12-megapixel baseline 4:2:0 file, in the
// same run. The file is made by cjpeg from a generated picture. Both tools are benchmark-only:
// when they are missing, the benchmarks report that and skip. Aim: at most twice djpeg's time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "image/fwkImage.h"
#include "image/fwkImageJPG.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Runs a tool found on the PATH with stdout and stderr thrown away; true when it exits with 0.
bool RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A photograph-like picture: smooth shading, edges and sensor noise.
void WritePpm(const std::string& path)
{
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    std::mt19937 random(1);
    size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int noise = int(random() % 25) - 12;
            const int r = int(128 + 100 * std::sin(x / 150.0) * std::cos(y / 170.0));
            const int g = int(128 + 90 * std::sin((x + y) / 90.0)) + (((x / 400 + y / 300) % 2) ? 30 : -30);
            const int b = (x * 255) / kWidth;
            rgb[i++] = uint8_t(std::clamp(r + noise, 0, 255));
            rgb[i++] = uint8_t(std::clamp(g + noise, 0, 255));
            rgb[i++] = uint8_t(std::clamp(b + noise, 0, 255));
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// The sample in a temporary folder, removed when the program ends.
struct SampleFile {
    std::filesystem::path folder;
    std::string path;
    std::string problem; // why the benchmarks cannot run, or empty
    ~SampleFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const SampleFile& Sample()
{
    static const SampleFile sample = [] {
        SampleFile file;
        file.folder = std::filesystem::temp_directory_path() / ("zeb-jpeg-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(file.folder);
        const std::string ppm = (file.folder / "picture.ppm").string();
        file.path = (file.folder / "picture.jpg").string();
        WritePpm(ppm);
        if (!RunTool({"cjpeg", "-quality", "90", "-sample", "2x2,1x1,1x1", "-outfile", file.path, ppm}))
            file.problem = "cjpeg (libjpeg-turbo-progs) is needed to make the sample file";
        else if (!RunTool({"djpeg", "-outfile", "/dev/null", file.path}))
            file.problem = "djpeg (libjpeg-turbo-progs) is needed as the reference";
        std::filesystem::remove(ppm);
        StartImageJPG();
        return file;
    }();
    return sample;
}

void DecodeOnce(const std::string& path)
{
    ImageList list;
    LoadImage(path, list); // the file is read through the data file layer, as the program does
    if (list->width != kWidth || list->height != kHeight)
        std::fprintf(stderr, "unexpected decode: %d x %d\n", list->width, list->height);
    benchmark::DoNotOptimize(list->pixels.data());
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Djpeg(benchmark::State& state)
{
    const SampleFile& sample = Sample();
    if (!sample.problem.empty())
        return state.SkipWithError(sample.problem.c_str());
    for (auto _ : state)
        RunTool({"djpeg", "-outfile", "/dev/null", sample.path});
}

void BM_DecodeJPEG(benchmark::State& state)
{
    const SampleFile& sample = Sample();
    if (!sample.problem.empty())
        return state.SkipWithError(sample.problem.c_str());
    for (auto _ : state)
        DecodeOnce(sample.path);
}

// Both in every iteration, alternating, so that both see the same machine load; "ratio" is our time
// over djpeg's.
void BM_DecodeJPEGOverDjpeg(benchmark::State& state)
{
    const SampleFile& sample = Sample();
    if (!sample.problem.empty())
        return state.SkipWithError(sample.problem.c_str());
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RunTool({"djpeg", "-outfile", "/dev/null", sample.path});
        theirs += Seconds(start);
        start = std::chrono::steady_clock::now();
        DecodeOnce(sample.path);
        ours += Seconds(start);
    }
    state.counters["ratio"] = ours / theirs;
}

} // namespace

BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJPEGOverDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
