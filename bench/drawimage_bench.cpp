// Scaling a 12-megapixel picture into a 1000 x 1000 picture area, against Qt's own smooth scaling of the
// same picture in the same run; and the question frame's whole draw (scaling into the frame's screen
// pixels, then the copy into the window's buffer) of a 500 x 500 frame at device pixel ratios 1, 1.5 and
// 2, the first being the reference of the others.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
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
// The argument is the ratio in hundredths. The window's buffer is the frame's size at the same ratio.
void BM_FrameAtRatio(benchmark::State& state)
{
    constexpr int kFrame = 500;
    const qreal ratio = qreal(state.range(0)) / 100;
    const imageData& picture = bigPicture();
    const QSize device = QSize(kFrame, kFrame) * ratio;
    QImage window(device, QImage::Format_RGB32);
    window.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        const int w = device.width(), h = device.height();
        std::vector<uint8_t> buffer(size_t(w) * size_t(h) * 4, 0xFF);
        DrawImage(&picture, 0, 0, w, h, 0xFFFFFF, buffer.data(), w, 4);
        const QImage drawn(buffer.data(), w, h, qsizetype(w) * 4, QImage::Format_RGB32);
        QPainter painter(&window);
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter.drawImage(QPoint(0, 0), drawn);
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}
} // namespace

BENCHMARK(BM_DrawImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAtRatio)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSmoothScaling)->Unit(benchmark::kMillisecond);
