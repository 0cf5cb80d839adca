// Decoded pictures: the imageData record (32-bit pixels, blue in bits 0-7, green 8-15, red 16-23, rows
// from the top), dispatch of a picture file to its decoder by extension, and the helpers the decoders
// share. The caller owns the list through its pointer to the first record and releases it with
// FreeImage. Failure shows in the first record: width 0 (nothing decoded) or invalid (error picture).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct imageData {
    std::string name;
    std::string folder;
    bool loaded = false;
    bool invalid = false;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 32;
    int32_t frameNumber = 1;
    std::vector<uint32_t> pixels;
    std::array<uint32_t, 256> palette{};
    imageData* next = nullptr;
    imageData* prev = nullptr;
};

// The largest picture (or list of pictures from one file) a decoder may allocate: 2^27 pixels.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 27;

void StartImage();
void StopImage();
extern std::string imageClipboardFormat;

void LoadImage(const std::string& fileName, imageData*& list);
void DecodeByExtension(const std::string& fileName, imageData*& list, int32_t firstPicture, int32_t lastPicture);
imageData* NewImageFrame(imageData*& list);
void FreeImage(imageData*& list);
void SetErrorImage(imageData* record);
int32_t IntLog(int32_t base, int32_t value);
int32_t IntPower(int32_t base, int32_t exponent);

// Decoders of this unit's own families (the GIF and JPEG decoders have their own headers).
void DecodeBMP(const std::string& fileName, imageData*& list);
void DecodeICO(const std::string& fileName, imageData*& list, int32_t firstPicture, int32_t lastPicture);
void DecodeANI(const std::string& fileName, imageData*& list, int32_t firstPicture, int32_t lastPicture);
void DecodeAVI(const std::string& fileName, imageData*& list, int32_t firstPicture, int32_t lastPicture);
void DecodePCX(const std::string& fileName, imageData*& list);
void DecodeTGA(const std::string& fileName, imageData*& list);
