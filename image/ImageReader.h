// The one way decoders read bytes: a data file handle wrapped with little- and big-endian readers that
// remember when the data ran out, and the checked pixel-count helper. Every read that fails sets ok()
// to false and yields 0, so a short file takes the documented path, never an accidental one.
#pragma once

#include <cstdint>
#include <string>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"

class ImageReader {
public:
    explicit ImageReader(const std::string& fileName) : handle_(OpenDataFile(fileName)) {}
    ~ImageReader() { close(); }
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    bool opened() const { return handle_ > 0; }
    int32_t handle() const { return handle_; }
    bool ok() const { return ok_; }
    void close()
    {
        if (handle_ > 0)
            CloseDataFile(handle_);
        handle_ = 0;
    }

    bool read(void* buffer, int32_t count)
    {
        if (!ReadDataFile(handle_, buffer, count))
            ok_ = false;
        return ok_;
    }
    // Reads up to count bytes; returns how many arrived (short at the end of the file).
    int32_t readSome(void* buffer, int32_t count) { return ReadDataFileBytes(handle_, buffer, count); }
    bool seek(int32_t position) { return SeekDataFile(handle_, position) || (ok_ = false); }
    bool eof() const { return DataFileEof(handle_); }
    int32_t size() const { return DataFileSize(handle_); }

    uint8_t u8()
    {
        uint8_t b[1] = {0};
        return read(b, 1) ? b[0] : 0;
    }
    uint16_t u16le()
    {
        uint8_t b[2] = {0, 0};
        return read(b, 2) ? uint16_t(b[0] | (b[1] << 8)) : 0;
    }
    uint32_t u32le()
    {
        uint8_t b[4] = {0, 0, 0, 0};
        return read(b, 4) ? uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24) : 0;
    }
    int32_t s32le() { return int32_t(u32le()); }
    int16_t s16le() { return int16_t(u16le()); }
    uint16_t u16be()
    {
        uint8_t b[2] = {0, 0};
        return read(b, 2) ? uint16_t((b[0] << 8) | b[1]) : 0;
    }

private:
    int32_t handle_ = 0;
    bool ok_ = true;
};

// width * height as a pixel count when both are positive and the product stays within
// kMaxImagePixels (minus what the file's earlier pictures already hold); otherwise -1.
inline int64_t CheckedPixelCount(int64_t width, int64_t height, int64_t alreadyUsed = 0)
{
    if (width <= 0 || height <= 0 || width > kMaxImagePixels || height > kMaxImagePixels)
        return -1;
    const int64_t count = width * height;
    if (count > kMaxImagePixels - alreadyUsed)
        return -1;
    return count;
}
