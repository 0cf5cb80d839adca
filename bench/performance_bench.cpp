// Loading a large performance.dat (100,000 attempts over 2,000 quizzes) with its statistics, against
// only reading the same bytes in the same run (the counter "vs_read"); and opening the performance
// window on that file.
#include <benchmark/benchmark.h>

#include "PairedTiming.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "performance/UntPerformance.h"
#include "performance/core/PerformanceFile.h"
#include "performance/core/PerformanceStats.h"

#include <QApplication>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

constexpr int attemptCount = 100000;
constexpr int quizNameCount = 2000;

std::string generatedHistory()
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::mt19937 random(2018);
    std::vector<std::string> names;
    for (int i = 0; i < quizNameCount; ++i)
        names.push_back("Quiz " + std::to_string(random() % 100000) + (i % 2 ? " World Capitals" : " rivers"));
    std::string text;
    for (int i = 0; i < attemptCount; ++i) {
        std::string name = names[random() % names.size()];
        if (random() % 4 == 0)
            name = UpperCaseAscii(name); // other spellings of the same quiz
        char date[16];
        std::snprintf(date, sizeof date, "%02u-%s-%u", unsigned(random() % 28 + 1), months[random() % 12],
                      unsigned(2000 + random() % 25));
        text += name + "\r\n" + date + "\r\n" + std::to_string(random() % 30) + "\r\n" +
                std::to_string(random() % 30) + "\r\n";
    }
    return text;
}

// A data folder of our own, removed at exit.
struct ScratchFolder {
    std::string path = (std::filesystem::temp_directory_path() / "zeb-performance-bench-XXXXXX").string();
    ScratchFolder()
    {
        if (!::mkdtemp(path.data()))
            std::abort();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The generated file in that folder, with the framework units started on it.
const std::string& historyPath()
{
    static ScratchFolder scratch;
    static const std::string path = [] {
        const std::string& folder = scratch.path;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        StartLog();
        StartUtilities();
        StartIni();
        const std::string file = PerformanceDataPath();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << generatedHistory();
        return file;
    }();
    return path;
}

// The file's bytes read into memory, as a plain reader would before interpreting anything.
void readBytes(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    bytes.resize(size_t(std::filesystem::file_size(path)));
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(bytes.data());
}

void BM_ReadBytes(benchmark::State& state)
{
    const std::string& path = historyPath();
    for (auto _ : state)
        readBytes(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

// A second yardstick: the same bytes split into lines by the standard library, as a plain text
// reader of the file would do before interpreting anything.
void BM_ReadLines(benchmark::State& state)
{
    const std::string& path = historyPath();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        size_t lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

// Every load is followed by one reading of the bytes, so both meet the same state of the machine; the
// counter "vs_read" is the load time divided by the reading time (the aim is at most 5).
void BM_LoadPerformanceWithStats(benchmark::State& state)
{
    const std::string& path = historyPath();
    TimeAgainstReference(
        state, "vs_read",
        [&] {
            PerformanceReading reading = ReadPerformanceFile(path);
            CalcStats(reading.quizzes);
            benchmark::DoNotOptimize(reading.quizzes.data());
        },
        [&] { readBytes(path); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadPerformanceWithStats)->Unit(benchmark::kMillisecond)->UseManualTime();

// Showing the window: reading, statistics, the list of 2,000 names and the first quiz's graph.
void BM_ShowPerformanceWindow(benchmark::State& state)
{
    historyPath();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "performance_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    TperformanceForm form;
    for (auto _ : state) {
        form.show();
        QApplication::processEvents();
        form.hide();
    }
}
BENCHMARK(BM_ShowPerformanceWindow)->Unit(benchmark::kMillisecond);

} // namespace
