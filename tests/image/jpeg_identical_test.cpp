// The program's JPEG decoder against the plain step-by-step one in jpeg_reference_support: the
// same pixels for single blocks and pixels, for generated files in every layout, for damaged files
// and for the JPEG files of the peer conformance corpus, with every kernel set the processor has,
// decoded on one thread and on several.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>
#include <random>

#include "image/conformance_support.h"
#include "image/fwkImageJPGScan.h"
#include "image/fwkImageJPGTransform.h"
#include "image/jpeg_decode_support.h"
#include "image/jpeg_encoder_support.h"
#include "image/jpeg_reference_support.h"
#include "support/memory_limit.h"

using namespace jpeg_test;

namespace {

// Runs body once with each kernel set the processor has.
template <typename Body>
void ForEachKernel(Body body)
{
    StartJpegUnit();
    const jpeg::Kernels& chosen = jpeg::ActiveKernels();
    for (const jpeg::Kernels* set : jpeg::AvailableKernels()) {
        jpeg::UseKernels(*set);
        SCOPED_TRACE(std::string(set->name) + " kernels");
        body();
    }
    jpeg::UseKernels(chosen);
}

// Runs body with each kernel set, on the calling thread alone and then with every picture,
// however small, decoded on several threads (more than this machine may have, so that the
// workers and the calling thread all take rows).
template <typename Body>
void ForEachKernelAndPath(Body body)
{
    const jpeg::ScanThreading automatic = jpeg::CurrentScanThreading();
    for (const jpeg::ScanThreading threading : {jpeg::ScanThreading{1, 0}, jpeg::ScanThreading{3, 0}}) {
        jpeg::SetScanThreading(threading);
        SCOPED_TRACE(threading.threads == 1 ? "one thread" : "three threads");
        ForEachKernel(body);
    }
    jpeg::SetScanThreading(automatic);
}

void ExpectSameAsReference(const std::vector<uint8_t>& file, const std::string& what)
{
    const ReferencePicture expected = ReferenceDecode(file);
    const Decoded actual = DecodeJpegBytes(file);
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size()) << what;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        ASSERT_EQ(actual.pixels[i], expected.pixels[i])
            << what << ": pixel " << i % size_t(expected.width) << ", " << i / size_t(expected.width);
}

std::array<int32_t, 64> Natural(const std::array<int32_t, 64>& zigzag)
{
    std::array<int32_t, 64> natural{};
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            natural[size_t(v * 8 + u)] = zigzag[size_t(ReferenceZigZag(v, u))];
    return natural;
}

std::array<int32_t, 64> Transformed(const std::array<int32_t, 64>& zigzag)
{
    const std::array<int32_t, 64> natural = Natural(zigzag);
    std::array<int32_t, 80> out{}; // a stride of 10 shows writes outside the 8 columns
    jpeg::TransformBlock(natural.data(), out.data(), 10);
    std::array<int32_t, 64> samples{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            samples[size_t(y * 8 + x)] = out[size_t(y * 10 + x)];
    return samples;
}

} // namespace

TEST(JpegIdentical, TablesHoldTheirKnownValues)
{
    StartJpegUnit();
    EXPECT_EQ(ReferenceCosine(0), 100);
    EXPECT_EQ(ReferenceCosine(314), -100);
    EXPECT_EQ(ReferenceCosine(628), 100);
    const int32_t expected[8][8] = {
        {700, 700, 700, 700, 700, 700, 700, 700},     {980, 840, 580, 240, -140, -500, -780, -960},
        {930, 420, -320, -890, -960, -510, 230, 830},  {840, -140, -960, -660, 410, 1000, 440, -640},
        {720, -650, -790, 570, 850, -480, -900, 390},  {580, -960, 40, 940, -640, -520, 980, -100},
        {420, -960, 830, -120, -680, 1000, -620, -190}, {240, -660, 940, -990, 820, -460, 0, 470}};
    const jpeg::ReconstructionTables& tables = jpeg::Tables();
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(ReferenceBasis(u, x), expected[u][x]) << u << ", " << x;
            EXPECT_EQ(tables.basis[u][x], expected[u][x]) << u << ", " << x;
        }
    }
    for (int k = 0; k < 629; ++k)
        EXPECT_EQ(tables.cosine[size_t(k)], ReferenceCosine(k)) << k;
    const int rowZero[8] = {0, 1, 5, 6, 14, 15, 27, 28};
    for (int u = 0; u < 8; ++u) {
        EXPECT_EQ(ReferenceZigZag(0, u), rowZero[u]);
        EXPECT_EQ(tables.zigzag[u], rowZero[u]);
    }
    EXPECT_EQ(ReferenceZigZag(7, 7), 63);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(tables.zigzag[i], ReferenceZigZag(i / 8, i % 8));
        EXPECT_EQ(tables.natural[tables.zigzag[i]], i);
    }
}

