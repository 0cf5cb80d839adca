// Decoded pictures: the imageData record (32-bit pixels, blue in bits 0-7, green 8-15, red 16-23, rows
// from the top), dispatch of a picture file to its decoder by extension, and the helpers the decoders
// share. An ImageList owns its records and frees them when it goes; FreeImage empties it earlier.
// Failure shows in the first record: width 0 (nothing decoded) or invalid (error picture).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/PictureMemory.h"

struct imageData {
    std::string name;
    std::string folder;
    bool loaded = false;
    bool invalid = false;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 32;
    int32_t frameNumber = 1;
    PictureBuffer<uint32_t> pixels; // storage is kept when a smaller picture replaces a larger one
    std::array<uint32_t, 256> palette{};
    imageData* next = nullptr;
    imageData* prev = nullptr;
};

// The largest picture (or list of pictures from one file) a decoder may allocate: 2^27 pixels.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 27;
// The most records a list of pictures from one file may hold: as many as an icon directory can name.
// Each record weighs over a kilobyte even when empty, so a file of millions of tiny frames stops here.
inline constexpr int64_t kMaxImageRecords = 65536;

// The pictures of one file, linked through next and prev from the first record on. The list owns the
// records: they go with it, or with FreeImage. A copy holds copies of the records, never the same ones.
class ImageList {
public:
    ImageList() = default;
    ~ImageList();
    ImageList(ImageList&& other) noexcept
        : first_(std::exchange(other.first_, nullptr)), last_(std::exchange(other.last_, nullptr))
    {
    }
    ImageList(const ImageList& other);
    ImageList& operator=(ImageList other) noexcept
    {
        std::swap(first_, other.first_);
        std::swap(last_, other.last_);
        return *this;
    }

    imageData* first() const { return first_; }
    bool empty() const { return first_ == nullptr; }
    explicit operator bool() const { return first_ != nullptr; }
    imageData* operator->() const { return first_; }
    imageData& operator*() const { return *first_; }
    friend bool operator==(const ImageList& list, std::nullptr_t) { return list.first_ == nullptr; }

private:
    friend imageData* NewImageFrame(ImageList& list);
    friend void FreeImage(ImageList& list);
    imageData* first_ = nullptr;
    imageData* last_ = nullptr; // where appending starts, so a list of many frames grows in linear time
};

class ImageReader;

void StartImage();
void StopImage();
extern std::string imageClipboardFormat;

void LoadImage(const std::string& fileName, ImageList& list);
// True when LoadImage has a decoder for the file name's extension (any letter case).
bool HasPictureDecoder(const std::string& fileName);
void DecodeByExtension(const std::string& fileName, ImageList& list, int32_t firstPicture, int32_t lastPicture);
imageData* NewImageFrame(ImageList& list);
void FreeImage(ImageList& list);
void SetErrorImage(imageData* record);
int32_t IntLog(int32_t base, int32_t value);
int32_t IntPower(int32_t base, int32_t exponent);

// Every decoder has this shape: it reads the picture file from in (never opening, seeking by name or
// closing a file) and fills the list, whose first record exists. Only the icon decoder uses the
// picture numbers.
using ImageDecoder = void (*)(ImageReader& in, ImageList& list, int32_t firstPicture, int32_t lastPicture);
