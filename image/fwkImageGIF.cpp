#include "image/fwkImageGIF.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "framework/fwkLog.h"
#include "image/ImageReader.h"
#include "image/fwkImagePixels.h"

namespace {

constexpr int kDictionarySize = 4096;
constexpr int kMaxCodeWidth = 12;

// Reads count bytes; bytes the file no longer holds read as 0.
void ReadPadded(ImageReader& in, uint8_t* buffer, int32_t count)
{
    std::memset(buffer, 0, size_t(count));
    in.readSome(buffer, count);
}

// Copies n bytes 8 at a time: up to 7 bytes past the end are read and written too. Where the ranges
// overlap, only those extra bytes can differ from a plain copy.
inline void CopyPieces(uint8_t* destination, const uint8_t* source, uint32_t n)
{
    for (uint32_t i = 0; i < n; i += 8) {
        uint64_t piece;
        std::memcpy(&piece, source + i, 8);
        std::memcpy(destination + i, &piece, 8);
    }
}

// Where a dictionary entry's string lies in the pool. Both halves sit side by side because every
// code reads both.
struct PoolString {
    uint32_t offset;
    uint32_t size;
};

// Moves the live strings of the dictionary to fresh, a new pool with room for n more bytes and
// plenty to spare: every entry first, then the last emission, so that it still ends the pool.
// Returns where the last emission now starts. It takes plain pointers rather than the dictionary's
// members, so that no member's address leaves the decoding loop (see LzwDictionary).
size_t CompactPool(PictureBuffer<uint8_t>& fresh, const uint8_t* pool, PoolString* entries, size_t lastStart,
                   uint32_t lastSize, uint32_t n)
{
    size_t live = size_t(lastSize) + n;
    for (size_t code = 0; code < kDictionarySize; ++code)
        live += entries[code].size;
    fresh.resize(std::max(size_t(1) << 20, 4 * live));
    size_t at = 0;
    for (size_t code = 0; code < kDictionarySize; ++code) {
        PoolString& entry = entries[code];
        if (entry.size == 0)
            continue;
        std::memcpy(&fresh[at], &pool[entry.offset], entry.size);
        entry.offset = uint32_t(at);
        at += entry.size;
    }
    std::memcpy(&fresh[at], &pool[lastStart], lastSize);
    return at;
}

struct SubBlock {
    int32_t length;  // as its length byte says
    int32_t arrived; // how many of those bytes the file held
    bool atEnd;      // the file is at its end after them
};

// Reads a sub-block's length byte and as many of its bytes as the file holds into block (256 bytes).
// Kept out of line: it runs once in up to 255 bytes, and the file reads inlined into the code loop
// cost the loop registers (1-2% of a whole decode).
__attribute__((noinline)) SubBlock ReadSubBlock(ImageReader& in, uint8_t* block)
{
    uint8_t next = 0;
    in.readSome(&next, 1);
    const int32_t arrived = next > 0 ? in.readSome(block, next) : 0;
    return {next, arrived, in.eof()};
}

// Reads the LZW codes of the image data: sub-blocks of at most 255 bytes, codes packed least
// significant bit first and running on from one sub-block into the next. Up to 64 bits wait in a
// buffer, so most codes cost a shift and a mask.
//
// The next sub-block is read as soon as the last bit of the current one is used, not when a code
// first needs it: decoding ends when the file is at its end, and that depends on when the read
// happens. A code that the data ends inside of is never handed out.
//
// The sub-block's bytes live outside the reader, in storage the caller gives: a buffer inside it
// would go to the file reads by address, and the compiler would then keep every field of the reader
// in memory instead of registers (5% of a whole GIF decode in the picture tools benchmark).
class SubBlockBitReader {
public:
    SubBlockBitReader(ImageReader& in, uint8_t* block) : in_(in), block_(block) { readSubBlock(); }

    // False once the data has ended: an empty sub-block, or the file at its end.
    bool more() const { return length_ != 0 && !atEnd_; }