TEST(JpegIdentical, TransformOfWorkedExamples)
{
    ForEachKernel([] {
        std::array<int32_t, 64> block{};
        block[0] = 800; // 700 * 700 * 800 / 4,000,000 = 98
        for (int32_t sample : Transformed(block))
            EXPECT_EQ(sample, 226);
        block[0] = -8; // -490,000 * 8 = -3,920,000 truncates toward zero
        for (int32_t sample : Transformed(block))
            EXPECT_EQ(sample, 128);
        block[0] = -9; // -4,410,000 gives -1
        for (int32_t sample : Transformed(block))
            EXPECT_EQ(sample, 127);
    });
}

TEST(JpegIdentical, TransformMatchesTheTableSumOnRandomBlocks)
{
    ForEachKernel([] {
        std::mt19937 random(7);
        auto uniform = [&](int64_t low, int64_t high) {
            return int32_t(std::uniform_int_distribution<int64_t>(low, high)(random));
        };
        for (int round = 0; round < 22500; ++round) {
            std::array<int32_t, 64> block{};
            const int kind = round % 9;
            if (kind == 0) { // lone DC
                block[0] = uniform(-70000, 70000);
            } else if (kind == 1) { // a few coefficients, as most blocks of a photo
                for (int i = uniform(1, 6); i > 0; --i)
                    block[size_t(uniform(0, 63))] = uniform(-1024, 1023);
            } else if (kind == 2) { // dense within the range of 8-bit pictures
                for (int32_t& c : block)
                    c = uniform(-2048, 2047);
            } else if (kind == 3) { // around the limit where 32-bit sums stop being safe
                for (int32_t& c : block)
                    c = uniform(0, 3) == 0 ? uniform(-4000, 4000) : 0;
                block[size_t(uniform(0, 63))] = uniform(0, 1) ? 2048 : -2048;
            } else if (kind == 4) { // 15-bit values times 16-bit table entries
                for (int32_t& c : block)
                    c = uniform(0, 1) ? uniform(-32767, 32767) * uniform(0, 65535) : 0;
            } else if (kind == 7) { // dense 16-bit values: sums beyond 32 bits
                for (int32_t& c : block)
                    c = uniform(-65535, 65535);
            } else if (kind == 8) { // a photo's block: many small AC values, row sums about the 16-bit edge
                block[0] = uniform(-2047, 2047);
                const int32_t spread = uniform(1, 90);
                for (size_t i = 1; i < 64; ++i)
                    block[i] = uniform(0, 1) ? uniform(-spread, spread) : 0;
            } else if (kind == 5) { // anything a wrapped DC predictor can give
                for (int32_t& c : block)
                    c = uniform(0, 4) == 0 ? uniform(INT32_MIN, INT32_MAX) : 0;
            } else { // extremes
                for (int32_t& c : block)
                    c = uniform(0, 2) == 0 ? (uniform(0, 1) ? INT32_MIN : INT32_MAX) : 0;
            }
            ASSERT_EQ(Transformed(block), ReferenceTransform(block)) << "round " << round;
        }
    });
}

