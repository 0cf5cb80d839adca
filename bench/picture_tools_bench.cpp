// The project's picture decoding against other programs' decoders, each run as a process on the same
// file in the same run: build/zeb-image FILE /dev/null against djpeg (libjpeg-turbo) or gif2rgb
// (giflib), a small Qt 6 program that loads the file with QImageReader, and ImageMagick's
// `convert FILE null:`. Pictures are generated, photograph-like, at 1 and 12 megapixels: baseline
// JPEG 4:2:0, 4:2:2, 4:4:4 and greyscale (made by cjpeg), GIF, and 24-bit BMP, TGA and PCX; and a
// 24 megapixel JPEG 4:2:0, a phone photo's size. The project's JPEG decoding is timed twice: as it
// runs (large pictures on every core) and held to one core, as on a machine with one.
//
// Every round runs every tool once on a tiny file of the picture's format and once on the picture, in
// turn, so that a disturbance of the machine weighs on all of them and on both files alike; a tool's
// time is the fastest of its rounds on the picture, less its fastest on the tiny file (process
// start-up, loading libraries and plugins). Processor time (user + system, from the kernel's
// accounting of the child) is printed beside the wall-clock time.
//
// A peer that is missing or cannot read a format leaves its column empty. The generated files live in
// a scratch folder under /tmp that is removed at the end.
//
// usage: picture_tools_bench [--rounds N] [--only WORD] [--keep DIR]
//   WORD: part of a picture's name, e.g. JPEG; DIR: where to leave a copy of every picture measured, for
//   profiling and comparing outputs (named like "JPEG-420-12MP.jpg").
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchScratch.h"
#include "PictureFileBytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- Running tools ---------------------------------------------------------------------------------

struct RunTimes {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds of the child
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// The arguments as the null-ended list that spawning a process takes; it views the strings.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// While it lives, this thread (and so every child it starts) runs on the first processor it may
// use: a machine with one core.
class OneProcessor {
public:
    OneProcessor()
    {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
                return;
            }
        }
    }
    ~OneProcessor()
    {
        if (pinned_)
            sched_setaffinity(0, sizeof saved_, &saved_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

// Runs a program (a path, or a name looked up on the PATH) with stdin, stdout and stderr on
// /dev/null; the times when it exits with 0. oneCore: on one processor only.
std::optional<RunTimes> Run(const std::vector<std::string>& arguments, bool oneCore = false)
{
    std::optional<OneProcessor> pinned;
    if (oneCore)
        pinned.emplace();
    std::vector<char*> argv = ArgumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    const pid_t ended = wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ended != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return RunTimes{wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

// What a program prints on stdout (at most 64 KB), or nothing when it cannot be started.
std::optional<std::string> Output(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    std::vector<char*> argv = ArgumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string text;
    if (started == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while (text.size() < 65536 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(got));
    }
    close(pipeEnds[0]);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

// ImageMagick's convert: the first `convert` on the PATH that says it is ImageMagick (a machine may
// have a stand-in of the same name ahead of it).
std::string FindImageMagick()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/convert";
        if (access(candidate.c_str(), X_OK) != 0)
            continue;
        const std::optional<std::string> version = Output({candidate, "-version"});
        if (version && version->rfind("Version: ImageMagick", 0) == 0)
            return candidate;
    }
    return {};
}

bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// ---- Pictures ----------------------------------------------------------------------------------------

struct Rgb {
    int width = 0;
    int height = 0;
    Bytes samples; // red, green, blue per pixel, row by row from the top
};

// A photograph-like picture: smooth shading, hard edges and sensor noise.
Rgb MakePicture(int width, int height)
{
    Rgb picture{width, height, Bytes(size_t(width) * size_t(height) * 3)};
    std::mt19937 random(1);
    size_t i = 0;
    const double scale = width / 4000.0; // the same scene at every size
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double sx = x / scale;
            const double sy = y / scale;
            const int noise = int(random() % 25) - 12;
            const int r = int(128 + 100 * std::sin(sx / 150.0) * std::cos(sy / 170.0));
            const int g = int(128 + 90 * std::sin((sx + sy) / 90.0)) + ((int(sx / 400) + int(sy / 300)) % 2 ? 30 : -30);
            const int b = (x * 255) / width;
            picture.samples[i++] = uint8_t(std::clamp(r + noise, 0, 255));
            picture.samples[i++] = uint8_t(std::clamp(g + noise, 0, 255));
            picture.samples[i++] = uint8_t(std::clamp(b + noise, 0, 255));
        }
    }
    return picture;
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

Bytes Ppm(const Rgb& picture)
{
    const std::string header = "P6\n" + std::to_string(picture.width) + ' ' + std::to_string(picture.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), picture.samples.begin(), picture.samples.end());
    return out;
}

// 24 bits, rows from the bottom, each padded to four bytes.
Bytes Bmp(const Rgb& picture)
{
    const size_t rowBytes = (size_t(picture.width) * 3 + 3) / 4 * 4;
    Bytes out = {'B', 'M'};
    Put32(out, uint32_t(54 + rowBytes * size_t(picture.height)));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uint32_t(picture.width));
    Put32(out, uint32_t(picture.height));
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.samples.data() + size_t(y) * size_t(picture.width) * 3;
        for (int x = 0; x < picture.width; ++x)
            out.insert(out.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        out.resize(out.size() + rowBytes - size_t(picture.width) * 3, 0);
    }
    return out;
}

