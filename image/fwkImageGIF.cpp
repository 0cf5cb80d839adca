#include "image/fwkImageGIF.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "framework/fwkLog.h"
#include "image/ImageReader.h"

namespace {

constexpr int kDictionarySize = 4096;
constexpr int kMaxCodeWidth = 12;

// Reads count bytes; bytes the file no longer holds read as 0.
void ReadPadded(ImageReader& in, uint8_t* buffer, int32_t count)
{
    std::memset(buffer, 0, size_t(count));
    in.readSome(buffer, count);
}

// Where decoded colour indexes go: rows of the logical screen, interlaced or not. Rows past the
// bottom are dropped; once nothing more can be stored, finished() tells the decoder to stop.
class PixelPlacer {
public:
    PixelPlacer(imageData& record, const std::array<uint32_t, 256>& colours, bool interlaced)
        : pixels_(record.pixels.data()), width_(record.width), height_(record.height), step_(interlaced ? 8 : 1),
          colours_(colours)
    {
    }

    bool finished() const { return width_ <= 0 || height_ <= 0 || (step_ == 1 && y_ >= height_); }

    void put(const uint8_t* indexes, int32_t count)
    {
        while (count > 0 && !finished()) {
            const int32_t run = std::min(count, width_ - x_);
            if (y_ < height_) {
                uint32_t* out = pixels_ + size_t(y_) * size_t(width_) + size_t(x_);
                for (int32_t i = 0; i < run; ++i)
                    out[i] = colours_[indexes[i]];
            }
            x_ += run;
            indexes += run;
            count -= run;
            if (x_ == width_)
                nextRow();
        }
    }

private:
    void nextRow()
    {
        x_ = 0;
        y_ += step_;
        // Interlace passes start at rows 0, 4, 2, 1 with steps 8, 8, 4, 2; a pass that starts below
        // the picture is skipped. After the fourth pass the step is 1 and rows start again at the top.
        while (y_ >= height_ && step_ > 1) {
            if (pass_ != 1)
                step_ /= 2;
            ++pass_;
            y_ = step_ / 2;
        }
    }

    uint32_t* pixels_;
    int32_t width_;
    int32_t height_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t step_;
    int32_t pass_ = 1;
    const std::array<uint32_t, 256>& colours_;
};

// The image data: sub-blocks of at most 255 bytes, codes packed least significant bit first. The next
// sub-block is read as soon as the last bit of the current one is used, as the file-end test of the
// decoding loop depends on when that read happens.
class CodeReader {
public:
    explicit CodeReader(ImageReader& in) : in_(in) { readSubBlock(); }

    // Whether the decoding loop goes on: a sub-block is at hand and the file is not at its end.
    bool more() const { return length_ != 0 && !atEnd_; }

    // The next code, or -1 when the data ends inside it.
    int32_t next(int32_t width)
    {
        while (bits_ < width) {
            if (position_ < arrived_) {
                buffer_ |= uint32_t(block_[position_++]) << bits_;
                bits_ += 8;
                continue;
            }
            if (arrived_ < length_ || length_ == 0)
                return -1;
            readSubBlock();
            if (length_ == 0 || arrived_ == 0)
                return -1;
        }
        const int32_t code = int32_t(buffer_ & ((1u << width) - 1));
        buffer_ >>= width;
        bits_ -= width;
        if (bits_ == 0 && position_ == length_ && arrived_ == length_)
            readSubBlock();
        return code;
    }

private:
    void readSubBlock()
    {
        uint8_t length = 0;
        in_.readSome(&length, 1);
        length_ = length;
        arrived_ = length_ > 0 ? in_.readSome(block_, length_) : 0;
        position_ = 0;
        atEnd_ = in_.eof();
    }

    ImageReader& in_;
    uint8_t block_[256] = {};
    int32_t length_ = 0;
    int32_t arrived_ = 0;
    int32_t position_ = 0;
    bool atEnd_ = false;
    uint32_t buffer_ = 0;
    int32_t bits_ = 0;
};

// The dictionary keeps every entry as a run of bytes in one pool. Each emitted string is appended to
// the pool, so the usual new entry, "previous string + first index of this one", is the previous
// emission extended by one byte and needs no copy. Entries keep their strings across clear codes
// until they are assigned again, as the decoding rules read them.
class Dictionary {
public:
    explicit Dictionary(int32_t clearCode) : pool_(kInitialPool)
    {
        for (int32_t code = 0; code < clearCode; ++code) {
            pool_[size_t(code)] = uint8_t(code & 0xFF);
            offset_[size_t(code)] = uint32_t(code);
            length_[size_t(code)] = 1;
        }
        end_ = size_t(clearCode);
    }

    uint32_t length(int32_t code) const { return length_[size_t(code)]; }

