#include "app/core/DrawImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
using AxisStep = FittedPicture::AxisStep;

// One position of one axis of the bilinear lookup: the two source neighbours of drawn position i and the
// weight of the second one. Worked out once per row and once per column instead of per pixel.
AxisStep axisStep(int32_t sourceLength, int32_t drawnLength, int32_t i)
{
    const double f = double(int64_t(sourceLength) * i) / double(drawnLength);
    const double whole = std::floor(f);
    const double fraction = f - whole;
    int32_t first = int32_t(whole);
    int32_t second = fraction > 0 ? first + 1 : first;
    if (first > sourceLength - 1)
        first = sourceLength - 1;
    if (second > sourceLength - 1)
        second = sourceLength - 1;
    return {first, second, fraction};
}

// Rounds to the nearest integer, halves to even, for 0 <= x < 2^51: adding and taking away 1.5 * 2^52
// leaves no bits below the units, and the addition rounds as the current (nearest-even) mode does. Much
// cheaper than a library call per component.
inline double roundHalfEven(double x)
{
    constexpr double shifter = 6755399441055744.0;
    return (x + shifter) - shifter;
}

// Drawn rows are blended a piece at a time, so the scratch below stays in the first-level cache however
// wide the area is: the cost per pixel does not grow with the size the picture is drawn at.
constexpr size_t kPieceWidth = 256;

// The four source neighbours of each drawn pixel of one piece of a row, and the blended result per
// component (blue, green, red blocks of kPieceWidth entries).
struct PieceScratch {
    void gather(const uint32_t* row0, const uint32_t* row1, const AxisStep* cols, size_t width)
    {
        for (size_t u = 0; u < width; ++u) {
            top0[u] = row0[cols[u].first];
            bottom0[u] = row1[cols[u].first];
            top1[u] = row0[cols[u].second];
            bottom1[u] = row1[cols[u].second];
        }
    }
    uint32_t top0[kPieceWidth], bottom0[kPieceWidth], top1[kPieceWidth], bottom1[kPieceWidth];
    int32_t result[3][kPieceWidth];
};

inline double component(uint32_t pixel, unsigned shift)
{
    return double(int32_t((pixel >> shift) & 0xFF));
}

// Vertical pass for both neighbour columns, then the horizontal pass, each (1 - t) * a + t * b rounded
// half to even. Built three times, so machines with AVX-512 blend eight pixels per step and those with AVX2
// four; the results are identical.
__attribute__((target_clones("avx512f", "avx2", "default"))) void blendPiece(PieceScratch& s, size_t n, double ty,
                                                                             const double* tx)
{
    const uint32_t* __restrict top0 = s.top0;
    const uint32_t* __restrict bottom0 = s.bottom0;
    const uint32_t* __restrict top1 = s.top1;
    const uint32_t* __restrict bottom1 = s.bottom1;
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned shift = 8 * c;
        int32_t* __restrict result = s.result[c];
        for (size_t u = 0; u < n; ++u) {
            const double c0 = roundHalfEven((1 - ty) * component(top0[u], shift) + ty * component(bottom0[u], shift));
            const double c1 = roundHalfEven((1 - ty) * component(top1[u], shift) + ty * component(bottom1[u], shift));
            result[u] = int32_t(roundHalfEven((1 - tx[u]) * c0 + tx[u] * c1));
        }
    }
}

// Writes blue, green and red of n pixels, leaving each pixel's other bytes as they are.
void storePiece(const PieceScratch& s, size_t n, uint8_t* out, int32_t bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        // Whole 32-bit pixels: the fourth byte read back and kept.
        for (size_t u = 0; u < n; ++u, out += 4) {
            uint32_t pixel;
            std::memcpy(&pixel, out, 4);
            pixel = (pixel & 0xFF000000u) | uint32_t(s.result[0][u]) | (uint32_t(s.result[1][u]) << 8) |
                    (uint32_t(s.result[2][u]) << 16);
            std::memcpy(out, &pixel, 4);
        }
        return;
    }
    for (size_t u = 0; u < n; ++u, out += bytesPerPixel) {
        out[0] = uint8_t(s.result[0][u]);
        out[1] = uint8_t(s.result[1][u]);
        out[2] = uint8_t(s.result[2][u]);
    }
}