// Uncompressed true colour, rows from the top.
Bytes Tga(const Rgb& picture)
{
    Bytes out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(picture.width), out[13] = uint8_t(picture.width >> 8);
    out[14] = uint8_t(picture.height), out[15] = uint8_t(picture.height >> 8);
    out[16] = 24;
    out[17] = 0x20;
    for (size_t i = 0; i < picture.samples.size(); i += 3)
        out.insert(out.end(), {picture.samples[i + 2], picture.samples[i + 1], picture.samples[i]});
    return out;
}

// Three planes of 8 bits per line, run-length coded.
Bytes Pcx(const Rgb& picture)
{
    const size_t width = size_t(picture.width);
    const size_t lineBytes = (width + 1) / 2 * 2;
    Bytes out(128, 0);
    out[0] = 10, out[1] = 5, out[2] = 1, out[3] = 8;
    out[8] = uint8_t(picture.width - 1), out[9] = uint8_t((picture.width - 1) >> 8);
    out[10] = uint8_t(picture.height - 1), out[11] = uint8_t((picture.height - 1) >> 8);
    out[65] = 3;
    out[66] = uint8_t(lineBytes), out[67] = uint8_t(lineBytes >> 8);
    Bytes line(lineBytes * 3);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.samples.data() + size_t(y) * width * 3;
        for (size_t plane = 0; plane < 3; ++plane)
            for (size_t x = 0; x < width; ++x)
                line[plane * lineBytes + x] = row[x * 3 + plane];
        AppendPcxRunLength(line, out);
    }
    return out;
}

// GIF LZW with 8-bit roots; a clear code whenever the dictionary is full.
Bytes Lzw(const Bytes& indexes)
{
    Bytes out;
    uint32_t buffer = 0;
    int bits = 0;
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
        const uint32_t key = prefix << 8 | indexes[i];
        uint32_t slot = (key * 2654435761u) >> 18;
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

// 256 colours (3 bits red, 3 green, 2 blue) with ordered dithering.
Bytes Gif(const Rgb& picture)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Bytes indexes(size_t(picture.width) * size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const size_t i = size_t(y) * size_t(picture.width) + size_t(x);
            const int dither = bayer[y & 3][x & 3] * 2 - 15;
            const int r = std::clamp(picture.samples[i * 3] + dither, 0, 255);
            const int g = std::clamp(picture.samples[i * 3 + 1] + dither, 0, 255);
            const int b = std::clamp(picture.samples[i * 3 + 2] + 2 * dither, 0, 255);
            indexes[i] = uint8_t((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6));
        }
    }
    const uint8_t w0 = uint8_t(picture.width), w1 = uint8_t(picture.width >> 8);
    const uint8_t h0 = uint8_t(picture.height), h1 = uint8_t(picture.height >> 8);
    Bytes file = {'G', 'I', 'F', '8', '9', 'a', w0, w1, h0, h1, 0xF7, 0, 0};
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), {uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 85)});
    file.insert(file.end(), {',', 0, 0, 0, 0, w0, w1, h0, h1, 0, 8});
    const Bytes data = Lzw(indexes);
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        file.push_back(uint8_t(length));
        file.insert(file.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + length));
    }
    file.push_back(0);
    file.push_back(';');
    return file;
}