    // Appends the string of code to the pool; returns where it starts.
    const uint8_t* emit(int32_t code)
    {
        const uint32_t n = length_[size_t(code)];
        reserve(n);
        std::memcpy(&pool_[end_], &pool_[offset_[size_t(code)]], n);
        return noteEmission(n);
    }

    // Appends "string of code + its own first index", stores it as entry newCode and returns it.
    const uint8_t* emitExtended(int32_t code, int32_t newCode)
    {
        const uint32_t n = length_[size_t(code)];
        reserve(n + 1);
        const uint8_t* source = &pool_[offset_[size_t(code)]];
        std::memcpy(&pool_[end_], source, n);
        pool_[end_ + n] = n > 0 ? source[0] : 0;
        offset_[size_t(newCode)] = uint32_t(end_);
        length_[size_t(newCode)] = n + 1;
        return noteEmission(n + 1);
    }

    // Entry newCode = string of previousCode + first index of the last emission. previousWasEmitted
    // says that the emission before the last one was the string of previousCode.
    void add(int32_t newCode, int32_t previousCode, bool previousWasEmitted)
    {
        const uint32_t n = length_[size_t(previousCode)];
        if (previousWasEmitted && before_.length == n && before_.start + n == last_.start) {
            offset_[size_t(newCode)] = uint32_t(before_.start);
            length_[size_t(newCode)] = n + 1;
            return;
        }
        const uint8_t first = pool_[last_.start];
        reserve(n + 1);
        std::memcpy(&pool_[end_], &pool_[offset_[size_t(previousCode)]], n);
        pool_[end_ + n] = first;
        offset_[size_t(newCode)] = uint32_t(end_);
        length_[size_t(newCode)] = n + 1;
        end_ += n + 1;
    }

private:
    static constexpr size_t kInitialPool = size_t(1) << 20;

    struct Emission {
        size_t start = 0;
        uint32_t length = 0;
    };

    const uint8_t* noteEmission(uint32_t n)
    {
        before_ = last_;
        last_ = {end_, n};
        end_ += n;
        return &pool_[last_.start];
    }

    void reserve(uint32_t n)
    {
        if (end_ + n > pool_.size())
            compact(n);
    }

    // Copies the live strings into a fresh pool with room to spare: every entry, then the last
    // emission, so that it still ends the pool and the next emission follows it.
    void compact(uint32_t n)
    {
        size_t live = size_t(last_.length) + n;
        for (uint32_t length : length_)
            live += length;
        std::vector<uint8_t> fresh(std::max(kInitialPool, 4 * live));
        size_t end = 0;
        for (size_t code = 0; code < length_.size(); ++code) {
            if (length_[code] == 0)
                continue;
            std::memcpy(&fresh[end], &pool_[offset_[code]], length_[code]);
            offset_[code] = uint32_t(end);
            end += length_[code];
        }
        std::memcpy(&fresh[end], &pool_[last_.start], last_.length);
        last_.start = end;
        before_ = {};
        end_ = end + last_.length;
        pool_.swap(fresh);
    }

