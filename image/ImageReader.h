// The one way decoders read bytes: a byte span in memory or an open data file handle (which the
// caller opens and closes), with little- and big-endian readers that remember when the data ran out,
// and the checked pixel-count helper. Every read that fails sets ok() to false and yields 0, so a short
// file ends in the decoder's own error handling, never in stray bytes. Positions past the end are
// allowed, as with a data file: reads there simply return nothing.
//
// Over a data file the reader keeps a window of the bytes it fetched last: reads and seeks inside it
// cost no call into the data file layer, seeks elsewhere are only noted until the next read, and the
// window grows while reading goes on in order, so a file made of tiny records or skips costs memory
// speed, and a file read at scattered places costs one small fetch per place. Large reads pass the
// window by and go straight into the caller's buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"

// Little- and big-endian fields of a header already read into memory.
inline uint16_t LoadU16le(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint16_t LoadU16be(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t LoadU32le(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t LoadS32le(const uint8_t* p) { return int32_t(LoadU32le(p)); }

class ImageReader {
public:
    // Reads the bytes from data to data + size, which must outlive the reader. Spans beyond what a
    // data file can hold are cut to its largest size.
    ImageReader(const void* data, size_t size)
        : bytes_(static_cast<const uint8_t*>(data)), size_(int32_t(std::min<size_t>(size, INT32_MAX)))
    {
    }
    explicit ImageReader(const std::vector<uint8_t>& bytes) : ImageReader(bytes.data(), bytes.size()) {}
    // Reads the open data file behind handle from its current position, taken to be the start.
    static ImageReader overDataFile(int32_t handle) { return ImageReader(handle); }

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
    ImageReader(ImageReader&&) = default;

    bool ok() const { return ok_; }

    // Reads exactly count bytes; returns whether this read succeeded (ok() remembers a failure).
    bool readExact(void* buffer, int32_t count)
    {
        const int32_t got = readSome(buffer, count);
        if (count < 0 || got != count) {
            ok_ = false;
            return false;
        }
        return true;
    }
    // Reads up to count bytes; returns how many arrived (short at the end of the data).
    int32_t readSome(void* buffer, int32_t count)
    {
        if (count <= 0)
            return 0;
        if (handle_ > 0) {
            // The common case: the window holds all of it.
            if (position_ >= windowStart_ && position_ + count <= windowEnd_) {
                std::memcpy(buffer, window_.get() + (position_ - windowStart_), size_t(count));
                position_ += count;
                return count;
            }
            return readFromFile(static_cast<uint8_t*>(buffer), count);
        }
        int32_t got = 0;
        if (position_ < size_) {
            got = int32_t(std::min<int64_t>(count, size_ - position_));
            std::memcpy(buffer, bytes_ + position_, size_t(got));
        }
        position_ += got;
        return got;
    }
    // Any position from 0 to 2 GiB, including past the end; over a data file the move is made by the
    // next read that needs bytes from outside the window. A position no data file can have fails.
    bool seek(int64_t position)
    {
        if (position < 0 || position > INT32_MAX)
            return ok_ = false;
        position_ = position;
        return true;
    }
    // Moves count bytes on when the data holds them (a skip past the end fails and leaves the position).
    bool skip(int64_t count)
    {
        if (count < 0 || position_ + count > size())
            return ok_ = false;
        return seek(position_ + count);
    }
    int64_t position() const { return position_; }
    // Whether the data holds count bytes from position on. Decoders ask before they size a picture
    // whose data must be complete, so a short file is turned away without a large allocation.
    bool holds(int64_t position, int64_t count) const
    {
        return position >= 0 && count >= 0 && position + count <= int64_t(size());
    }
    bool eof() const { return position_ >= size_; }
    int32_t size() const { return size_; }

    uint8_t u8()
    {
        uint8_t b[1] = {0};
        return readWhileOk(b, 1) ? b[0] : 0;
    }
    uint16_t u16le()
    {
        uint8_t b[2] = {0, 0};
        return readWhileOk(b, 2) ? LoadU16le(b) : 0;
    }
    uint32_t u32le()
    {
        uint8_t b[4] = {0, 0, 0, 0};
        return readWhileOk(b, 4) ? LoadU32le(b) : 0;
    }
    int32_t s32le() { return int32_t(u32le()); }
    int16_t s16le() { return int16_t(u16le()); }
    uint16_t u16be()
    {
        uint8_t b[2] = {0, 0};
        return readWhileOk(b, 2) ? LoadU16be(b) : 0;
    }
    // The same reads reporting only their own outcome, for decoders that go on after a short read.
    bool byte(uint8_t& value) { return readExact(&value, 1); }
    bool u16be(uint16_t& value)
    {
        uint8_t b[2];
        if (!readExact(b, 2))
            return false;
        value = LoadU16be(b);
        return true;
    }

private:
    // Reads exactly count bytes; true only while no read has failed, so that the field readers above
    // yield 0 from the first failure on.
    bool readWhileOk(void* buffer, int32_t count)
    {
        readExact(buffer, count);
        return ok_;
    }

    // A data file is taken as it is when the reader starts: its size does not change while a picture
    // is decoded.
    explicit ImageReader(int32_t handle) : size_(DataFileSize(handle)), handle_(handle) {}

    // readSome over a data file when the window does not hold all of the bytes.
    int32_t readFromFile(uint8_t* out, int32_t count);
    // Reads up to count bytes at position at from the data file into out.
    int32_t fetch(uint8_t* out, int64_t at, int32_t count);

    const uint8_t* bytes_ = nullptr;
    int32_t size_ = 0;
    int32_t handle_ = 0; // above 0: the data file read from, otherwise the span
    bool ok_ = true;
    int64_t position_ = 0;

    // Over a data file: the window of fetched bytes, where the data file layer stands, how many bytes
    // the next fetch asks for, and where the data turned out to end (a damaged archive can hold fewer
    // bytes than its directory claims).
    std::unique_ptr<uint8_t[]> window_;
    int64_t windowStart_ = 0;
    int64_t windowEnd_ = 0;
    int64_t filePosition_ = 0;
    int32_t fetchSize_ = 0;
    int64_t dataEnd_ = INT32_MAX;
};

// A window onto a stream of run-length data, fetched from the reader in large blocks so a decoder's
// inner loop never calls the data file layer per byte. ensure(n) makes n bytes visible at data() when
// the file still has them; bytes beyond what arrived are never handed out.
class BlockByteSource {
public:
    // The visible bytes are always followed by at least this many readable ones (not data), so a
    // converter may read whole groups past the end of what it needs.
    static constexpr size_t kReadSlack = 32;

    explicit BlockByteSource(ImageReader& reader, size_t blockSize = 64 * 1024)
        : reader_(reader), block_(blockSize + kReadSlack), blockSize_(blockSize)
    {
    }

    // Whether count bytes (at most the block size) are visible; fewer remain only at the end of the data.
    bool ensure(size_t count)
    {
        if (len_ - pos_ >= count)
            return true;
        if (ended_)
            return false;
        std::memmove(block_.data(), block_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        while (len_ < count && !ended_) {
            const int32_t got = reader_.readSome(block_.data() + len_, int32_t(blockSize_ - len_));
            if (got <= 0) {
                ended_ = true;
                break;
            }
            fetched_ += got;
            len_ += size_t(got);
        }
        return len_ >= count;
    }
    const uint8_t* data() const { return block_.data() + pos_; }
    size_t available() const { return len_ - pos_; }
    void advance(size_t count) { pos_ += std::min(count, len_ - pos_); }

    bool next(uint8_t& byte)
    {
        if (!ensure(1))
            return false;
        byte = block_[pos_++];
        return true;
    }
    // Copies up to count bytes; returns how many were available.
    size_t take(uint8_t* out, size_t count)
    {
        size_t done = 0;
        while (done < count && ensure(1)) {
            const size_t n = std::min(count - done, available());
            std::memcpy(out + done, data(), n);
            advance(n);
            done += n;
        }
        return done;
    }
    // The bytes fetched so far, whether handed out or not.
    int64_t fetched() const { return fetched_; }

private:
    ImageReader& reader_;
    PictureBuffer<uint8_t> block_;
    size_t blockSize_;
    size_t pos_ = 0;
    size_t len_ = 0;
    int64_t fetched_ = 0;
    bool ended_ = false;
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

// Like CheckedPixelCount, but an empty picture (width or height 0) is a valid count of 0; only a
// negative dimension or a count above the limit gives -1.
inline int64_t CheckedPixelCountOrEmpty(int64_t width, int64_t height, int64_t alreadyUsed = 0)
{
    if (width < 0 || height < 0)
        return -1;
    if (width == 0 || height == 0)
        return 0;
    return CheckedPixelCount(width, height, alreadyUsed);
}
