// Decoding 12-megapixel pictures (24-bit BMP, TGA plain and run-length, three-plane PCX) fed from memory,
// each against a plain copy of the picture's 24-bit data (width * height * 3 bytes, which is also the
// size of the uncompressed files). Every decode is followed by one copy, so both meet the same state of
// the machine; the counter "vs_copy" is the decode time divided by the copy time, and the aim is 3 or
// less.
//
// Each format runs twice. "Fresh" decodes into a new list every time, as the question window does, and
// is compared with a copy into a newly allocated buffer: both pay for the system handing out new pages.
// "Reused" decodes into a record that already holds a picture of that size (LoadImage on a non-empty
// list) and is compared with a copy into memory already in use, which leaves the decoder's own work.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "BenchScratch.h"
#include "PairedTiming.h"
#include "PictureFileBytes.h"
#include "framework/fwkDataFile.h"
#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageBMP.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"
#include "image/fwkImagePCXTGA.h"
#include "image/fwkImagePixels.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photo-like picture: smooth gradients with some noise, so run-length data hold short runs and
// literal stretches as real pictures do.
uint32_t Colour(int x, int y)
{
    const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
    const uint32_t r = uint32_t((x / 8) & 255);
    const uint32_t g = uint32_t((y / 8) & 255);
    const uint32_t b = uint32_t(((x + y) / 64) & 255) + ((x / 16) % 3 == 0 ? noise : 0);
    return (r << 16) | (g << 8) | (b & 255);
}

Bytes MakeBmp24()
{
    const size_t rowBytes = (size_t(kWidth) * 3 + 3) / 4 * 4;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(54 + rowBytes * kHeight));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int k = 0; k < kHeight; ++k) {
        const int y = kHeight - 1 - k;
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = Colour(x, y);
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
        out.resize(out.size() + rowBytes - size_t(kWidth) * 3, 0);
    }
    return out;
}

Bytes TgaHeader(uint8_t type)
{
    Bytes out(18, 0);
    out[2] = type;
    out[12] = uint8_t(kWidth), out[13] = uint8_t(kWidth >> 8);
    out[14] = uint8_t(kHeight), out[15] = uint8_t(kHeight >> 8);
    out[16] = 24;
    out[17] = 0x20;
    return out;
}

Bytes MakeTgaPlain()
{
    Bytes out = TgaHeader(2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = Colour(x, y);
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    return out;
}

Bytes MakeTgaRunLength()
{
    Bytes out = TgaHeader(10);
    std::vector<uint32_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            row[size_t(x)] = Colour(x, y);
        int x = 0;
        while (x < kWidth) {
            int run = 1;
            while (x + run < kWidth && run < 128 && row[size_t(x + run)] == row[size_t(x)])
                ++run;
            if (run > 1) {
                out.push_back(uint8_t(127 + run));
                const uint32_t c = row[size_t(x)];
                out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
                x += run;
                continue;
            }
            int literal = 1;
            while (x + literal < kWidth && literal < 128 && row[size_t(x + literal)] != row[size_t(x + literal - 1)])
                ++literal;
            out.push_back(uint8_t(literal - 1));
            for (int i = 0; i < literal; ++i) {
                const uint32_t c = row[size_t(x + i)];
                out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
            }
            x += literal;
        }
    }
    return out;
}

Bytes MakePcx24()
{
    Bytes out(128, 0);
    out[0] = 10, out[1] = 5, out[2] = 1, out[3] = 8;
    out[8] = uint8_t(kWidth - 1), out[9] = uint8_t((kWidth - 1) >> 8);
    out[10] = uint8_t(kHeight - 1), out[11] = uint8_t((kHeight - 1) >> 8);
    out[65] = 3;
    out[66] = uint8_t(kWidth), out[67] = uint8_t(kWidth >> 8);
    Bytes line(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = Colour(x, y);
            line[size_t(x)] = uint8_t(c >> 16);
            line[size_t(kWidth + x)] = uint8_t(c >> 8);
            line[size_t(2 * kWidth + x)] = uint8_t(c);
        }
        AppendPcxRunLength(line, out);
    }
    return out;
}