    // Takes the next code of width bits; false when the data ends inside it.
    __attribute__((always_inline)) bool take(int32_t width, int32_t& code)
    {
        if (bits_ < width) {
            fill();
            while (bits_ < width) {
                // The code goes on in the next sub-block.
                if (arrived_ < length_)
                    return false;
                readSubBlock();
                if (length_ == 0 || arrived_ == 0)
                    return false;
                fill();
            }
        }
        code = int32_t(buffer_ & ((1u << width) - 1));
        buffer_ >>= width;
        bits_ -= width;
        if (bits_ == 0 && position_ == length_ && arrived_ == length_)
            readSubBlock();
        return true;
    }

private:
    void readSubBlock()
    {
        const SubBlock next = ReadSubBlock(in_, block_);
        length_ = next.length;
        arrived_ = next.arrived;
        position_ = 0;
        atEnd_ = next.atEnd;
    }
    // Buffers whole bytes while they fit, eight at a time where the sub-block holds them (one load
    // instead of a loop of up to eight). Called with fewer than 57 bits buffered.
    void fill()
    {
        if (position_ + 8 <= arrived_) {
            uint64_t piece;
            std::memcpy(&piece, block_ + position_, 8);
            const int32_t taken = (64 - bits_) >> 3;
            buffer_ |= (piece & (~uint64_t(0) >> (64 - 8 * taken))) << bits_;
            position_ += taken;
            bits_ += 8 * taken;
            return;
        }
        while (bits_ <= 56 && position_ < arrived_) {
            buffer_ |= uint64_t(block_[position_++]) << bits_;
            bits_ += 8;
        }
    }

    ImageReader& in_;
    uint8_t* const block_; // 256 bytes
    int32_t length_ = 0;   // as the sub-block's length byte says
    int32_t arrived_ = 0;  // how many of those bytes the file held
    int32_t position_ = 0; // the next byte of block_ to buffer
    bool atEnd_ = false;
    uint64_t buffer_ = 0; // bits not yet used, least significant first
    int32_t bits_ = 0;
};

// Lays indexes out on the logical screen as pixels: rows of the screen's width from its top left,
// whatever the image descriptor says, one after the other or in the four interlace passes. Rows past
// the bottom are dropped; once the last row of the last pass is behind, the placer is full and
// nothing more can be stored.
//
// Indexes collect in a row buffer, and a row becomes pixels when it is complete (or when decoding
// ends in it). The buffer keeps 16 bytes to spare so that strings can be copied into it 8 bytes at a
// time: most strings land inside the current row, and that case is one short copy kept inline; the
// rest (a row ends, a pass ends) is the slow path.
class RowPlacer {
public:
    RowPlacer(imageData& record, const std::array<uint32_t, 256>& colours, bool interlaced)
        : pixels_(record.pixels.data()), width_(record.width), height_(record.height), colours_(colours),
          step_(interlaced ? 8 : 1), row_(size_t(record.width) + 16)
    {
    }

    bool full() const { return full_; }

    // Places count indexes from indexes, reading up to 7 bytes past them.
    __attribute__((always_inline)) void place(const uint8_t* indexes, uint32_t count)
    {
        if (int64_t(x_) + count < width_) {
            CopyPieces(row_.data() + x_, indexes, count);
            x_ += int32_t(count);
        } else {
            placeAcrossRows(indexes, int32_t(count));
        }
    }

    // Turns the row that decoding ended in into pixels, as far as it got.
    void finish()
    {
        if (!full_ && x_ > 0)
            flushRow(x_);
    }

private:
    void placeAcrossRows(const uint8_t* indexes, int32_t count)
    {
        while (count > 0 && !full_) {
            const int32_t run = std::min(count, width_ - x_);
            std::memcpy(row_.data() + x_, indexes, size_t(run));
            x_ += run;
            indexes += run;
            count -= run;
            if (x_ == width_)
                nextRow();
        }
    }
    void nextRow()
    {
        flushRow(width_);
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
        full_ = y_ >= height_;
    }
    void flushRow(int32_t count)
    {
        uint32_t* out = pixels_ + size_t(y_) * size_t(width_);
        const uint8_t* indexes = row_.data();
        for (int32_t i = 0; i < count; ++i)
            out[i] = colours_[indexes[i]];
    }

