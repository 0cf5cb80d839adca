// The decoders read in pieces of one to four bytes; through the read-ahead buffer each such read should
// cost about a copy. Reference: the same pieces copied with memcpy out of a byte array in memory. The
// decoders' reader over bytes in memory (as the about box's cursor is read) is measured beside them.
// The start of the layer, which reads every archive's directory, is measured on hostile archives against
// the same start on a plain one: 100,000 patch folder names in descending order against the same names
// ascending, and a sparse file of 4 GiB claiming two billion entries against those ascending names.
#include <benchmark/benchmark.h>

#include "BenchScratch.h"
#include "PairedTiming.h"

#include "framework/fwkDataFile.h"
#include "image/ImageReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr size_t kBytes = 1 << 20;

std::vector<uint8_t> Content()
{
    std::vector<uint8_t> bytes(kBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 8));
    return bytes;
}

void Put(std::string& out, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A data folder with the content as a loose file and as an archive entry.
struct Folder {
    Folder()
    {
        const std::vector<uint8_t> bytes = Content();
        std::string archive = "DOROZ";
        Put(archive, 1, 2);
        Put(archive, 1, 4);
        const std::string name = "arch.bin";
        archive += char(10);
        Put(archive, uint32_t(11 + 11 + name.size()), 4);
        Put(archive, uint32_t(bytes.size()), 4);
        Put(archive, uint32_t(name.size()), 2);
        archive += name;
        archive.append(bytes.begin(), bytes.end());
        Write("data.gfa", archive);
        Write("disk.bin", std::string(bytes.begin(), bytes.end()));
        StartDataFileAt(path);
    }
    ~Folder() { StopDataFile(); }
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* f = std::fopen((path + name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const BenchScratch scratch{"datafile-bench"};
    const std::string path = scratch.folder();
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

// Pieces of 1, 2, 3 and 4 bytes in turn, as a decoder's header and bit readers ask for them.
void ThroughTheLayer(benchmark::State& state, const char* name)
{
    TheFolder();
    uint8_t piece[4];
    uint32_t sum = 0;
    for (auto _ : state) {
        const int32_t h = OpenDataFile(name);
        size_t done = 0;
        for (int32_t want = 1; done + 4 <= kBytes; want = want % 4 + 1) {
            if (!ReadDataFile(h, piece, want))
                std::abort();
            sum += piece[0];
            done += size_t(want);
        }
        CloseDataFile(h);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void ThroughASpanReader(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Content();
    uint8_t piece[4];
    uint32_t sum = 0;
    for (auto _ : state) {
        ImageReader in(bytes);
        size_t done = 0;
        for (int32_t want = 1; done + 4 <= kBytes; want = want % 4 + 1) {
            if (!in.readExact(piece, want))
                std::abort();
            sum += piece[0];
            done += size_t(want);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void MemcpyReference(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Content();
    uint8_t piece[4];
    uint32_t sum = 0;
    for (auto _ : state) {
        size_t done = 0;
        for (int32_t want = 1; done + 4 <= kBytes; want = want % 4 + 1) {
            std::memcpy(piece, bytes.data() + done, size_t(want));
            benchmark::DoNotOptimize(piece);
            sum += piece[0];
            done += size_t(want);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// A scratch data folder, removed at the end.
struct ScratchData {
    const BenchScratch scratch{"datafile-bench"};
    const std::string path = scratch.folder();
};

// An archive of 100,000 entries "PATCHnnnnnn\X.BMP", numbers from 999999 down, or up to 999999.
std::string PatchNameArchive(bool descending)
{
    constexpr int kNames = 100000;
    std::string archive = "DOROZ";
    Put(archive, 1, 2);
    Put(archive, kNames, 4);
    for (int i = 0; i < kNames; ++i) {
        const int number = descending ? 999999 - i : 999999 - kNames + 1 + i;
        const std::string name = "PATCH" + std::to_string(number) + "\\X.BMP";
        archive += char(10);
        Put(archive, 0, 4);
        Put(archive, 5, 4);
        Put(archive, uint32_t(name.size()), 2);
        archive += name;
    }
    return archive;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void StartBesidePatchNames(benchmark::State& state)
{
    const ScratchData descending;
    const ScratchData ascending;
    WriteFile(descending.path + "a.gfa", PatchNameArchive(true));
    WriteFile(ascending.path + "a.gfa", PatchNameArchive(false));
    TimeAgainstReference(
        state, "descending/ascending", [&] { StartDataFileAt(descending.path); },
        [&] { StartDataFileAt(ascending.path); });
    StopDataFile();
}

void StartBesideAHoleClaimingTwoBillionEntries(benchmark::State& state)
{
    const ScratchData hostile;
    const ScratchData plain;
    std::string header = "DOROZ";
    Put(header, 0, 2);
    Put(header, 0x7FFFFFFF, 4);
    WriteFile(hostile.path + "a.gfa", header);
    if (::truncate((hostile.path + "a.gfa").c_str(), off_t(4) << 30) != 0)
        std::abort();
    WriteFile(plain.path + "a.gfa", PatchNameArchive(false));
    TimeAgainstReference(
        state, "hole/plain", [&] { StartDataFileAt(hostile.path); }, [&] { StartDataFileAt(plain.path); });
    StopDataFile();
}

} // namespace

BENCHMARK(MemcpyReference);
BENCHMARK_CAPTURE(ThroughTheLayer, disk, "disk.bin");
BENCHMARK_CAPTURE(ThroughTheLayer, archive, "arch.bin");
BENCHMARK(ThroughASpanReader);
BENCHMARK(StartBesidePatchNames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartBesideAHoleClaimingTwoBillionEntries)->UseManualTime()->Unit(benchmark::kMillisecond);