// The reference: a plain copy of count bytes, into memory already in use (reused) or into a buffer
// allocated for it and released afterwards (fresh), as the decode it is compared with does.
class CopyReference {
public:
    explicit CopyReference(size_t count) : source_(count, 0x5A), target_(count, 0) {}

    void copy(bool fresh)
    {
        if (fresh) {
            std::unique_ptr<uint8_t[]> target(new uint8_t[source_.size()]);
            std::memcpy(target.get(), source_.data(), source_.size());
            benchmark::DoNotOptimize(target.get());
            benchmark::ClobberMemory();
        } else {
            std::memcpy(target_.data(), source_.data(), source_.size());
            benchmark::DoNotOptimize(target_.data());
            benchmark::ClobberMemory();
        }
    }

private:
    Bytes source_;
    Bytes target_;
};

struct Format {
    Bytes (*make)();
    ImageDecoder decode;
};

void DecodeBench(benchmark::State& state, const Format& format, bool reuse)
{
    static bool started = false;
    if (!started) {
        StartImage();
        started = true;
    }
    const Bytes file = format.make();
    const size_t size = file.size();
    ImageList kept;
    if (reuse) {
        NewImageFrame(kept);
        ImageReader in(file);
        format.decode(in, kept, 0, 0);
    }
    CopyReference reference(size_t(kWidth) * size_t(kHeight) * 3);
    TimeAgainstReference(
        state, "vs_copy",
        [&] {
            ImageList fresh;
            ImageList& list = reuse ? kept : fresh;
            if (!reuse)
                NewImageFrame(list);
            ImageReader in(file);
            format.decode(in, list, 0, 0);
            benchmark::DoNotOptimize(list->pixels.data());
            if (list->width != kWidth || list->invalid)
                state.SkipWithError("the picture did not decode");
        },
        [&] { reference.copy(!reuse); });
    const size_t pictureBytes = size_t(kWidth) * size_t(kHeight) * 3;
    state.SetBytesProcessed(int64_t(pictureBytes) * state.iterations());
    state.counters["file_bytes"] = double(size);
}

const Format kBmp = {MakeBmp24, DecodeBMP};
const Format kTgaPlain = {MakeTgaPlain, DecodeTGA};
const Format kTgaRunLength = {MakeTgaRunLength, DecodeTGA};
const Format kPcx = {MakePcx24, DecodePCX};

void BM_Fresh_DecodeBmp24(benchmark::State& state) { DecodeBench(state, kBmp, false); }
void BM_Fresh_DecodeTgaPlain(benchmark::State& state) { DecodeBench(state, kTgaPlain, false); }
void BM_Fresh_DecodeTgaRunLength(benchmark::State& state) { DecodeBench(state, kTgaRunLength, false); }
void BM_Fresh_DecodePcx24(benchmark::State& state) { DecodeBench(state, kPcx, false); }
void BM_Reused_DecodeBmp24(benchmark::State& state) { DecodeBench(state, kBmp, true); }
void BM_Reused_DecodeTgaPlain(benchmark::State& state) { DecodeBench(state, kTgaPlain, true); }
void BM_Reused_DecodeTgaRunLength(benchmark::State& state) { DecodeBench(state, kTgaRunLength, true); }
void BM_Reused_DecodePcx24(benchmark::State& state) { DecodeBench(state, kPcx, true); }

// The reference on its own, for each file's size.
void BM_Memcpy(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    Bytes source(count, 0x5A);
    Bytes target(count, 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), count);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(count) * state.iterations());
}