TEST(JpegIdentical, ColourConversionMatchesTheDoubleEquations)
{
    EXPECT_EQ(ReferencePixel(200, 128, 255), 0xFF6DC8u); // red 378 limited, green 200 - 90.69, blue 200

    // Chroma differences whose products lie exactly halfway between two whole numbers.
    std::vector<int32_t> halfwayBlue, halfwayRed;
    std::vector<std::pair<int32_t, int32_t>> halfwayGreen;
    // Small differences where there are any (red has none below 250), so that the halfway pixels
    // are not all lost to the limits 0 and 255.
    for (int32_t d = -300; d <= 300; ++d) {
        if (((1402 * d) % 1000 + 1000) % 1000 == 500)
            halfwayRed.push_back(d);
        if (((1772 * d) % 1000 + 1000) % 1000 == 500)
            halfwayBlue.push_back(d);
    }
    for (int32_t b = -100; b <= 100; ++b)
        for (int32_t r = -100; r <= 100; ++r)
            if (((34414 * b + 71414 * r) % 100000 + 100000) % 100000 == 50000)
                halfwayGreen.push_back({b, r});
    ASSERT_FALSE(halfwayRed.empty());
    ASSERT_FALSE(halfwayBlue.empty());
    ASSERT_FALSE(halfwayGreen.empty());

    ForEachKernel([&] {
        std::mt19937 random(11);
        auto uniform = [&](int64_t low, int64_t high) {
            return int32_t(std::uniform_int_distribution<int64_t>(low, high)(random));
        };
        // Extreme values send a whole MCU down the exact path: only in some rounds, and luma and
        // chroma apart, since either alone must be caught.
        bool wildLuma = false, wildChroma = false;
        auto sample = [&](bool chroma) -> int32_t {
            switch (uniform((chroma ? wildChroma : wildLuma) ? 0 : 3, 9)) {
            case 0: return uniform(INT32_MIN, INT32_MAX);
            case 1: return uniform(0, 1) ? INT32_MIN : INT32_MAX;
            case 2: return uniform(-1200, 1400);
            case 3: return uniform(-400, 650);
            default: return chroma ? uniform(-60, 320) : uniform(-80, 340);
            }
        };
        // Every shared layout in both MCU widths, and some that are not shared. Twelve of them, so
        // that each layout meets every kind of round of the pattern of sixteen below.
        const struct {
            int lumaH, lumaV, blueH, blueV, redH, redV;
        } layouts[] = {{1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 1, 1},
                       {2, 2, 2, 2, 2, 2}, {1, 1, 2, 2, 1, 1}, {2, 2, 1, 1, 1, 2}, {2, 1, 1, 1, 2, 1},
                       {2, 2, 2, 1, 2, 1}, {2, 2, 1, 2, 1, 2}, {2, 1, 2, 1, 2, 1}, {1, 2, 1, 2, 1, 2}};
        for (int round = 0; round < 4500; ++round) {
            const auto& layout = layouts[round % 12];
            wildLuma = round % 16 < 5;
            wildChroma = round % 16 >= 3 && round % 16 < 8;
            const int hMax = std::max({layout.lumaH, layout.blueH, layout.redH});
            const int vMax = std::max({layout.lumaV, layout.blueV, layout.redV});
            auto makePlane = [&](int h, int v, bool chroma, std::vector<int32_t>& samples) {
                samples.resize(size_t(h * 8 * v * 8));
                for (int32_t& s : samples)
                    s = sample(chroma);
                return jpeg::Plane{samples.data(), h * 8, hMax / h, vMax / v};
            };
            std::vector<int32_t> y, cb, cr;
            const jpeg::Plane luma = makePlane(layout.lumaH, layout.lumaV, false, y);
            const jpeg::Plane blue = makePlane(layout.blueH, layout.blueV, true, cb);
            const jpeg::Plane red = makePlane(layout.redH, layout.redV, true, cr);
            // Plant halfway cases in most rounds.
            if (round % 4 != 3) {
                for (int i = 0; i < 6; ++i) {
                    const size_t at = size_t(uniform(0, int64_t(cb.size()) - 1));
                    const auto& green = halfwayGreen[size_t(uniform(0, int64_t(halfwayGreen.size()) - 1))];
                    cb[at] = 128 + (i % 3 == 0 ? halfwayBlue[size_t(uniform(0, int64_t(halfwayBlue.size()) - 1))]
                                               : green.first);
                    if (at < cr.size())
                        cr[at] = 128 + (i % 3 == 1 ? halfwayRed[size_t(uniform(0, int64_t(halfwayRed.size()) - 1))]
                                                   : green.second);
                }
            }
            // A picture edge inside the MCU in some rounds.
            const int32_t width = round % 3 == 0 ? uniform(1, hMax * 8) : hMax * 8;
            const int32_t height = round % 5 == 0 ? uniform(1, vMax * 8) : vMax * 8;
            std::vector<uint32_t> out(size_t(width * height), 0xDEADBEEF);
            jpeg::ConvertMcu(luma, blue, red, 0, 0, hMax * 8, vMax * 8, out.data(), width, height);
            for (int32_t py = 0; py < height; ++py) {
                for (int32_t px = 0; px < width; ++px) {
                    auto at = [&](const jpeg::Plane& p) {
                        return p.samples[(py / p.repeatY) * p.stride + px / p.repeatX];
                    };
                    ASSERT_EQ(out[size_t(py * width + px)], ReferencePixel(at(luma), at(blue), at(red)))
                        << "round " << round << " pixel " << px << ", " << py;
                }
            }
        }
    });
}

