// Scales the first picture of an imageData list into a plain 32-bit pixel buffer (blue, green, red,
// fourth byte), fitted to the target rectangle with its proportions kept and centred, using bilinear
// weights rounded half to even. Needs no window system; the main window shows the buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "image/fwkImage.h"

// Fills [left, right) x [top, bottom) with fillColour (a Windows colour value: red in the low byte,
// blue in the third) and draws the picture into it. The rectangle must lie inside the buffer, whose rows
// are bufferWidth pixels of bytesPerPixel bytes. An empty rectangle draws nothing; the fourth byte of
// every pixel is left as it was.
void DrawImage(const imageData* list, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fillColour,
               uint8_t* buffer, int32_t bufferWidth, int32_t bytesPerPixel);

// The size the picture is drawn at inside an area, and where: the fit and centring DrawImage uses.
struct DrawnPlacement {
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};
DrawnPlacement FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight);

// A picture fitted into an aw x ah area as DrawImage fits it, drawn a band of rows at a time: each band
// is exactly those rows of what DrawImage draws, so a caller can scale into a small buffer that stays in
// the cache and hand each band on while it is still there. Reads the picture when drawing, so the
// picture must outlive it unchanged.
class FittedPicture {
public:
    FittedPicture(const imageData* list, int32_t aw, int32_t ah);
    // Writes the area's rows [firstRow, firstRow + rowCount) to the buffer's rows 0 to rowCount - 1, at
    // its left edge: fillColour around the picture, the fourth byte of every pixel left as it was. Rows
    // outside the area are left out; bufferWidth must be at least the area's width.
    void drawRows(int32_t firstRow, int32_t rowCount, uint32_t fillColour, uint8_t* buffer, int32_t bufferWidth,
                  int32_t bytesPerPixel) const;

    struct AxisStep {
        int32_t first;
        int32_t second;
        double weight;
    };

private:
    const imageData* picture = nullptr; // null when nothing is drawn
    int32_t areaWidth = 0, areaHeight = 0;
    DrawnPlacement place;
    std::vector<AxisStep> columns;
    std::vector<double> columnWeights;
};
