// Scaling a 12-megapixel picture into a 1000 x 1000 picture area, against Qt's own smooth scaling of the
// same picture in the same run.
#include <benchmark/benchmark.h>

#include <QImage>
#include <random>
#include <vector>

#include "app/core/DrawImage.h"

namespace {
constexpr int kWidth = 4032, kHeight = 3024, kArea = 1000; // a 12-megapixel camera picture

const imageData& bigPicture()
{
    static const imageData picture = [] {
        imageData p;
        p.name = "big.bmp";
        p.width = kWidth;
        p.height = kHeight;
        p.pixels.resize(size_t(kWidth) * kHeight);
        std::mt19937 random(1);
        for (uint32_t& px : p.pixels)
            px = random() & 0xFFFFFF;
        return p;
    }();
    return picture;
}

void BM_DrawImage(benchmark::State& state)
{
    const imageData& picture = bigPicture();
    std::vector<uint8_t> buffer(size_t(kArea) * kArea * 4);
    for (auto _ : state) {
        DrawImage(&picture, 0, 0, kArea, kArea, 0xFFFFFF, buffer.data(), kArea, 4);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_QtSmoothScaling(benchmark::State& state)
{
    const imageData& picture = bigPicture();
    const QImage source(reinterpret_cast<const uchar*>(picture.pixels.data()), kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QImage scaled = source.scaled(kArea, kArea, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
} // namespace

BENCHMARK(BM_DrawImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSmoothScaling)->Unit(benchmark::kMillisecond);
