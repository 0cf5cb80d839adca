// Scaling a 12-megapixel picture into a 1000 x 1000 picture area, against Qt's own smooth scaling of the
// same picture in the same run; and the question frame's whole draw (scaling into the frame's screen
// pixels, then the copy into the window's buffer) of a 500 x 500 frame at device pixel ratios 1, 1.5 and
// 2, the first being the reference of the others: for a new picture each time, and for the same one
// repainted.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "app/PictureFrame.h"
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
// Pictures of the camera's size that differ, to draw one after another as question after question shows
// a new one: a picture drawn a moment ago is no longer in the cache when it comes round again.
const std::vector<imageData>& questionPictures()
{
    static const std::vector<imageData> pictures = [] {
        std::vector<imageData> list(4, bigPicture());
        for (size_t i = 0; i < list.size(); ++i)
            list[i].pixels[0] = uint32_t(i);
        return list;
    }();
    return pictures;
}

// The frame's draw into a window buffer of the frame's size, at the ratio given in hundredths.
void drawFrameAtRatio(benchmark::State& state, const std::vector<const imageData*>& pictures)
{
    constexpr int kFrame = 500;
    const qreal ratio = qreal(state.range(0)) / 100;
    QImage window(QSize(kFrame, kFrame) * ratio, QImage::Format_RGB32);
    window.setDevicePixelRatio(ratio);
    DevicePicture frame;
    size_t next = 0;
    for (auto _ : state) {
        QPainter painter(&window);
        frame.paint(painter, QRect(0, 0, kFrame, kFrame), pictures[next++ % pictures.size()]);
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}

// A new question's picture each time.
void BM_FrameAtRatio(benchmark::State& state)
{
    std::vector<const imageData*> pictures;
    for (const imageData& p : questionPictures())
        pictures.push_back(&p);
    drawFrameAtRatio(state, pictures);
}

// The same picture again and again, as while the window is resized. The rows the draw reads at ratio 1
// (a quarter of the picture) can stay in the processor's shared cache from one draw to the next; at 2
// (half of it) they seldom do, and how often at 1 depends on what else the machine runs.
void BM_FrameRepaintAtRatio(benchmark::State& state)
{
    drawFrameAtRatio(state, {&bigPicture()});
}
} // namespace

BENCHMARK(BM_DrawImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAtRatio)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRepaintAtRatio)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSmoothScaling)->Unit(benchmark::kMillisecond);