// Files made to cost time: 64 MB of structures that each say almost nothing (empty chunks of an animated
// cursor, a JPEG marker scan that meets no marker, GIF extensions of one-byte sub-blocks), and an icon
// whose 65,535 pictures lie at two places far apart. Each is decoded from disk through LoadImage, as the
// question window does, against reading the same file through the data file layer in 1 MB pieces; the
// counter "vs_read" is the decode time divided by the reading time.
class HostileFolder {
public:
    HostileFolder()
    {
        StartDataFileAt(path_);
        StartImageJPG();
        StartImageGIF();
        StartImage();
    }
    ~HostileFolder() { StopDataFile(); }
    // Writes head, then tail repeated up to size bytes (zero bytes, left as a hole, when tail is empty).
    std::string write(const std::string& name, const Bytes& head, const Bytes& tail, int64_t size) const
    {
        const std::string file = path_ + name;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out)
            std::abort();
        std::fwrite(head.data(), 1, head.size(), out);
        int64_t written = int64_t(head.size());
        if (!tail.empty()) {
            Bytes piece;
            while (piece.size() < (size_t(1) << 20))
                piece.insert(piece.end(), tail.begin(), tail.end());
            while (written + int64_t(piece.size()) <= size)
                written += int64_t(std::fwrite(piece.data(), 1, piece.size(), out));
        }
        std::fclose(out);
        if (::truncate(file.c_str(), off_t(std::max(size, written))) != 0)
            std::abort();
        return file;
    }

private:
    const BenchScratch scratch_{"hostile-bench"};
    const std::string path_ = scratch_.folder();
};

HostileFolder& TheHostileFolder()
{
    static HostileFolder folder;
    return folder;
}

constexpr int64_t kHostileSize = int64_t(64) << 20;

void ReadThroughDataFile(const std::string& file, Bytes& piece)
{
    const int32_t handle = OpenDataFile(file);
    while (ReadDataFileBytes(handle, piece.data(), int32_t(piece.size())) > 0)
        benchmark::DoNotOptimize(piece.data());
    CloseDataFile(handle);
}

void HostileBench(benchmark::State& state, const std::string& file)
{
    Bytes piece(size_t(1) << 20);
    TimeAgainstReference(
        state, "vs_read",
        [&] {
            ImageList list;
            LoadImage(file, list);
            benchmark::DoNotOptimize(list.first());
        },
        [&] { ReadThroughDataFile(file, piece); });
    state.SetBytesProcessed(int64_t(std::filesystem::file_size(file)) * state.iterations());
}

void BM_Hostile_AniEmptyChunks(benchmark::State& state)
{
    Bytes head{'R', 'I', 'F', 'F'};
    Put32(head, 0x7FFFFFF0u);
    head.insert(head.end(), {'A', 'C', 'O', 'N'});
    HostileBench(state, TheHostileFolder().write("chunks.ani", head, {}, kHostileSize));
}

void BM_Hostile_JpegWithoutMarkers(benchmark::State& state)
{
    HostileBench(state, TheHostileFolder().write("markers.jpg", {0xFF, 0xD8}, {}, kHostileSize));
}

void BM_Hostile_GifExtensionRun(benchmark::State& state)
{
    Bytes head{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0xFE};
    HostileBench(state, TheHostileFolder().write("extensions.gif", head, {1, 'x'}, kHostileSize));
}

void BM_Hostile_IconScatteredPictures(benchmark::State& state)
{
    // An empty 24-bit picture at the end of the directory and another one 32 MB on; the entries
    // alternate between them.
    Bytes picture;
    Put32(picture, 40);
    for (int i = 0; i < 2; ++i)
        Put32(picture, 0);
    Put16(picture, 1);
    Put16(picture, 24);
    for (int i = 0; i < 6; ++i)
        Put32(picture, 0);
    constexpr uint32_t kPictures = 65535;
    const uint32_t near = 6 + kPictures * 16;
    const uint32_t far = uint32_t(kHostileSize / 2);
    Bytes head{0, 0, 1, 0};
    Put16(head, kPictures);
    for (uint32_t i = 0; i < kPictures; ++i) {
        head.resize(head.size() + 12, 0);
        Put32(head, i % 2 ? far : near);
    }
    head.insert(head.end(), picture.begin(), picture.end());
    head.resize(far, 0);
    head.insert(head.end(), picture.begin(), picture.end());
    HostileBench(state, TheHostileFolder().write("scattered.ico", head, {}, kHostileSize));
}

// The row loop of fwkImagePixels.h that uses vector instructions of its own, against the plain loop the
// compiler vectorises by itself (counter "vs_plain": the loop's time divided by the plain loop's), on
// rows of the benchmark pictures' width held in the cache. Both are kept apart from inlining and
// constant propagation so that they are compiled alike.
constexpr int kRowsPerRun = 100;

