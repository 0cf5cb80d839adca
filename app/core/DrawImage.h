// Scales the first picture of an imageData list into a plain 32-bit pixel buffer (blue, green, red,
// fourth byte), fitted to the target rectangle with its proportions kept and centred, using bilinear
// weights rounded half to even. Needs no window system; the main window shows the buffer.
#pragma once

#include <cstdint>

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