// ---- The comparison ----------------------------------------------------------------------------------

enum Format { kJpeg, kGif, kBmp, kTga, kPcx };

struct Kind {
    std::string name;     // as printed, e.g. "JPEG 4:2:0"
    Format format;
    std::string sampling; // cjpeg's -sample value, "grey" for greyscale, or empty
    std::string extension;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"JPEG 4:2:0", kJpeg, "2x2,1x1,1x1", ".jpg"}, {"JPEG 4:2:2", kJpeg, "2x1,1x1,1x1", ".jpg"},
        {"JPEG 4:4:4", kJpeg, "1x1,1x1,1x1", ".jpg"}, {"JPEG grey", kJpeg, "grey", ".jpg"},
        {"GIF", kGif, "", ".gif"},                    {"BMP 24-bit", kBmp, "", ".bmp"},
        {"TGA 24-bit", kTga, "", ".tga"},             {"PCX 24-bit", kPcx, "", ".pcx"},
    };
    return kinds;
}

// Writes one picture of the kind; false with a message when it cannot be made.
bool MakeFile(const Kind& kind, const Rgb& picture, const std::string& ppm, const std::string& path)
{
    switch (kind.format) {
    case kJpeg: {
        std::vector<std::string> command = {"cjpeg", "-quality", "90"};
        if (kind.sampling == "grey")
            command.push_back("-grayscale");
        else
            command.insert(command.end(), {"-sample", kind.sampling});
        command.insert(command.end(), {"-outfile", path, ppm});
        if (!Run(command)) {
            std::printf("cjpeg (libjpeg-turbo-progs) is needed to make the JPEG files\n");
            return false;
        }
        return true;
    }
    case kGif:
        return WriteFile(path, Gif(picture));
    case kBmp:
        return WriteFile(path, Bmp(picture));
    case kTga:
        return WriteFile(path, Tga(picture));
    case kPcx:
        return WriteFile(path, Pcx(picture));
    }
    return false;
}

enum Column { kProject, kProjectOneCore, kLibrary, kQt, kMagick, kColumns };
const char* const kColumnNames[kColumns] = {"project", "project 1 core", "libjpeg/giflib", "Qt 6", "ImageMagick"};

struct Tools {
    std::string project;
    std::string qt;
    std::string magick;
    bool djpeg = false;
    bool gif2rgb = false;
};

// The command that decodes path with a column's tool for the format, or nothing when there is none.
std::vector<std::string> Command(const Tools& tools, Column column, Format format, const std::string& path)
{
    switch (column) {
    case kProject:
        return {tools.project, path, "/dev/null"};
    case kProjectOneCore: // only the JPEG decoder uses more than one
        if (format == kJpeg)
            return {tools.project, path, "/dev/null"};
        return {};
    case kLibrary:
        if (format == kJpeg && tools.djpeg)
            return {"djpeg", "-outfile", "/dev/null", path};
        if (format == kGif && tools.gif2rgb)
            return {"gif2rgb", "-1", "-o", "/dev/null", path};
        return {};
    case kQt:
        return {tools.qt, path};
    case kMagick:
        if (tools.magick.empty())
            return {};
        return {tools.magick, path, "null:"};
    case kColumns:
        break;
    }
    return {};
}

struct Best {
    double wall = std::numeric_limits<double>::infinity();
    double cpu = std::numeric_limits<double>::infinity();
    bool failed = false;
    void add(const std::optional<RunTimes>& times)
    {
        if (!times) {
            failed = true;
            return;
        }
        wall = std::min(wall, times->wall);
        cpu = std::min(cpu, times->cpu);
    }
    bool valid() const { return !failed && std::isfinite(wall); }
};

// Each tool's best times on the tiny file (its start-up) and on the picture.
struct StartupAndDecode {
    std::vector<Best> startup = std::vector<Best>(kColumns);
    std::vector<Best> decode = std::vector<Best>(kColumns);
};

