#include "app/core/DrawImage.h"

#include <cmath>
#include <vector>

DrawnPlacement FitPicture(int32_t w, int32_t h, int32_t aw, int32_t ah)
{
    DrawnPlacement p;
    if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0)
        return p;
    if (double(h) / double(ah) >= double(w) / double(aw)) {
        p.height = ah;
        p.width = int32_t(int64_t(w) * ah / h);
    } else {
        p.width = aw;
        p.height = int32_t(int64_t(h) * aw / w);
    }
    p.offsetX = (aw - p.width) / 2;
    p.offsetY = (ah - p.height) / 2;
    return p;
}

namespace {
// One axis of the bilinear lookup: for each drawn position, the two source neighbours and the weight of
// the second one. Worked out once per row and once per column instead of per pixel.
struct AxisStep {
    int32_t first;
    int32_t second;
    double weight;
};

std::vector<AxisStep> axisSteps(int32_t sourceLength, int32_t drawnLength)
{
    std::vector<AxisStep> steps(static_cast<size_t>(drawnLength));
    for (int32_t i = 0; i < drawnLength; ++i) {
        const double f = double(int64_t(sourceLength) * i) / double(drawnLength);
        const double whole = std::floor(f);
        const double fraction = f - whole;
        int32_t first = int32_t(whole);
        int32_t second = fraction > 0 ? first + 1 : first;
        if (first > sourceLength - 1)
            first = sourceLength - 1;
        if (second > sourceLength - 1)
            second = sourceLength - 1;
        steps[size_t(i)] = {first, second, fraction};
    }
    return steps;
}

// Rounds to the nearest integer, halves to even, for 0 <= x < 2^51: adding and taking away 1.5 * 2^52
// leaves no bits below the units, and the addition rounds as the current (nearest-even) mode does. Much
// cheaper than a library call per component.
inline double roundHalfEven(double x)
{
    constexpr double shifter = 6755399441055744.0;
    return (x + shifter) - shifter;
}

// The four source neighbours of each drawn pixel of one row, and the blended result per component
// (blue, green, red blocks of `width` entries).
struct RowScratch {
    explicit RowScratch(size_t width)
        : width(width), top0(width), bottom0(width), top1(width), bottom1(width), result(3 * width)
    {
    }
    void gather(const uint32_t* row0, const uint32_t* row1, const AxisStep* cols)
    {
        for (size_t u = 0; u < width; ++u) {
            top0[u] = row0[cols[u].first];
            bottom0[u] = row1[cols[u].first];
            top1[u] = row0[cols[u].second];
            bottom1[u] = row1[cols[u].second];
        }
    }
    size_t width;
    std::vector<uint32_t> top0, bottom0, top1, bottom1;
    std::vector<int32_t> result;
};

inline double component(uint32_t pixel, unsigned shift)
{
    return double(int32_t((pixel >> shift) & 0xFF));
}

// Vertical pass for both neighbour columns, then the horizontal pass, each (1 - t) * a + t * b rounded
// half to even. Built twice, so machines with AVX2 blend four pixels per step; the results are identical.
__attribute__((target_clones("avx2", "default"))) void blendRow(RowScratch& s, double ty, const double* tx)
{
    const size_t n = s.width;
    const uint32_t* __restrict top0 = s.top0.data();
    const uint32_t* __restrict bottom0 = s.bottom0.data();
    const uint32_t* __restrict top1 = s.top1.data();
    const uint32_t* __restrict bottom1 = s.bottom1.data();
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned shift = 8 * c;
        int32_t* __restrict result = s.result.data() + c * n;
        for (size_t u = 0; u < n; ++u) {
            const double c0 = roundHalfEven((1 - ty) * component(top0[u], shift) + ty * component(bottom0[u], shift));
            const double c1 = roundHalfEven((1 - ty) * component(top1[u], shift) + ty * component(bottom1[u], shift));
            result[u] = int32_t(roundHalfEven((1 - tx[u]) * c0 + tx[u] * c1));
        }
    }
}
} // namespace

void DrawImage(const imageData* list, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fillColour,
               uint8_t* buffer, int32_t bufferWidth, int32_t bytesPerPixel)
{
    const int32_t aw = right - left;
    const int32_t ah = bottom - top;
    if (aw <= 0 || ah <= 0 || buffer == nullptr || bytesPerPixel < 3)
        return;

    const uint8_t fillBlue = uint8_t(fillColour >> 16), fillGreen = uint8_t(fillColour >> 8), fillRed = uint8_t(fillColour);
    const size_t rowBytes = size_t(bufferWidth) * size_t(bytesPerPixel);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* px = buffer + size_t(y) * rowBytes + size_t(left) * size_t(bytesPerPixel);
        for (int32_t x = 0; x < aw; ++x, px += bytesPerPixel) {
            px[0] = fillBlue;
            px[1] = fillGreen;
            px[2] = fillRed;
        }
    }

    if (list == nullptr || list->name.empty())
        return;
    const int32_t w = list->width, h = list->height;
    if (w <= 0 || h <= 0 || list->pixels.size() < size_t(w) * size_t(h))
        return;
    const DrawnPlacement place = FitPicture(w, h, aw, ah);
    if (place.width <= 0 || place.height <= 0)
        return;

    const std::vector<AxisStep> rows = axisSteps(h, place.height);
    const std::vector<AxisStep> cols = axisSteps(w, place.width);
    const size_t dw = size_t(place.width);
    std::vector<double> columnWeights(dw);
    for (size_t u = 0; u < dw; ++u)
        columnWeights[u] = cols[u].weight;

    // One drawn row at a time: gather the four neighbours of every drawn pixel per component, then blend
    // them in straight loops the compiler can vectorise.
    RowScratch scratch(dw);
    const uint32_t* src = list->pixels.data();
    for (int32_t v = 0; v < place.height; ++v) {
        const AxisStep& r = rows[size_t(v)];
        const uint32_t* row0 = src + size_t(r.first) * size_t(w);
        const uint32_t* row1 = src + size_t(r.second) * size_t(w);
        scratch.gather(row0, row1, cols.data());
        blendRow(scratch, r.weight, columnWeights.data());
        uint8_t* out = buffer + size_t(top + place.offsetY + v) * rowBytes +
                       size_t(left + place.offsetX) * size_t(bytesPerPixel);
        for (size_t u = 0; u < dw; ++u, out += bytesPerPixel) {
            out[0] = uint8_t(scratch.result[u]);
            out[1] = uint8_t(scratch.result[dw + u]);
            out[2] = uint8_t(scratch.result[2 * dw + u]);
        }
    }
}