// Sets n pixels to one colour, leaving each pixel's other bytes as they are.
void fillPixels(uint8_t* px, int32_t n, int32_t bytesPerPixel, uint32_t fillColour)
{
    const uint8_t blue = uint8_t(fillColour >> 16), green = uint8_t(fillColour >> 8), red = uint8_t(fillColour);
    for (int32_t x = 0; x < n; ++x, px += bytesPerPixel) {
        px[0] = blue;
        px[1] = green;
        px[2] = red;
    }
}
} // namespace

FittedPicture::FittedPicture(const imageData* list, int32_t aw, int32_t ah)
    : areaWidth(std::max(aw, 0)), areaHeight(std::max(ah, 0))
{
    if (list == nullptr || list->name.empty() || list->width <= 0 || list->height <= 0 ||
        list->pixels.size() < size_t(list->width) * size_t(list->height))
        return;
    place = FitPicture(list->width, list->height, areaWidth, areaHeight);
    if (place.width <= 0 || place.height <= 0)
        return;
    picture = list;
    columns.resize(size_t(place.width));
    columnWeights.resize(size_t(place.width));
    for (int32_t u = 0; u < place.width; ++u) {
        columns[size_t(u)] = axisStep(list->width, place.width, u);
        columnWeights[size_t(u)] = columns[size_t(u)].weight;
    }
}

void FittedPicture::drawRows(int32_t firstRow, int32_t rowCount, uint32_t fillColour, uint8_t* buffer,
                             int32_t bufferWidth, int32_t bytesPerPixel) const
{
    if (buffer == nullptr || bytesPerPixel < 3 || bufferWidth < areaWidth || firstRow < 0)
        return;
    const int32_t endRow = int32_t(std::min(int64_t(firstRow) + std::max(rowCount, 0), int64_t(areaHeight)));
    const size_t rowBytes = size_t(bufferWidth) * size_t(bytesPerPixel);
    const size_t dw = size_t(place.width);
    PieceScratch scratch;
    for (int32_t y = firstRow; y < endRow; ++y) {
        uint8_t* out = buffer + size_t(y - firstRow) * rowBytes;
        const int32_t v = y - place.offsetY;
        if (picture == nullptr || v < 0 || v >= place.height) {
            fillPixels(out, areaWidth, bytesPerPixel, fillColour);
            continue;
        }
        // Only the margins beside the picture are filled; the picture covers the rest.
        fillPixels(out, place.offsetX, bytesPerPixel, fillColour);
        fillPixels(out + (size_t(place.offsetX) + dw) * size_t(bytesPerPixel), areaWidth - place.offsetX - place.width,
                   bytesPerPixel, fillColour);
        // One piece of the drawn row at a time: gather the four neighbours of every drawn pixel, then
        // blend them per component in straight loops the compiler can vectorise.
        const AxisStep r = axisStep(picture->height, place.height, v);
        const uint32_t* row0 = picture->pixels.data() + size_t(r.first) * size_t(picture->width);
        const uint32_t* row1 = picture->pixels.data() + size_t(r.second) * size_t(picture->width);
        uint8_t* drawn = out + size_t(place.offsetX) * size_t(bytesPerPixel);
        for (size_t u = 0; u < dw; u += kPieceWidth) {
            const size_t n = std::min(kPieceWidth, dw - u);
            scratch.gather(row0, row1, columns.data() + u, n);
            blendPiece(scratch, n, r.weight, columnWeights.data() + u);
            storePiece(scratch, n, drawn + u * size_t(bytesPerPixel), bytesPerPixel);
        }
    }
}

void DrawImage(const imageData* list, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fillColour,
               uint8_t* buffer, int32_t bufferWidth, int32_t bytesPerPixel)
{
    const int32_t aw = right - left;
    const int32_t ah = bottom - top;
    if (aw <= 0 || ah <= 0 || buffer == nullptr || bytesPerPixel < 3)
        return;
    const size_t rowBytes = size_t(bufferWidth) * size_t(bytesPerPixel);
    FittedPicture(list, aw, ah)
        .drawRows(0, ah, fillColour, buffer + size_t(top) * rowBytes + size_t(left) * size_t(bytesPerPixel),
                  bufferWidth, bytesPerPixel);
}