// Runs every available tool on the tiny file and then on the picture, in turn, round after round:
// start-up and picture are measured in the same rounds, so that a change of the machine's state
// during the run weighs on both sides of the difference. The tiny file gets at least 11 rounds.
StartupAndDecode Measure(const Tools& tools, Format format, const std::string& tinyPath, const std::string& path,
                         int rounds)
{
    constexpr int kStartupRounds = 11;
    StartupAndDecode best;
    for (int round = 0; round < std::max(rounds, kStartupRounds); ++round) {
        for (int column = 0; column < kColumns; ++column) {
            if (best.startup[size_t(column)].failed || best.decode[size_t(column)].failed)
                continue;
            const std::vector<std::string> tinyCommand = Command(tools, Column(column), format, tinyPath);
            const std::vector<std::string> command = Command(tools, Column(column), format, path);
            if (command.empty()) {
                best.decode[size_t(column)].failed = true;
                continue;
            }
            const bool oneCore = column == kProjectOneCore;
            best.startup[size_t(column)].add(Run(tinyCommand, oneCore));
            if (round < rounds)
                best.decode[size_t(column)].add(Run(command, oneCore));
        }
    }
    return best;
}

struct Row {
    std::string picture;
    Format format;
    int megapixels; // 1, 12 or 24
    double wall[kColumns];
    double cpu[kColumns];
    bool present[kColumns];
};

std::string Cell(bool present, double seconds, int width)
{
    char text[32];
    if (present)
        std::snprintf(text, sizeof text, "%*.1f", width, seconds * 1000);
    else
        std::snprintf(text, sizeof text, "%*s", width, "");
    return text;
}

// The aim of a row: the largest ratio of a project column's time to the reference it names.
struct Aim {
    double limit;
    bool againstLibrary; // against djpeg; otherwise against the fastest peer
    Column measured = kProject;
};

Aim AimOf(const Row& row)
{
    if (row.format != kJpeg)
        return {1.0, false};
    // A phone photo on every core (two on the machines measured).
    if (row.megapixels == 24)
        return {0.7, true, kProject};
    // On one core no slower than the fastest peer, except the two layouts of small pictures that
    // matter least.
    const bool smallSubsampled = row.megapixels == 1 && (row.picture == "JPEG 4:2:0" || row.picture == "JPEG 4:2:2");
    if (smallSubsampled)
        return {2.0, true, kProjectOneCore};
    return {1.0, false, kProjectOneCore};
}

