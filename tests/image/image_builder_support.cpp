/*
 * Composes picture files as byte vectors, from little-endian integers up to whole files, and loads
 * them back for the tests. PackDibRows lays out the rows for MakeIconDib, whose blobs MakeIco
 * places behind a directory; Chunk does the framing for ListChunk and MakeAni. Header fields are
 * written as the caller gives them, without a check that they agree, so a test can describe a
 * faulty file. PictureFolder::write then stores the bytes, and DecodedList loads that path and
 * walks the records by their next pointers.
 */
#include "image_builder_support.h"

#include <algorithm>
#include <iterator>

// Low byte first, as BMP, icon and RIFF files store numbers. Bits above 16 are dropped: 0x12345 is
// written as 45 23.
void Put16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Prefix(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + long(std::min(count, bytes.size())));
}

Bytes WithoutLast(const Bytes& bytes, size_t count)
{
    // The inner min keeps the unsigned subtraction from wrapping; a count beyond the size gives an
    // empty result.
    return Prefix(bytes, bytes.size() - std::min(count, bytes.size()));
}

Bytes PackDibRows(int width, int height, int depth, const std::vector<uint32_t>& values, bool topDown)
{
    // Bits are rounded up to bytes, then bytes to a multiple of 4: 5 pixels of 1 bit take 1 byte
    // and become 4, 6 pixels of 24 bits take 18 and become 20.
    const size_t dataBytes = (size_t(depth) * size_t(width) + 7) / 8;
    const size_t rowBytes = (dataBytes + 3) / 4 * 4;
    Bytes out(rowBytes * size_t(height), 0);
    for (int k = 0; k < height; ++k) {
        // k counts rows as stored, y rows as seen. Bottom-up, stored row 0 is the picture's last
        // row.
        const int y = topDown ? k : height - 1 - k;
        uint8_t* row = out.data() + size_t(k) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // at() throws when values holds fewer than width * height entries.
            const uint32_t v = values.at(size_t(y) * size_t(width) + size_t(x));
            if (depth >= 8) {
                // The low byte comes first, so 0xRRGGBB is stored as blue, green, red.
                for (int b = 0; b < depth / 8; ++b)
                    row[size_t(x) * size_t(depth / 8) + size_t(b)] = uint8_t(v >> (8 * b));
            } else if (8 % depth == 0) { // depths that do not divide a byte are left 0
                const size_t bit = size_t(x) * size_t(depth);
                // The first pixel takes the highest bits: at depth 2, pixel 1 is shifted by 8 - 2
                // - 2 = 4. Values are combined by OR, so each must fit its depth or it would run
                // into its neighbour.
                row[bit / 8] |= uint8_t(v << (8 - depth - bit % 8));
            }
        }
    }
    return out;
}

Bytes MakeBmp(const BmpSpec& desc)
{
    Bytes info;
    Put32(info, desc.headerSize);
    Put32(info, uint32_t(desc.width));
    // The conversion keeps the bit pattern, so a negative height reaches the file as a negative
    // 32-bit number.
    Put32(info, uint32_t(desc.height));
    Put16(info, 1);
    Put16(info, desc.depth);
    Put32(info, desc.compression);
    Put32(info, uint32_t(desc.pixelData.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, desc.coloursUsed);
    Put32(info, 0);
    Bytes extra(desc.headerSize > 40 ? desc.headerSize - 40 : 0, 0);
    Bytes masks;
    for (uint32_t m : desc.masks)
        Put32(masks, m);
    // Masks go inside a longer header when it has room for them: 52 bytes hold exactly three.
    // Otherwise, as with a 40-byte header, they follow it and take the place of extra.
    if (extra.size() >= masks.size())
        std::copy(masks.begin(), masks.end(), extra.begin());
    else
        extra = masks;
    Bytes palette;
    for (uint32_t c : desc.palette) {
        palette.push_back(uint8_t(c));
        palette.push_back(uint8_t(c >> 8));
        palette.push_back(uint8_t(c >> 16));
        palette.push_back(0);
    }
    // By default the pixels follow directly: 14 + 40 = 54 for a 24-bit picture with no palette or
    // masks.
    const uint32_t offset = desc.pixelOffset >= 0 ? uint32_t(desc.pixelOffset)
                                                  : uint32_t(14 + info.size() + extra.size() + palette.size());
    Bytes file;
    PutText(file, "BM");
    Put32(file, uint32_t(14 + info.size() + extra.size() + palette.size() + desc.pixelData.size()));
    Put32(file, 0);
    Put32(file, offset);
    Bytes out = Concat({file, info, extra, palette});
    // A gap before the pixel data is filled; an offset far beyond the file is left pointing past its end.
    if (out.size() < offset && offset - out.size() <= 65536)
        out.resize(offset, 0);
    out.insert(out.end(), desc.pixelData.begin(), desc.pixelData.end());
    return out;
}

Bytes MakeIconDib(const IconPicture& p)
{
    Bytes out;
    Put32(out, 40);
    Put32(out, uint32_t(p.width));
    Put32(out, uint32_t(p.height * 2));
    Put16(out, 1);
    Put16(out, p.depth);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, p.coloursUsed);
    Put32(out, 0);
    for (uint32_t c : p.palette) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        out.push_back(0);
    }
    const Bytes rows = PackDibRows(p.width, p.height, p.depth, p.values);
    // Filled out to the full size, so a missing or short mask means opaque pixels and surplus
    // entries are ignored.
    std::vector<uint32_t> mask(size_t(p.width) * size_t(p.height), 0);
    for (size_t i = 0; i < p.mask.size() && i < mask.size(); ++i)
        mask[i] = p.mask[i];
    // The mask is packed as a 1-bit picture of its own, with its own row padding.
    const Bytes maskRows = PackDibRows(p.width, p.height, 1, mask);
    return Concat({out, rows, maskRows});
}