    uint32_t* const pixels_;
    const int32_t width_;
    const int32_t height_;
    const std::array<uint32_t, 256>& colours_;
    int32_t x_ = 0, y_ = 0;
    int32_t step_;
    int32_t pass_ = 1;
    PictureBuffer<uint8_t> row_;
    bool full_ = false; // past the last row of the last pass
};

// The LZW code table of the image data: turns each code into its string of indexes, hands that to
// the row placer, and grows the table and the code width as the codes go by.
//
// Every entry is a run of bytes in one pool. Each emitted string is appended to the pool, so the
// usual new entry, "previous string + first index of this one", is the previous emission extended by
// one byte and needs no copy. Entries keep their strings across clear codes until they are assigned
// again, as the decoding rules read them. Strings are copied in 8-byte pieces, so the pool keeps 16
// bytes to spare. When the pool is full, the live strings move to a new one (CompactPool).
//
// The dictionary, the reader and the placer are plain objects that live only inside
// DecodeImageData, with every call on the way of a code inlined: the compiler then keeps their
// fields in registers as if they were locals of one loop. A member whose address is passed to a
// function that is not inlined undoes that for the whole object.
class LzwDictionary {
public:
    explicit LzwDictionary(int32_t minimumCodeSize)
        : minimumCodeSize_(minimumCodeSize), clearCode_(1 << minimumCodeSize), endCode_(clearCode_ + 1),
          pool_(size_t(1) << 20), entries_(kDictionarySize, PoolString{0, 0}), end_(size_t(clearCode_)),
          codeWidth_(minimumCodeSize + 1), lastCode_(endCode_)
    {
        for (int32_t code = 0; code < clearCode_; ++code) {
            pool_[size_t(code)] = uint8_t(code & 0xFF);
            entries_[size_t(code)] = {uint32_t(code), 1};
        }
    }

    // How many bits the next code takes.
    int32_t codeWidth() const { return codeWidth_; }