void PrintTable(const std::vector<Row>& rows, bool processor)
{
    std::printf("\n%s, milliseconds, start-up subtracted\n", processor ? "Processor time (user + system)" : "Wall-clock time");
    std::printf("%-17s", "picture");
    for (const char* name : kColumnNames)
        std::printf(" %14s", name);
    std::printf("  %-26s %s\n", "ratio to fastest peer", processor ? "" : "aim");
    for (const Row& row : rows) {
        const double* times = processor ? row.cpu : row.wall;
        std::printf("%-17s", (row.picture + " " + std::to_string(row.megapixels) + "MP").c_str());
        for (int column = 0; column < kColumns; ++column)
            std::printf(" %s", Cell(row.present[column], times[column], 14).c_str());
        int fastest = -1;
        for (int column = kLibrary; column < kColumns; ++column)
            if (row.present[column] && (fastest < 0 || times[column] < times[fastest]))
                fastest = column;
        std::string ratio = "no peer";
        if (fastest >= 0 && row.present[kProject] && times[fastest] > 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f (%s)", times[kProject] / times[fastest], kColumnNames[fastest]);
            ratio = text;
        }
        std::string aim;
        const Aim target = AimOf(row);
        if (!processor && target.limit > 0 && row.present[target.measured]) {
            const int reference = target.againstLibrary ? kLibrary : fastest;
            if (reference >= 0 && row.present[reference] && times[reference] > 0) {
                const double ratioToReference = times[target.measured] / times[reference];
                const bool oneCore = target.measured == kProjectOneCore;
                char text[96];
                std::snprintf(text, sizeof text, "%s<= %.2f vs %s: %s (%.2f)", oneCore ? "1 core " : "", target.limit,
                              target.againstLibrary ? "djpeg" : "fastest", ratioToReference <= target.limit ? "met" : "MISSED",
                              ratioToReference);
                aim = text;
                if (target.limit == 1.0 && !target.againstLibrary && !oneCore)
                    aim = ratioToReference < 1.0 ? "faster than every peer: met" : "faster than every peer: MISSED";
            }
        }
        std::printf("  %-26s %s\n", ratio.c_str(), aim.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 0;
    std::string only;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (argument == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: picture_tools_bench [--rounds N] [--only WORD] [--keep DIR]\n");
            return 2;
        }
    }

    Tools tools;
    tools.project = ZEB_IMAGE_TOOL;
    tools.qt = ZEB_QT_DECODE_TOOL;
    tools.magick = FindImageMagick();
    tools.djpeg = OnPath("djpeg");
    tools.gif2rgb = OnPath("gif2rgb");
    if (!tools.djpeg)
        std::printf("djpeg (libjpeg-turbo-progs) is missing: its column stays empty\n");
    if (!tools.gif2rgb)
        std::printf("gif2rgb (giflib-tools) is missing: its column stays empty\n");
    if (tools.magick.empty())
        std::printf("ImageMagick's convert is not on the PATH: its column stays empty\n");
    if (!OnPath("cjpeg"))
        std::printf("cjpeg (libjpeg-turbo-progs) is missing: no JPEG pictures\n");

    const BenchScratch scratch("picture-tools");

    struct Size {
        int width;
        int height;
        int megapixels;
    };
    const Size sizes[] = {{1152, 864, 1}, {4000, 3000, 12}, {6000, 4000, 24}};
    const Rgb tiny = MakePicture(16, 16);
    const std::string tinyPpm = (scratch.path() / "tiny.ppm").string();
    WriteFile(tinyPpm, Ppm(tiny));

    std::vector<Row> rows;
    for (const Size& size : sizes) {
        // The 24 megapixel size is measured in the most common layout only.
        const auto measuredHere = [&](const Kind& kind) {
            return (only.empty() || kind.name.find(only) != std::string::npos) &&
                   (size.megapixels != 24 || kind.name == "JPEG 4:2:0");
        };
        if (std::none_of(Kinds().begin(), Kinds().end(), measuredHere))
            continue;
        const Rgb picture = MakePicture(size.width, size.height);
        const std::string ppm = (scratch.path() / "picture.ppm").string();
        WriteFile(ppm, Ppm(picture));
        for (const Kind& kind : Kinds()) {
            if (!measuredHere(kind))
                continue;
            const std::string tinyPath = (scratch.path() / ("tiny" + kind.extension)).string();
            const std::string path = (scratch.path() / ("picture" + kind.extension)).string();
            if (!MakeFile(kind, tiny, tinyPpm, tinyPath) || !MakeFile(kind, picture, ppm, path))
                continue;
            const int pictureRounds = rounds > 0 ? rounds : (size.megapixels > 1 ? 5 : 11);
            const StartupAndDecode best = Measure(tools, kind.format, tinyPath, path, pictureRounds);
            Row row{kind.name, kind.format, size.megapixels, {}, {}, {}};
            for (int column = 0; column < kColumns; ++column) {
                const Best& s = best.startup[size_t(column)];
                const Best& d = best.decode[size_t(column)];
                row.present[column] = s.valid() && d.valid();
                row.wall[column] = row.present[column] ? std::max(0.0, d.wall - s.wall) : 0;
                row.cpu[column] = row.present[column] ? std::max(0.0, d.cpu - s.cpu) : 0;
                if (!row.present[column] && column == kQt)
                    std::printf("Qt 6 cannot read %s here: its cell stays empty\n", kind.name.c_str());
                else if (!row.present[column] && column != kProject && !Command(tools, Column(column), kind.format, path).empty())
                    std::printf("%s failed on %s: its cell stays empty\n", kColumnNames[column], kind.name.c_str());
                else if (!row.present[column] && column == kProject)
                    std::printf("zeb-image failed on %s\n", kind.name.c_str());
            }
            rows.push_back(row);
            std::fflush(stdout);
            if (!keep.empty()) {
                std::string name = kind.name + "-" + std::to_string(size.megapixels) + "MP" + kind.extension;
                std::replace(name.begin(), name.end(), ' ', '-');
                name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
                std::error_code ignored;
                fs::copy_file(path, fs::path(keep) / name, fs::copy_options::overwrite_existing, ignored);
            }
            fs::remove(path);
            fs::remove(tinyPath);
        }
        fs::remove(ppm);
    }

    PrintTable(rows, false);
    PrintTable(rows, true);
    return 0;
}
