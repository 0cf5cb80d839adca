// Loading performance.dat as the window does (read from the file, grouped, statistics computed), against
// reading the same file line by line into a list of strings with std::getline in the same run (the
// counter "vs_getline"; the aim is at most 3). 100,000 attempts over 2,000 quizzes, and 1,000,000 for
// growth: "growth" is the time of the larger load over the smaller one, about 10 when the load is linear.
// "peak_vs_file" is the memory a load takes at its peak over the file's size (aim below 4), also for a
// history of the densest records there can be, for a reset that moves a long unread rest aside, and for a
// history of five million quiz names, refused as too large. Last, opening the performance window on the
// smaller file.
#include <benchmark/benchmark.h>

#include "BenchScratch.h"
#include "PairedTiming.h"
#include "PeakMemory.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "performance/UntPerformance.h"
#include "performance/core/PerformanceFile.h"
#include "performance/core/PerformanceStats.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int smallHistory = 100000;
constexpr int largeHistory = 1000000;
constexpr int quizNameCount = 2000;

std::string generatedHistory(int attempts)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::mt19937 random(2018);
    std::vector<std::string> names;
    for (int i = 0; i < quizNameCount; ++i)
        names.push_back("Quiz " + std::to_string(random() % 100000) + (i % 2 ? " World Capitals" : " rivers"));
    std::string text;
    for (int i = 0; i < attempts; ++i) {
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

// The densest history there can be: records of one-character lines ending in LF (8 bytes), over 26 quizzes.
std::string denseHistory(int attempts)
{
    std::mt19937 random(8);
    std::string text;
    text.reserve(size_t(attempts) * 8);
    for (int i = 0; i < attempts; ++i) {
        const char record[] = {char('a' + random() % 26), '\n', char('0' + random() % 10), '\n',
                               char('0' + random() % 10), '\n', char('0' + random() % 10), '\n'};
        text.append(record, sizeof record);
    }
    return text;
}

// A data folder of our own, removed at exit.
const BenchScratch& scratch()
{
    static const BenchScratch folder("performance-bench");
    return folder;
}

// The framework units started on the scratch folder, and the smaller history as the window's own file.
const std::string& windowHistoryPath()
{
    static const std::string path = [] {
        scratch().holdDataAndConfigHomes();
        StartLog();
        StartUtilities();
        StartIni();
        const std::string file = PerformanceDataPath();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << generatedHistory(smallHistory);
        return file;
    }();
    return path;
}

// A generated history of that many attempts in the scratch folder, of ordinary or of the densest records.
std::string historyPath(int attempts, bool dense = false)
{
    if (attempts == smallHistory && !dense)
        return windowHistoryPath();
    const std::string path =
        scratch().file((dense ? "dense-" : "history-") + std::to_string(attempts) + ".dat");
    if (!std::filesystem::exists(path))
        std::ofstream(path, std::ios::binary) << (dense ? denseHistory(attempts) : generatedHistory(attempts));
    return path;
}

void load(const std::string& path)
{
    PerformanceReading reading = ReadPerformanceFile(path);
    CalcStats(reading.quizzes);
    benchmark::DoNotOptimize(reading.quizzes.data());
}

// The reference: every line of the file as a string, by the standard library.
void getlineAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    benchmark::DoNotOptimize(lines.data());
}

// The memory a load takes at its peak, over the file's size. Measured first, before other loads leave
// freed memory behind.
void BM_LoadPeakMemory(benchmark::State& state)
{
    const std::string path = historyPath(int(state.range(0)), state.range(1) != 0);
    const double fileBytes = double(std::filesystem::file_size(path));
    double peak = 0;
    for (auto _ : state)
        peak = std::max(peak, PeakBytesAddedBy([&] { load(path); }));
    state.counters["peak_vs_file"] = peak / fileBytes;
}

// Arguments: attempts, and 1 for the densest records (80 MB at 10,000,000).
BENCHMARK(BM_LoadPeakMemory)
    ->Args({smallHistory, 0}) // the smaller first, so that it finds no freed memory to reuse
    ->Args({largeHistory, 0})
    ->Args({10 * largeHistory, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The memory a reset takes at its peak, over the file's size, for a history whose reading stops at a
// 64 MB line: the unread rest is moved aside from the text read, never copied (aim below 2).
void BM_ResetPeakMemory(benchmark::State& state)
{
    const std::string path = scratch().file("unread-rest.dat");
    const std::string head = generatedHistory(1000);
    double peak = 0, fileBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << head << std::string(size_t(64) << 20, 'x');
        fileBytes = double(std::filesystem::file_size(path));
        state.ResumeTiming();
        const double added = PeakBytesAddedBy([&] { benchmark::DoNotOptimize(ResetPerformanceQuiz(path, "none")); });
        peak = std::max(peak, added);
    }
    for (const auto& entry : std::filesystem::directory_iterator(scratch().path()))
        if (entry.path().filename().string().rfind("unread-rest.dat", 0) == 0)
            std::filesystem::remove(entry.path());
    state.counters["peak_vs_file"] = peak / fileBytes;
}
BENCHMARK(BM_ResetPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Five million made-up quiz names (145 MB): refused as too large before their list is built, so the peak
// stays a fraction of the file's size beyond it.
void BM_ManyNamesPeakMemory(benchmark::State& state)
{
    const std::string path = scratch().file("many-names.dat");
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        char record[64];
        for (int i = 0; i < 5000000; ++i)
            out.write(record, std::snprintf(record, sizeof record, "q%07d\r\n01-Jan-2020\r\n1\r\n0\r\n", i));
    }
    const double fileBytes = double(std::filesystem::file_size(path));
    double peak = 0;
    for (auto _ : state)
        peak = std::max(peak, PeakBytesAddedBy([&] { load(path); }));
    std::filesystem::remove(path);
    state.counters["peak_vs_file"] = peak / fileBytes;
}
BENCHMARK(BM_ManyNamesPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadPerformanceWithStats(benchmark::State& state)
{
    const std::string path = historyPath(int(state.range(0)));
    TimeAgainstReference(state, "vs_getline", [&] { load(path); }, [&] { getlineAll(path); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadPerformanceWithStats)->Arg(smallHistory)->Arg(largeHistory)->Unit(benchmark::kMillisecond)->UseManualTime();

// Ten times the attempts should take about ten times as long.
void BM_LoadGrowth(benchmark::State& state)
{
    const std::string small = historyPath(smallHistory), large = historyPath(largeHistory);
    TimeAgainstReference(state, "growth", [&] { load(large); }, [&] { load(small); });
}
BENCHMARK(BM_LoadGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();

// Showing the window: reading, statistics, the list of 2,000 names and the first quiz's graph.
void BM_ShowPerformanceWindow(benchmark::State& state)
{
    windowHistoryPath();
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