TEST(JpegIdentical, GeneratedFilesInEverySamplingLayout)
{
    ForEachKernelAndPath([] {
        std::mt19937 random(3);
        int files = 0;
        for (int layout = 0; layout < 64; ++layout) {
            EncodeOptions options;
            for (int c = 0; c < 3; ++c) {
                options.sampling[c].h = uint8_t(1 + ((layout >> (2 * c)) & 1));
                options.sampling[c].v = uint8_t(1 + ((layout >> (2 * c + 1)) & 1));
            }
            for (uint16_t interval : {0, 1, 3}) {
                options.restartInterval = interval;
                options.quality = std::uniform_int_distribution<int>(10, 100)(random);
                options.randomHuffmanTables = (layout + interval) % 3 == 0;
                options.tablesInOneSegment = layout % 2 == 1;
                options.seed = uint32_t(layout * 7 + interval);
                const int32_t width = std::uniform_int_distribution<int32_t>(1, 45)(random);
                const int32_t height = std::uniform_int_distribution<int32_t>(1, 45)(random);
                const std::vector<uint8_t> file =
                    EncodeJpeg(width, height, TestPicture(width, height, uint32_t(layout)), options);
                ExpectSameAsReference(file, "layout " + std::to_string(layout) + " interval " +
                                                std::to_string(interval));
                ++files;
            }
        }
        for (uint16_t interval : {0, 2, 5}) {
            EncodeOptions grey;
            grey.components = 1;
            grey.sampling[0] = {2, 2}; // ignored for a single component
            grey.restartInterval = interval;
            grey.randomHuffmanTables = interval == 2;
            ExpectSameAsReference(EncodeJpeg(37, 29, TestPicture(37, 29, interval), grey),
                                  "greyscale interval " + std::to_string(interval));
        }
        EXPECT_EQ(files, 64 * 3);
    });
}

namespace {

// One random change of a kind that decoders meet in damaged files.
void Damage(std::vector<uint8_t>& file, size_t scanStart, std::mt19937& random)
{
    if (file.size() <= scanStart)
        return;
    auto at = [&](size_t low) { return std::uniform_int_distribution<size_t>(low, file.size() - 1)(random); };
    const size_t position = at(scanStart);
    switch (std::uniform_int_distribution<int>(0, 8)(random)) {
    case 0: file[position] = uint8_t(random()); break;
    case 1: file.resize(at(0)); break;
    case 2: file.insert(file.begin() + ptrdiff_t(position), {0xFF, uint8_t(0xD0 + random() % 8)}); break;
    case 3: file.insert(file.begin() + ptrdiff_t(position), {0xFF, 0xD9}); break;
    case 4: file.insert(file.begin() + ptrdiff_t(position), {0xFF, uint8_t(random())}); break;
    case 5: file.insert(file.begin() + ptrdiff_t(position), {0xFF, 0x00}); break;
    case 6: file.erase(file.begin() + ptrdiff_t(position)); break;
    case 7: file[position] = 0xFF; break;
    default: { // anywhere before the scan, except the picture size
        const size_t header = at(0) % std::max<size_t>(scanStart, 1);
        const int64_t frame = FindMarker(file, 0xC0);
        if (frame < 0 || header < size_t(frame) + 5 || header > size_t(frame) + 8)
            file[header] = uint8_t(random());
        break;
    }
    }
}

} // namespace

