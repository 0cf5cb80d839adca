// DecodeGIF against gif2rgb (giflib-tools) on the same 12-megapixel 256-colour GIF, in the same run.
// The file is written here from a generated, dithered picture. gif2rgb is benchmark-only: when it is
// missing, the benchmarks report that and skip. Aim: no slower than gif2rgb.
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
#include "image/fwkImageGIF.h"

// Prepares one GIF sample on first use and times two ways of decoding it. WriteGif computes a
// palette index for each pixel and has Lzw pack the indexes into codes, then RunTool starts the
// outside decoder once as a trial. Each benchmark calls Sample before its timed loop, so this
// preparation stays out of the measurements. The outside decoder runs as a child process, while
// DecodeOnce works inside this one.
extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Blocks until the child has ended, so a caller timing this call measures process start and exit
// too. A tool that can't be started gives false, whether the spawn call reports it or the child
// exits with a nonzero status.
bool RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array must end in a null pointer; the other entries point into the caller's
    // strings, which outlive the call.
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

// GIF LZW with 8-bit roots; a clear code whenever the dictionary is full.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indexes)
{
    std::vector<uint8_t> out;
    uint32_t buffer = 0;
    int bits = 0;
    // Packs codes lowest bit first, as GIF requires. At most 7 bits wait between calls and a code
    // has at most 12, so 32 bits are ample.
    auto put = [&](uint32_t code, int width) {
        buffer |= code << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(uint8_t(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    };
    // Open addressing on (prefix, index); a generation number empties the table at a clear code.
    constexpr uint32_t kSlots = 1 << 14;
    std::vector<uint32_t> keys(kSlots), codes(kSlots), generations(kSlots, 0);
    uint32_t generation = 1;
    int width = 9;
    uint32_t next = 258;
    put(256, width);
    uint32_t prefix = indexes[0];
    for (size_t i = 1; i < indexes.size(); ++i) {
        // The prefix code is below 4096 and the index below 256, so each pair has its own 20-bit
        // key.
        const uint32_t key = prefix << 8 | indexes[i];
        // Shifting the 32-bit product right by 18 leaves 14 bits, exactly the range of kSlots.
        uint32_t slot = (key * 2654435761u) >> 18;
        // The probe always reaches a free slot: one generation holds at most 3838 entries, codes
        // 258 to 4095, in 16384 slots.
        while (generations[slot] == generation && keys[slot] != key)
            slot = (slot + 1) & (kSlots - 1);
        if (generations[slot] == generation) {
            prefix = codes[slot];
            continue;
        }
        put(prefix, width);
        generations[slot] = generation;
        keys[slot] = key;
        codes[slot] = next;
        // The decoder enters each string one code later than this loop. When 512 is entered here,
        // the decoder has just reached 511, and both go from 9 to 10 bits for the following code.
        if (next == (1u << width) && width < 12)
            ++width;
        if (++next == 4096) {
            put(256, width);
            ++generation;
            next = 258;
            width = 9;
        }
        prefix = indexes[i];
    }
    put(prefix, width);
    put(257, width);
    if (bits > 0)
        out.push_back(uint8_t(buffer));
    return out;
}

// A photograph-like picture in 256 colours (3 bits red, 3 green, 2 blue) with ordered dithering.
void WriteGif(const std::string& path)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> indexes(size_t(kWidth) * kHeight);
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int noise = int(random() % 9) - 4;
            // Runs from -15 to 15, about one 32-wide step of red or green. Blue gets it doubled
            // because its four levels are 64 apart.
            const int dither = bayer[y & 3][x & 3] * 2 - 15;
            const int r = std::clamp(int(128 + 100 * std::sin(x / 150.0) * std::cos(y / 170.0)) + noise + dither, 0, 255);
            const int g = std::clamp(int(128 + 90 * std::sin((x + y) / 90.0)) + noise + dither, 0, 255);
            const int b = std::clamp((x * 255) / kWidth + noise + 2 * dither, 0, 255);
            // Red 200, green 100 and blue 130 give 6, 3 and 2, so the index is 192 + 12 + 2 = 206.
            // The palette below turns 206 back into 218, 109, 170.
            indexes[size_t(y) * kWidth + size_t(x)] = uint8_t((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6));
        }
    }
    // Sizes are stored low byte first. 0xF7 announces a global table of 256 colours, so the
    // palette must follow with exactly 768 bytes.
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', uint8_t(kWidth), uint8_t(kWidth >> 8),
                                 uint8_t(kHeight), uint8_t(kHeight >> 8), 0xF7, 0, 0};
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), {uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 85)});
    // The final 8 is the LZW root size and must agree with Lzw, whose clear code is 256 and end
    // code 257.
    file.insert(file.end(), {',', 0, 0, 0, 0, uint8_t(kWidth), uint8_t(kWidth >> 8), uint8_t(kHeight),
                             uint8_t(kHeight >> 8), 0, 8});
    const std::vector<uint8_t> data = Lzw(indexes);
    // GIF data travels in blocks of up to 255 bytes, each preceded by its length; the zero byte
    // after the loop ends the chain.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        file.push_back(uint8_t(length));
        file.insert(file.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + length));
    }
    file.push_back(0);
    file.push_back(';');
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The sample in a temporary folder, removed when the program ends.
struct SampleFile {
    std::filesystem::path folder;
    std::string path;
    std::string problem; // why the benchmarks cannot run, or empty
    ~SampleFile()
    {
        // The overload taking an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const SampleFile& Sample()
{
    static const SampleFile sample = [] {
        SampleFile file;
        // The process id keeps simultaneous runs out of each other's folders.
        file.folder = std::filesystem::temp_directory_path() / ("zeb-gif-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(file.folder);
        file.path = (file.folder / "picture.gif").string();
        WriteGif(file.path);
        // The trial run shows both that the tool starts and that it accepts the generated file.
        if (!RunTool({"gif2rgb", "-1", "-o", "/dev/null", file.path}))
            file.problem = "gif2rgb (giflib-tools) is needed as the reference";
        StartImageGIF();
        return file;
    }();
    return sample;
}

void DecodeOnce(const std::string& path)
{
    ImageList list;
    LoadImage(path, list); // the file is read through the data file layer, as the program does
    // A wrong size is only reported on stderr; the timing goes on.
    if (list->width != kWidth || list->height != kHeight)
        std::fprintf(stderr, "unexpected decode: %d x %d\n", list->width, list->height);
    benchmark::DoNotOptimize(list->pixels.data());
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Gif2rgb(benchmark::State& state)
{
    const SampleFile& sample = Sample();
    if (!sample.problem.empty())
        return state.SkipWithError(sample.problem.c_str());
    for (auto _ : state)
        RunTool({"gif2rgb", "-1", "-o", "/dev/null", sample.path});
}

void BM_DecodeGIF(benchmark::State& state)
{
    const SampleFile& sample = Sample();
    if (!sample.problem.empty())
        return state.SkipWithError(sample.problem.c_str());
    for (auto _ : state)
        DecodeOnce(sample.path);
}

// Both in every iteration, alternating, so that both see the same machine load; "ratio" is our time
// over gif2rgb's.
void BM_DecodeGIFOverGif2rgb(benchmark::State& state)
{
    const SampleFile& sample = Sample();
    if (!sample.problem.empty())
        return state.SkipWithError(sample.problem.c_str());
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RunTool({"gif2rgb", "-1", "-o", "/dev/null", sample.path});
        theirs += Seconds(start);
        start = std::chrono::steady_clock::now();
        DecodeOnce(sample.path);
        ours += Seconds(start);
    }
    // Total over total, not a mean of ratios: 1.2 s against 1.5 s gives 0.8, and values up to 1
    // meet the aim.
    state.counters["ratio"] = ours / theirs;
}

} // namespace

// Wall-clock time is needed because the child's work doesn't count as this process's CPU time.
BENCHMARK(BM_Gif2rgb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeGIF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeGIFOverGif2rgb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