    // Decodes one code into rows. False when the code ends the data: the end code, or a code above
    // the last one that cannot be decoded.
    __attribute__((always_inline)) bool decode(int32_t code, RowPlacer& rows)
    {
        if (code == endCode_)
            return false;
        if (code == clearCode_) {
            lastCode_ = clearCode_ + 1;
            codeWidth_ = minimumCodeSize_ + 1;
            first_ = true;
            return true;
        }
        if (first_) {
            previousCode_ = code;
            first_ = false;
            previousWasEmitted_ = true;
            reserve(entries_[size_t(code)].size);
            emit(entries_[size_t(code)], -1, rows);
            return true;
        }
        const bool room = lastCode_ < kDictionarySize - 1;
        if (code <= lastCode_) {
            reserve(entries_[size_t(code)].size + entries_[size_t(previousCode_)].size + 1);
            emit(entries_[size_t(code)], -1, rows);
            if (room) {
                // New entry: the previous code's string and the first index just emitted.
                const PoolString previous = entries_[size_t(previousCode_)];
                const uint32_t n = previous.size;
                PoolString& added = entries_[size_t(lastCode_ + 1)];
                if (previousWasEmitted_ && beforeSize_ == n && beforeStart_ + n == lastStart_) {
                    added.offset = uint32_t(beforeStart_);
                } else {
                    pool_[end_ + n] = pool_[lastStart_];
                    std::memcpy(&pool_[end_], &pool_[previous.offset], n);
                    added.offset = uint32_t(end_);
                    end_ += n + 1;
                }
                added.size = n + 1;
            }
            previousWasEmitted_ = true;
        } else {
            if (previousCode_ > lastCode_)
                return false;
            // A code above the last one stands for the previous string plus its own first index.
            const size_t newCode = size_t(lastCode_ + 1); // always room: codes never exceed 4095
            reserve(entries_[size_t(previousCode_)].size + 1);
            // Read after reserve: compacting the pool moves every string.
            const PoolString previous = entries_[size_t(previousCode_)];
            emit(previous, previous.size > 0 ? pool_[previous.offset] : 0, rows);
            entries_[newCode] = {uint32_t(lastStart_), previous.size + 1};
            previousWasEmitted_ = code == int32_t(newCode);
        }
        if (room) {
            ++lastCode_;
            if (lastCode_ == (1 << codeWidth_) - 1 && codeWidth_ < kMaxCodeWidth)
                ++codeWidth_;
        }
        previousCode_ = code;
        return true;
    }

private:
    // Makes room for n more bytes (and the 16 to spare) at the end of the pool.
    __attribute__((always_inline)) void reserve(uint32_t n)
    {
        if (end_ + n + 16 > pool_.size()) {
            PictureBuffer<uint8_t> fresh;
            lastStart_ = CompactPool(fresh, pool_.data(), entries_.data(), lastStart_, lastSize_, n + 16);
            pool_.swap(fresh);
            beforeStart_ = beforeSize_ = 0;
            end_ = lastStart_ + lastSize_;
        }
    }
    // Appends string to the pool (and extra when it is not negative), and places it.
    __attribute__((always_inline)) void emit(PoolString string, int extra, RowPlacer& rows)
    {
        const uint32_t n = string.size;
        uint8_t* destination = pool_.data() + end_;
        CopyPieces(destination, pool_.data() + string.offset, n);
        const uint32_t total = n + (extra >= 0 ? 1 : 0);
        if (extra >= 0)
            destination[n] = uint8_t(extra);
        rows.place(destination, total);
        beforeStart_ = lastStart_;
        beforeSize_ = lastSize_;
        lastStart_ = end_;
        lastSize_ = total;
        end_ += total;
    }

    const int32_t minimumCodeSize_;
    const int32_t clearCode_;
    const int32_t endCode_;
    PictureBuffer<uint8_t> pool_;
    std::vector<PoolString> entries_;
    size_t end_;                             // where the next emission goes
    size_t lastStart_ = 0, beforeStart_ = 0; // where the last emission and the one before it start
    uint32_t lastSize_ = 0, beforeSize_ = 0;
    int32_t codeWidth_;
    int32_t lastCode_;
    int32_t previousCode_ = 0;
    bool first_ = true; // the next code is the first since the start or a clear code
    // False only after a code above the last code that was not stored under its own number: then
    // the previous code's dictionary string is not what was emitted for it.
    bool previousWasEmitted_ = true;
};

// LZW decoding of the first image's data onto the logical screen. Decoding stops at the end code,
// at a code that cannot be decoded, when the data or the file ends, or as soon as nothing more could
// be stored.
void DecodeImageData(ImageReader& in, int32_t minimumCodeSize, imageData& record,
                     const std::array<uint32_t, 256>& colours, bool interlaced)
{
    if (record.width <= 0 || record.height <= 0)
        return; // no pixel could ever be stored
    RowPlacer rows(record, colours, interlaced);
    LzwDictionary dictionary(minimumCodeSize);
    uint8_t block[256];
    SubBlockBitReader codes(in, block);
    int32_t code = 0;
    while (codes.more() && !rows.full()) {
        if (!codes.take(dictionary.codeWidth(), code) || !dictionary.decode(code, rows))
            break;
    }
    rows.finish();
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
    DecodeImageData(in, minimumCodeSize, record, colours, (packed & 0x40) != 0);
}

} // namespace

void StartImageGIF() { RegisterVersion("fwkImageGIF - Version Alpha.0"); }

void StopImageGIF() {}

void DecodeGIF(ImageReader& in, ImageList& list, int32_t, int32_t)
{
    if (!list)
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
    const int32_t width = LoadU16le(screen);
    const int32_t height = LoadU16le(screen + 2);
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
    ZeroFillPixels(record.pixels, size_t(count));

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