    std::vector<uint8_t> pool_;
    std::array<uint32_t, kDictionarySize> offset_{};
    std::array<uint32_t, kDictionarySize> length_{};
    size_t end_ = 0;
    Emission last_;   // the most recent emission
    Emission before_; // the one before it
};

// LZW decoding of the first image's data into the placer.
void DecodeImageData(ImageReader& in, int32_t minimumCodeSize, PixelPlacer& placer)
{
    const int32_t clearCode = 1 << minimumCodeSize;
    const int32_t endCode = clearCode + 1;
    int32_t codeWidth = minimumCodeSize + 1;
    int32_t lastCode = endCode;
    int32_t previousCode = 0;
    bool first = true;
    // False only after a code above the last code that was not stored under its own number: then
    // the previous code's dictionary string is not what was emitted for it.
    bool previousWasEmitted = true;

    Dictionary dictionary(clearCode);
    CodeReader codes(in);
    while (codes.more() && !placer.finished()) {
        const int32_t code = codes.next(codeWidth);
        if (code < 0 || code == endCode)
            return;
        if (code == clearCode) {
            lastCode = clearCode + 1;
            codeWidth = minimumCodeSize + 1;
            first = true;
            continue;
        }
        if (first) {
            previousCode = code;
            first = false;
            previousWasEmitted = true;
            placer.put(dictionary.emit(code), int32_t(dictionary.length(code)));
            continue;
        }
        const bool room = lastCode < kDictionarySize - 1;
        if (code <= lastCode) {
            placer.put(dictionary.emit(code), int32_t(dictionary.length(code)));
            if (room)
                dictionary.add(lastCode + 1, previousCode, previousWasEmitted);
            previousWasEmitted = true;
        } else {
            if (previousCode > lastCode)
                return;
            // A code above the last one stands for the previous string plus its own first index.
            const int32_t newCode = lastCode + 1; // always room: codes never exceed 4095
            const uint8_t* emitted = dictionary.emitExtended(previousCode, newCode);
            placer.put(emitted, int32_t(dictionary.length(newCode)));
            previousWasEmitted = code == newCode;
        }
        if (room) {
            ++lastCode;
            if (lastCode == (1 << codeWidth) - 1 && codeWidth < kMaxCodeWidth)
                ++codeWidth;
        }
        previousCode = code;
    }
}

void SkipSubBlocks(ImageReader& in, uint8_t length)
{
    uint8_t skipped[256];
    while (length != 0) {
        if (in.readSome(skipped, length) < length)
            return;
        length = 0;
        in.readSome(&length, 1);
    }
}

void ReadColourTable(ImageReader& in, int32_t entries, std::array<uint32_t, 256>& table)
{
    uint8_t rgb[256 * 3];
    ReadPadded(in, rgb, entries * 3);
    for (int32_t i = 0; i < entries; ++i)
        table[size_t(i)] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
}

void DecodeFirstImage(ImageReader& in, imageData& record, const std::array<uint32_t, 256>& globalTable,
                      int32_t globalCount, bool transparent, uint8_t transparentIndex)
{
    uint8_t descriptor[9];
    ReadPadded(in, descriptor, 9);
    const uint8_t packed = descriptor[8];

    std::array<uint32_t, 256> imageTable{};
    int32_t colourCount = globalCount;
    if (packed & 0x80) {
        colourCount = 1 << ((packed & 7) + 1);
        ReadColourTable(in, colourCount, imageTable);
    } else {
        imageTable = globalTable;
    }
    for (int32_t i = 0; i < colourCount; ++i)
        record.palette[size_t(i)] = imageTable[size_t(i)];
    record.bitsPerPixel = transparent ? 32 : uint8_t(IntLog(2, colourCount));

    // Indexes the file gives no colour for are black; opaque pixels carry 255 in the top byte when
    // the file has a transparent colour.
    std::array<uint32_t, 256> colours{};
    for (int32_t i = 0; i < 256; ++i) {
        colours[size_t(i)] = i < colourCount ? imageTable[size_t(i)] : 0;
        if (transparent && i != transparentIndex)
            colours[size_t(i)] |= 0xFF000000u;
    }

    uint8_t minimumCodeSize = 0;
    in.readSome(&minimumCodeSize, 1);
    // Codes are at most 12 bits wide, so a larger minimum code size cannot be decoded.
    if (minimumCodeSize > 11)
        return;
    PixelPlacer placer(record, colours, (packed & 0x40) != 0);
    DecodeImageData(in, minimumCodeSize, placer);
}

} // namespace

void StartImageGIF() { RegisterVersion("fwkImageGIF - Version Alpha.0"); }

void StopImageGIF() {}

void DecodeGIF(const std::string& fileName, imageData*& list)
{
    ImageReader in(fileName);
    if (!in.opened() || !list)
        return;
    imageData& record = *list;

    uint8_t signature[6];
    ReadPadded(in, signature, 6);
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0) {
        SetErrorImage(&record);
        return;
    }

    uint8_t screen[7];
    ReadPadded(in, screen, 7);
    const int32_t width = screen[0] | (screen[1] << 8);
    const int32_t height = screen[2] | (screen[3] << 8);
    const uint8_t packed = screen[4];
    const int32_t globalCount = 1 << ((packed & 7) + 1);
    std::array<uint32_t, 256> globalTable{};
    if (packed & 0x80)
        ReadColourTable(in, globalCount, globalTable);

    const int64_t count = int64_t(width) * height;
    if (count > kMaxImagePixels) {
        SetErrorImage(&record);
        return;
    }
    record.width = width;
    record.height = height;
    record.pixels.assign(size_t(count), 0);

    bool transparent = false;
    uint8_t transparentIndex = 0;
    uint8_t introducer = 0;
    in.readSome(&introducer, 1);
    while (introducer != ';' && !in.eof()) {
        if (introducer == ',') {
            DecodeFirstImage(in, record, globalTable, globalCount, transparent, transparentIndex);
            break;
        }
        if (introducer != '!') {
            SetErrorImage(&record);
            break;
        }
        uint8_t header[2] = {0, 0}; // label, first sub-block length
        ReadPadded(in, header, 2);
        uint8_t length = header[1];
        if (header[0] == 0xF9 && length >= 4) {
            uint8_t control[4];
            ReadPadded(in, control, 4);
            if (control[0] & 1)
                transparent = true;
            transparentIndex = control[3];
            uint8_t rest[256];
            in.readSome(rest, length - 4);
            length = 0;
            in.readSome(&length, 1);
        }
        SkipSubBlocks(in, length);
        introducer = 0;
        in.readSome(&introducer, 1);
    }
}