Bytes MakeIco(const std::vector<Bytes>& pictures, uint16_t type)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, uint16_t(pictures.size()));
    // The first picture follows the directory, at 6 + 16 * 3 = 54 for three pictures; each later
    // offset adds the sizes before it.
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (const Bytes& picture : pictures) {
        // Every entry claims 16 x 16 pixels, and 32 bits below, whatever the blob holds. Tests
        // that expect the real size thus require the decoder to take it from the picture's header.
        out.insert(out.end(), {16, 16, 0, 0});
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, uint32_t(picture.size()));
        Put32(out, offset);
        offset += uint32_t(picture.size());
    }
    for (const Bytes& picture : pictures)
        out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

Bytes PngBlob()
{
    static const uint8_t start[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The bytes after the start stay 0, so this can be recognised as PNG but holds no picture.
    Bytes out(60, 0);
    std::copy(std::begin(start), std::end(start), out.begin());
    return out;
}

Bytes Chunk(const std::string& id, const Bytes& data)
{
    Bytes out;
    PutText(out, id);
    // The size leaves out the pad byte: 3 bytes of data give a size of 3 and a chunk of 12 bytes.
    // The identifier is written as it is, so it must have 4 characters.
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

Bytes ListChunk(const std::string& type, const std::vector<Bytes>& chunks)
{
    Bytes data;
    PutText(data, type);
    // The type is part of the data, so the chunk's size counts its 4 bytes as well.
    data = Concat({data, Concat(chunks)});
    return Chunk("LIST", data);
}

Bytes MakeAni(const std::vector<Bytes>& chunks)
{
    Bytes data;
    PutText(data, "ACON");
    data = Concat({data, Concat(chunks)});
    return Chunk("RIFF", data);
}

Bytes PcxHeader(const PcxSpec& desc)
{
    Bytes out(128, 0);
    out[0] = 10;
    out[1] = desc.version;
    out[2] = 1;
    out[3] = desc.bitsPerPlane;
    auto put16At = [&](size_t at, uint16_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    put16At(4, desc.xMin);
    put16At(6, desc.yMin);
    // PCX bounds are inclusive: a width of 10 from xMin 0 needs an xMax of 9.
    put16At(8, desc.xMax);
    put16At(10, desc.yMax);
    out[65] = desc.planes;
    put16At(66, desc.bytesPerLine);
    return out;
}

Bytes PcxEncode(const Bytes& line)
{
    Bytes out;
    size_t i = 0;
    while (i < line.size()) {
        size_t run = 1;
        // The count shares its byte with the marker value 192, so 63 is the longest run (192 + 63
        // = 255). 70 equal bytes become a run of 63 and one of 7.
        while (i + run < line.size() && line[i + run] == line[i] && run < 63)
            ++run;
        if (run > 1 || line[i] >= 192) {
            out.push_back(uint8_t(192 + run));
            out.push_back(line[i]);
        } else {
            out.push_back(line[i]);
        }
        i += run;
    }
    return out;
}

Bytes PcxPalette(const std::vector<uint32_t>& colours)
{
    Bytes out = {12};
    for (size_t i = 0; i < 256; ++i) {
        // Missing colours become black, so the length stays 1 + 768. Red comes first here, the
        // reverse of the BMP and icon tables.
        const uint32_t c = i < colours.size() ? colours[i] : 0;
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
    return out;
}

Bytes TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor, uint8_t idLength)
{
    // Bytes not set below stay 0, among them those describing a colour map.
    Bytes out(18, 0);
    out[0] = idLength;
    out[2] = type;
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = depth;
    out[17] = descriptor;
    return out;
}

std::string PictureFolder::write(const std::string& name, const Bytes& bytes) const
{
    const std::string full = file(name);
    WriteBytes(full, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return full;
}

DecodedList::DecodedList(const std::string& path)
{
    LoadImage(path, list);
    // Taken after LoadImage, which creates the records; it points into list.
    first = list.first();
}

int DecodedList::count() const
{
    int n = 0;
    for (const imageData* r = first; r; r = r->next)
        ++n;
    return n;
}

const imageData& DecodedList::at(int index) const
{
    const imageData* r = first;
    for (int i = 0; i < index && r; ++i)
        r = r->next;
    // index must be below count(), as there is no record to return otherwise.
    return *r;
}
