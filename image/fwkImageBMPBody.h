// The device-independent bitmap body shared by the BMP, ICO/CUR and ANI decoders: colour table, pixel
// rows padded to four bytes, and the 1-bit transparency mask of icons. Rows are read in large pieces,
// never pixel by pixel. Each function reports a short read through its result; the callers decide what
// a short read means for their format.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

// How one colour component is taken from a 16-bit pixel.
struct BitField {
    uint32_t shift = 0;
    uint32_t mask = 0; // the component's bits after the shift, at most 8 of them
    uint32_t maximum = 0; // the largest value the component can hold; 0 for an empty mask
};

// shift, 8-bit component mask and maximum of a 32-bit channel mask (a mask of 0 gives a component of 0).
BitField BitFieldFromMask(uint32_t channelMask);

struct Rgb16Layout {
    BitField red{10, 0x1F, 31};
    BitField green{5, 0x1F, 31};
    BitField blue{0, 0x1F, 31};
};

// Where the rows of a body go and how they are stored.
struct DibRows {
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;        // 1, 2, 4, 8, 16, 24 or 32
    bool topDown = false; // first stored row is the top row
    bool zeroed = false;  // every pixel is 0 before the rows are read
};

// Entries of the colour table: 2^depth or colours used, held in 8 bits (0 reads 256).
int ColourTableCount(uint32_t coloursUsed, int depth);

// Bytes of height rows of width pixels at depth bits, each row padded to 4 bytes.
int64_t DibRowsBytes(int64_t width, int64_t height, int depth);

// Reads count entries (blue, green, red, unused) into palette[0..count-1]; false when short.
bool ReadColourTable(ImageReader& reader, imageData& record, int count);

// Depths 1 to 8: rows of colour indexes, each turned into its palette entry. False when a row (or its
// padding) is short; the record's pixels are then partly written.
bool ReadIndexedRows(ImageReader& reader, imageData& record, const DibRows& rows);

// Depths 16, 24 and 32. A short file is not a fault: the piece of a row that meets the end takes
// whatever bytes the row buffer held last for its missing ones, and every pixel after it is black.
// keepFourthByte keeps a 32-bit pixel's fourth byte in bits 24-31.
void ReadDirectRows(ImageReader& reader, imageData& record, const DibRows& rows, const Rgb16Layout& layout,
                    bool keepFourthByte);

// The transparency mask of an icon: 1 bits OR topByte into the pixel. False when short.
bool ReadMaskRows(ImageReader& reader, imageData& record, const DibRows& rows, uint32_t topByte);

// An icon picture's 40-byte header starts with the PNG signature.
bool IsPngSignature(const uint8_t* header);

// Decodes one icon picture (ICO/CUR, or inside an ANI "icon" chunk) whose 40-byte header has been read:
// size, colour table right after the header, rows, then the mask (1 bits set maskTopByte). The list's
// pixel total (allPixels, including this record's current pixels) is kept up to date. False on a fault:
// unsupported depth, a negative or oversized picture, or a short read (except pixel data at 16 bits and
// more).
bool DecodeIconPicture(ImageReader& reader, const uint8_t* header, imageData& record, uint32_t maskTopByte,
                       int64_t& allPixels);

// Turns record into the error picture and keeps the list's pixel total (allPixels) up to date.
void MarkError(imageData& record, int64_t& allPixels);

// Pixels held by every record of a list.
int64_t ListPixelCount(const imageData* list);