[[gnu::noipa]] void PlainMergeRgbPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint32_t* out,
                                        int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = (uint32_t(red[i]) << 16) | (uint32_t(green[i]) << 8) | blue[i];
}

[[gnu::noipa]] void LibraryMergeRgbPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                          uint32_t* out, int64_t count)
{
    MergeRgbPlanes(red, green, blue, out, count);
}

void BM_PixelRows_MergeRgbPlanes(benchmark::State& state)
{
    Bytes planes(size_t(kWidth) * 3);
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = uint8_t(i * 7);
    std::vector<uint32_t> out(kWidth);
    const auto rows = [&](auto merge) {
        for (int y = 0; y < kRowsPerRun; ++y) {
            merge(planes.data(), planes.data() + kWidth, planes.data() + 2 * kWidth, out.data(), kWidth - (y & 7));
            benchmark::ClobberMemory();
        }
    };
    TimeAgainstReference(
        state, "vs_plain", [&] { rows(LibraryMergeRgbPlanes); }, [&] { rows(PlainMergeRgbPlanes); });
    state.SetItemsProcessed(int64_t(kRowsPerRun) * kWidth * state.iterations());
}

#if defined(__SSE2__)
[[gnu::noipa]] void ExpandRow(const uint8_t* in, uint32_t* out, int64_t count) { ExpandBgr24(in, out, count); }

// Copies a converted row to the picture with streaming stores, which do not bring the picture into the
// cache.
void StreamRow(uint32_t* target, const uint32_t* converted, size_t count)
{
    size_t i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(target + i) & 15) != 0; ++i)
        target[i] = converted[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(converted + i)));
    for (; i < count; ++i)
        target[i] = converted[i];
}

// Why the decoders convert rows straight into the picture: a 12-megapixel picture converted
// row by row into a row of its own and streamed out, against converting in place (counter
// "vs_in_place"), into a new picture (fresh) or one already in use (reused).
void StreamedRows(benchmark::State& state, bool fresh)
{
    const size_t pixels = size_t(kWidth) * size_t(kHeight);
    Bytes stored(pixels * 3);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = uint8_t(i * 13);
    PictureBuffer<uint32_t> kept(pixels, 1u);
    std::vector<uint32_t> row(kWidth);
    const auto convert = [&](bool stream) {
        PictureBuffer<uint32_t> made;
        if (fresh)
            SizeWithoutClearing(made, pixels);
        uint32_t* const picture = fresh ? made.data() : kept.data();
        for (int y = 0; y < kHeight; ++y) {
            uint32_t* const target = picture + size_t(y) * kWidth;
            ExpandRow(stored.data() + size_t(y) * kWidth * 3, stream ? row.data() : target, kWidth);
            if (stream)
                StreamRow(target, row.data(), kWidth);
        }
        _mm_sfence();
        benchmark::DoNotOptimize(picture);
        benchmark::ClobberMemory();
    };
    TimeAgainstReference(
        state, "vs_in_place", [&] { convert(true); }, [&] { convert(false); });
    state.SetBytesProcessed(int64_t(pixels) * 3 * state.iterations());
}

void BM_PixelRows_Fresh_Streamed(benchmark::State& state) { StreamedRows(state, true); }
void BM_PixelRows_Reused_Streamed(benchmark::State& state) { StreamedRows(state, false); }
#endif

BENCHMARK(BM_Fresh_DecodeBmp24)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Fresh_DecodeTgaPlain)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Fresh_DecodeTgaRunLength)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Fresh_DecodePcx24)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Reused_DecodeBmp24)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Reused_DecodeTgaPlain)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Reused_DecodeTgaRunLength)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Reused_DecodePcx24)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Hostile_AniEmptyChunks)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Hostile_JpegWithoutMarkers)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Hostile_GifExtensionRun)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Hostile_IconScatteredPictures)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PixelRows_MergeRgbPlanes)->UseManualTime();
#if defined(__SSE2__)
BENCHMARK(BM_PixelRows_Fresh_Streamed)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PixelRows_Reused_Streamed)->Unit(benchmark::kMillisecond)->UseManualTime();
#endif
BENCHMARK(BM_Memcpy)->Arg(int64_t(kWidth) * kHeight * 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