TEST(JpegIdentical, DamagedFiles)
{
    ForEachKernelAndPath([] {
        std::mt19937 random(5);
        for (int base = 0; base < 24; ++base) {
            EncodeOptions options;
            options.sampling[0] = {uint8_t(1 + base % 2), uint8_t(1 + (base / 2) % 2)};
            options.sampling[1] = {uint8_t(1 + (base / 4) % 2), 1};
            options.components = base % 6 == 5 ? 1 : 3;
            options.restartInterval = uint16_t(base % 3 == 0 ? 0 : base % 4 + 1);
            options.randomHuffmanTables = base % 5 == 0;
            options.seed = uint32_t(base);
            const std::vector<uint8_t> original = EncodeJpeg(40, 24, TestPicture(40, 24, uint32_t(base)), options);
            const size_t scanStart = size_t(FindMarker(original, 0xDA)) + 2;
            for (int round = 0; round < 60; ++round) {
                std::vector<uint8_t> file = original;
                for (int changes = 1 + round % 3; changes > 0 && !file.empty(); --changes)
                    Damage(file, std::min(scanStart, file.size()), random);
                ExpectSameAsReference(file, "file " + std::to_string(base) + " round " + std::to_string(round));
            }
        }
    });
}

TEST(JpegIdentical, ConformanceFiles)
{
    SKIP_WITHOUT_CONFORMANCE_CORPUS();
    const std::filesystem::path folder = std::filesystem::path(ConformanceFolder()) / "jpeg";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".ref") == std::string::npos)
            files.push_back(entry.path());
    }
    ASSERT_GT(files.size(), 50u);
    ForEachKernelAndPath([&] {
        for (const auto& path : files)
            ExpectSameAsReference(ReadWholeFile(path.string()), path.filename().string());
    });
}

namespace {

int ThreadsOfThisProcess()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

// Rows longer than the stretch of MCUs handed to a thread at a time (2000 pixels of 4:2:0 are two
// stretches), whole, cut short, and damaged where restart markers and stuffed bytes are.
TEST(JpegIdentical, WideRowsOnThreadsAndTheThreadsEndWithTheDecoding)
{
    StartJpegUnit();
    const jpeg::ScanThreading automatic = jpeg::CurrentScanThreading();
    jpeg::SetScanThreading({4, 0});
    EncodeOptions options;
    options.restartInterval = 7;
    const std::vector<uint8_t> file = EncodeJpeg(2000, 64, TestPicture(2000, 64, 1), options);
    const int before = ThreadsOfThisProcess();
    ExpectSameAsReference(file, "whole");
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    std::vector<uint8_t> cut = file;
    cut.resize(file.size() * 2 / 3); // inside a stretch of the third row
    ExpectSameAsReference(cut, "cut short");
    const size_t scanStart = size_t(FindMarker(file, 0xDA)) + 2;
    std::mt19937 random(9);
    for (int round = 0; round < 12; ++round) {
        std::vector<uint8_t> damaged = file;
        Damage(damaged, scanStart, random);
        ExpectSameAsReference(damaged, "damaged, round " + std::to_string(round));
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    jpeg::SetScanThreading(automatic);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their reservations break under a limit
// Where the system gives no thread (here: no room for a thread's stack), the calling thread decodes
// the whole picture, and it is the same picture.
TEST(JpegIdentical, NoRoomForThreadsLeavesTheDecodingToTheCallingThread)
{
    StartJpegUnit();
    const std::vector<uint8_t> file = EncodeJpeg(2000, 64, TestPicture(2000, 64, 2), EncodeOptions{});
    const ReferencePicture expected = ReferenceDecode(file);
    pthread_attr_t attributes;
    size_t stack = 0;
    ASSERT_EQ(pthread_getattr_default_np(&attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    constexpr size_t kRoom = size_t(2) << 20; // the picture takes 0.5 MB
    ASSERT_GT(stack, kRoom) << "a thread's stack would fit in the room left";

    const jpeg::ScanThreading automatic = jpeg::CurrentScanThreading();
    jpeg::SetScanThreading({3, 0});
    const pid_t child = fork();
    if (child == 0) {
        LimitAddressSpaceToRoom(kRoom);
        try {
            const Decoded actual = DecodeJpegBytes(file);
            std::_Exit(actual.pixels == expected.pixels ? 0 : 2);
        } catch (...) {
            std::_Exit(3);
        }
    }
    jpeg::SetScanThreading(automatic);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another picture, 3: the decoding failed";
}
#endif
