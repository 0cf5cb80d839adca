/*
 * Turns a File description into GIF bytes and runs the program's decoder on them or on a file by
 * path. WriteGif lays the blocks out in file order and takes each image's code stream either from
 * Image::data or from LzwEncode; both LzwEncode and PackCodes build their bits with CodeWriter.
 * The descriptions are written without being checked, which lets tests state broken files. The
 * decoding functions start the GIF unit once per process and copy the result into a plain Decoded.
 */
#include "image/gif_writer_support.h"

#include <map>
#include <mutex>

#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"

namespace gif_test {

namespace {

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2C, 0x01.
void Put16(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Finds the smallest field whose table size, 2 << field, holds the colours: 2 gives 0, 5 gives 2
// (eight entries), 256 gives 7. More than 256 colours would need a field wider than its three
// bits.
int SizeField(size_t colours)
{
    int field = 0;
    while ((size_t(2) << field) < colours)
        ++field;
    return field;
}

void PutTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& table)
{
    // The format knows only powers of two, so the rest is padded with black: three colours are
    // written as four entries. The size follows the table even when globalSizeField states another
    // one.
    const size_t entries = size_t(2) << SizeField(table.size());
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t colour = i < table.size() ? table[i] : 0;
        out.push_back(uint8_t(colour >> 16));
        out.push_back(uint8_t(colour >> 8));
        out.push_back(uint8_t(colour));
    }
}

// Packs codes from the lowest bit up, letting them cross byte borders. The codes 256 and 6 at 9
// bits each become 0x00, 0x0D, 0x00: bit 8 of the first code is the lowest bit of the second byte,
// and the 6 starts right above it.
class CodeWriter {
public:
    void put(int value, int width)
    {
        for (int i = 0; i < width; ++i) {
            current_ |= uint8_t(((value >> i) & 1) << filled_);
            if (++filled_ == 8) {
                bytes_.push_back(current_);
                current_ = 0;
                filled_ = 0;
            }
        }
    }
    // Call it once, after the last code: the partly filled byte is appended with zero high bits
    // but not reset.
    std::vector<uint8_t> finish()
    {
        if (filled_ > 0)
            bytes_.push_back(current_);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int filled_ = 0;
};

void StartGifUnit()
{
    static std::once_flag started;
    // Both decoding functions come through here, so tests can run in any order, alone or together.
    std::call_once(started, [] { StartImageGIF(); });
}

Decoded Result(const ImageList& list)
{
    // The values are given in the order of Decoded's fields, so a change there must be repeated
    // here. Pixels and palette are copied because the list ends with the caller.
    return Decoded{list->width, list->height, list->invalid, list->bitsPerPixel,
                   std::vector<uint32_t>(list->pixels.begin(), list->pixels.end()),
                   std::vector<uint32_t>(list->palette.begin(), list->palette.end())};
}

} // namespace

// Each index must be below 1 << minimumCodeSize, or it would be taken for a clear, end or string
// code. For {1, 1, 1} at size 8 the codes are 256, 1, 258, 257: 258 is sent right after it is
// assigned, before the decoder has completed it.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indexes, int minimumCodeSize, bool clearWhenFull)
{
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    CodeWriter writer;
    std::map<std::pair<int, int>, int> dictionary; // (prefix code, index) -> code
    int next = end + 1;
    int width = minimumCodeSize + 1;
    writer.put(clear, width);
    int prefix = -1;
    for (uint8_t index : indexes) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        const auto found = dictionary.find({prefix, index});
        if (found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        writer.put(prefix, width);
        if (next < 4096) {
            // At a code size of 8, assigning entry 512 widens the codes from 9 to 10 bits,
            // starting with the next code written.
            dictionary[{prefix, index}] = next;
            // The decoder adds this entry one code later; it widens its codes after entry 2^width - 1.
            if (next == (1 << width) && width < 12)
                ++width;
            ++next;
        }
        if (next == 4096 && clearWhenFull) {
            // The clear code still goes out at the old width, as the decoder narrows its codes
            // only after reading it. The current index then starts the first string of the new
            // dictionary.
            writer.put(clear, width);
            dictionary.clear();
            next = end + 1;
            width = minimumCodeSize + 1;
        }
        prefix = index;
    }
    // Without indexes there is no pending string, and the stream is just the clear and end codes.
    if (prefix >= 0)
        writer.put(prefix, width);
    writer.put(end, width);
    return writer.finish();
}

std::vector<uint8_t> PackCodes(const std::vector<Code>& codes)
{
    CodeWriter writer;
    for (const Code& code : codes)
        writer.put(code.value, code.width);
    return writer.finish();
}

std::vector<uint8_t> WriteGif(const File& file)
{
    std::vector<uint8_t> out(file.signature.begin(), file.signature.end());
    Put16(out, file.width);
    Put16(out, file.height);
    // An explicit field overrides only the packed bits, so a file can state a table size that
    // differs from the one it holds.
    const int globalField = file.globalSizeField >= 0 ? file.globalSizeField : SizeField(file.globalTable.size());
    out.push_back(uint8_t((file.globalTable.empty() ? 0 : 0x80) | globalField));
    out.push_back(0); // background
    out.push_back(0); // aspect
    if (!file.globalTable.empty())
        PutTable(out, file.globalTable);
    if (file.control) {
        // The length byte counts the flags, two delay bytes, the index and the extra bytes, so at
        // most 251 extras fit.
        out.insert(out.end(), {0x21, 0xF9, uint8_t(4 + file.control->extraBytes),
                               uint8_t(file.control->transparent ? 1 : 0), 0, 0, file.control->index});
        for (int i = 0; i < file.control->extraBytes; ++i)
            out.push_back(0xEE);
        out.push_back(0);
    }
    for (const Image& image : file.images) {
        out.push_back(',');
        Put16(out, image.left);
        Put16(out, image.top);
        Put16(out, image.width);
        Put16(out, image.height);
        out.push_back(uint8_t((image.localTable.empty() ? 0 : 0x80 | SizeField(image.localTable.size())) |
                              (image.interlaced ? 0x40 : 0)));
        if (!image.localTable.empty())
            PutTable(out, image.localTable);
        out.push_back(uint8_t(image.minimumCodeSize));
        std::vector<uint8_t> ordered = image.indexes;
        // Ready-made data is left in its own order. Otherwise indexes must hold width * height
        // entries, as whole rows are copied; ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        if (image.interlaced && image.data.empty()) {
            ordered.clear();
            const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < image.height; y += steps[pass])
                    ordered.insert(ordered.end(), image.indexes.begin() + y * image.width,
                                   image.indexes.begin() + (y + 1) * image.width);
        }
        const std::vector<uint8_t> data =
            !image.data.empty() ? image.data : LzwEncode(ordered, image.minimumCodeSize, image.clearWhenFull);
        // subBlockSize must lie between 1 and 255: with 0 the loop would not advance, and more
        // would not fit the length byte. At 255, 600 bytes are split into 255, 255 and 90.
        for (size_t at = 0; at < data.size(); at += size_t(image.subBlockSize)) {
            const size_t length = std::min(data.size() - at, size_t(image.subBlockSize));
            out.push_back(uint8_t(length));
            out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + length));
        }
        // A sub-block of length 0 ends the image data.
        out.push_back(0);
    }
    if (file.trailer)
        out.push_back(';');
    return out;
}

Decoded DecodeGifBytes(const std::vector<uint8_t>& bytes)
{
    StartGifUnit();
    ImageList list;
    // The frame is added before decoding because DecodeGIF is called directly here, without
    // LoadImage.
    NewImageFrame(list);
    ImageReader in(bytes);
    DecodeGIF(in, list);
    return Result(list);
}

Decoded DecodeGifFile(const std::string& path)
{
    StartGifUnit();
    ImageList list;
    LoadImage(path, list);
    return Result(list);
}

} // namespace gif_test
