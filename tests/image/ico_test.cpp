// Icons and cursors: every picture of the directory, the mask in bits 24-31, compressed pictures, the
// picture range, faults that end decoding, and the pixel limit over the whole list.
#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

// units is declared before folder, so the decoder units start first and stop after the folder is
// gone. decode() writes the bytes to a file in that folder and loads it by path, and name supplies
// the extension. The result comes back through a pointer, so the list and the first pointer into
// it stay where they were built.
class IcoDecoder : public ::testing::Test {
protected:
    ImageUnitsScope units;
    PictureFolder folder;
    std::unique_ptr<DecodedList> decode(const Bytes& bytes, const char* name = "icon.ico")
    {
        return std::make_unique<DecodedList>(folder.write(name, bytes));
    }
};

// Equal arguments give equal pictures. Each value fits its depth, and one pixel in three is
// transparent: with seed 1 these are pixels 2, 5, 8 and so on.
IconPicture Picture(int width, int height, uint16_t depth, uint32_t seed)
{
    IconPicture p;
    p.width = width, p.height = height, p.depth = depth;
    if (depth <= 8) {
        const uint32_t colours = 1u << depth;
        // Entries are cut to 24 bits because MakeIconDib stores the fourth byte as 0. With seed 1
        // a 1-bit picture gets black and 0x020406.
        for (uint32_t i = 0; i < colours; ++i)
            p.palette.push_back((i * 0x010203u * (seed + 1)) & 0xFFFFFF);
    }
    for (int i = 0; i < width * height; ++i) {
        const uint32_t v = uint32_t(i) * 2654435761u + seed;
        // 16-bit pixels use 15 bits, five to a channel. 32-bit values keep their top byte, so a
        // decoder that let it through into bits 24-31 would differ from Expected, which drops it.
        p.values.push_back(depth <= 8 ? v % (1u << depth) : depth == 16 ? v & 0x7FFF : depth == 24 ? v & 0xFFFFFF : v);
        p.mask.push_back(uint8_t((i + seed) % 3 == 0));
    }
    return p;
}

// What the decoder must make of a picture: colours by the depth's rules, bits 24-31 from the mask.
std::vector<uint32_t> Expected(const IconPicture& p, uint32_t transparent = 0xFF000000u)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < p.values.size(); ++i) {
        const uint32_t v = p.values[i];
        // A 5-bit channel is scaled to 0-255 by truncating division: 16 gives 16 * 255 / 31 = 131.
        uint32_t colour;
        if (p.depth <= 8)
            colour = p.palette[v];
        else if (p.depth == 16)
            colour = ((((v >> 10) & 31) * 255 / 31) << 16) | ((((v >> 5) & 31) * 255 / 31) << 8) | ((v & 31) * 255 / 31);
        else
            colour = v & 0xFFFFFF;
        // The mask alone decides bits 24-31: colour 0x102030 becomes 0xFF102030 where transparent
        // and stays 0x102030 where opaque.
        out.push_back(colour | (p.mask[i] ? transparent : 0));
    }
    return out;
}

TEST_F(IcoDecoder, EveryPictureBecomesANumberedRecord)
{
    // One picture for each depth. Most widths leave rows that need padding: 7 pixels of 8 bits
    // take 8 bytes, and 6 pixels of 24 bits take 20 rather than 18.
    const std::vector<IconPicture> pictures = {Picture(5, 3, 1, 1), Picture(4, 4, 2, 2), Picture(3, 2, 4, 3),
                                               Picture(7, 5, 8, 4), Picture(3, 3, 16, 5), Picture(6, 2, 24, 6),
                                               Picture(2, 3, 32, 7)};
    std::vector<Bytes> blobs;
    for (const IconPicture& p : pictures)
        blobs.push_back(MakeIconDib(p));
    // The same pictures go through as icon and as cursor. The cursor's extension is in capitals,
    // so the choice of decoder must not depend on case.
    for (uint16_t type : {1, 2}) {
        auto decoded = decode(MakeIco(blobs, type), type == 1 ? "icon.ico" : "cursor.CUR");
        // This has to be an ASSERT: at() needs an index below count().
        ASSERT_EQ(decoded->count(), int(pictures.size()));
        for (size_t i = 0; i < pictures.size(); ++i) {
            const imageData& r = decoded->at(int(i));
            EXPECT_EQ(r.frameNumber, int(i) + 1);
            EXPECT_TRUE(r.loaded);
            EXPECT_FALSE(r.invalid);
            EXPECT_EQ(r.width, pictures[i].width);
            EXPECT_EQ(r.height, pictures[i].height); // the header stores twice this
            EXPECT_EQ(r.bitsPerPixel, pictures[i].depth);
            EXPECT_EQ(r.pixels, Expected(pictures[i])) << "picture " << i + 1 << " depth " << pictures[i].depth;
        }
    }
}

TEST_F(IcoDecoder, CompressedPicturesBecomeErrorPicturesAndDecodingGoesOn)
{
    const Bytes a = MakeIconDib(Picture(2, 2, 8, 1));
    const Bytes b = MakeIconDib(Picture(3, 3, 24, 2));
    {
        // The picture after the compressed one is found through its own directory entry, so a blob
        // that cannot be decoded does not disturb it.
        auto decoded = decode(MakeIco({a, PngBlob(), b}));
        ASSERT_EQ(decoded->count(), 3);
        EXPECT_FALSE(decoded->at(0).invalid);
        EXPECT_TRUE(decoded->at(1).invalid);
        EXPECT_EQ(decoded->at(1).frameNumber, 2);
        EXPECT_FALSE(decoded->at(2).invalid);
        EXPECT_EQ(decoded->at(2).width, 3);
    }
    {
        auto decoded = decode(MakeIco({PngBlob(), a, b}));
        ASSERT_EQ(decoded->count(), 3);
        EXPECT_TRUE(decoded->at(0).invalid);
        EXPECT_FALSE(decoded->at(1).invalid);
        EXPECT_FALSE(decoded->at(2).invalid);
    }
}

TEST_F(IcoDecoder, PictureRangeChoosesTheCallersPicture)
{
    // Each width equals the picture's number, so the list of widths tells which pictures were
    // decoded.
    const std::string path =
        folder.write("three.ico", MakeIco({MakeIconDib(Picture(1, 1, 8, 1)), MakeIconDib(Picture(2, 2, 8, 2)),
                                           MakeIconDib(Picture(3, 3, 8, 3))}));
    struct Case {
        int32_t first, last;
        std::vector<int> widths; // of the records in list order
        bool callerInvalid;
    };
    // A first below 1 counts as 1, a last of 0 means up to the end, and a last beyond the end is
    // cut: -4..2 gives pictures 1 and 2. A first beyond the end leaves one error picture, 16
    // pixels wide.
    const Case cases[] = {
        {0, 0, {1, 2, 3}, false}, {2, 0, {2, 3}, false}, {3, 3, {3}, false},  {-4, 2, {1, 2}, false},
        {1, 9, {1, 2, 3}, false}, {4, 0, {16}, true},
    };
    for (const Case& c : cases) {
        ImageList list;
        // The caller's record exists before decoding and receives the first chosen picture. An
        // extra record for it would show up in widths.
        NewImageFrame(list);
        DecodeByExtension(path, list, c.first, c.last);
        std::vector<int> widths;
        for (const imageData* r = list.first(); r; r = r->next)
            widths.push_back(r->width);
        EXPECT_EQ(widths, c.widths) << c.first << ".." << c.last;
        EXPECT_EQ(list->invalid, c.callerInvalid) << c.first << ".." << c.last;
        if (!c.callerInvalid) {
            // Records keep their number in the directory, not in the range: 3..3 gives a single
            // record numbered 3.
            EXPECT_EQ(list->frameNumber, c.first < 1 ? 1 : c.first);
        }
    }
}

TEST_F(IcoDecoder, AFaultEndsDecodingAndKeepsEarlierPictures)
{
    // Where a good picture follows the faulty one, two records instead of three show that decoding
    // stopped at the fault.
    const Bytes good = MakeIconDib(Picture(2, 2, 8, 1));
    struct Case {
        const char* what;
        Bytes file;
        int records;       // records in the list afterwards
        int invalidRecord; // 0-based index of the error picture
    };
    std::vector<Case> cases;
    {
        IconPicture p = Picture(2, 2, 8, 2);
        // Picture has no colours for a depth of 12, so it builds an 8-bit picture and the depth is
        // changed afterwards.
        p.depth = 12;
        cases.push_back({"unsupported depth", MakeIco({good, MakeIconDib(p), good}), 2, 1});
    }
    {
        Bytes bad = MakeIconDib(Picture(2, 2, 24, 2));
        bad[4] = 0xFE, bad[5] = bad[6] = bad[7] = 0xFF; // width -2
        cases.push_back({"negative width", MakeIco({good, bad, good}), 2, 1});
    }
    {
        Bytes bad = MakeIconDib(Picture(2, 2, 8, 2));
        bad[8] = 0xFC, bad[9] = bad[10] = bad[11] = 0xFF; // stored height -4
        cases.push_back({"negative height", MakeIco({good, bad}), 2, 1});
    }
    {
        Bytes f = MakeIco({good, MakeIconDib(Picture(4, 4, 32, 2))});
        // A mask row of 4 pixels is one byte of bits and three of padding. The cut takes padding
        // alone, and that is already a fault.
        f = WithoutLast(f, 2);
        cases.push_back({"mask short", f, 2, 1});
    }
    {
        Bytes f = MakeIco({MakeIconDib(Picture(4, 4, 8, 2))});
        // Directory, entry, header and the full table of 256 * 4 bytes remain, then 5 of the 16
        // pixel bytes.
        f = Prefix(f, 6 + 16 + 40 + 1024 + 5);
        cases.push_back({"8-bit pixel data short", f, 1, 0});
    }
    {
        Bytes f = MakeIco({MakeIconDib(Picture(4, 4, 8, 2))});
        f = Prefix(f, 6 + 16 + 40 + 100);
        cases.push_back({"colour table short", f, 1, 0});
    }
    {
        Bytes f = MakeIco({good, good});
        // The offset field is at byte 12 of an entry, low byte first. With 0x7F on top it is still
        // positive as a signed 32-bit number, unlike the next case.
        f[6 + 16 + 12] = 0xF0, f[6 + 16 + 15] = 0x7F; // second offset far beyond the file
        cases.push_back({"offset beyond the file", f, 2, 1});
    }
    {
        Bytes f = MakeIco({good, good});
        f[6 + 16 + 15] = 0xF0; // second offset above 2^31
        cases.push_back({"offset above 2^31", f, 2, 1});
    }
    // The directory header is 6 bytes; here its count is cut in half.
    cases.push_back({"directory short", Bytes{0, 0, 1, 0, 3}, 1, 0});
    {
        Bytes f = MakeIco({good, good});
        // 30 bytes end 8 bytes into the second entry. Not even the first picture is decoded,
        // although its entry is whole.
        f = Prefix(f, 30);
        cases.push_back({"entries short", f, 1, 0});
    }
    cases.push_back({"no pictures", Bytes{0, 0, 2, 0, 0, 0}, 1, 0});
    for (const Case& c : cases) {
        auto decoded = decode(c.file);
        ASSERT_EQ(decoded->count(), c.records) << c.what;
        for (int i = 0; i < c.records; ++i) {
            const imageData& r = decoded->at(i);
            EXPECT_EQ(r.invalid, i == c.invalidRecord) << c.what << " record " << i;
            // Holds for the error picture too: its pixels must match its size.
            EXPECT_EQ(r.pixels.size(), size_t(r.width) * size_t(r.height)) << c.what;
        }
    }
}

// The scratch record of pictures before firstPicture never reaches the list; its fault marks the
// caller's record.
TEST_F(IcoDecoder, AFaultInASkippedPictureMarksTheCallersRecord)
{
    IconPicture bad = Picture(2, 2, 8, 1);
    // The depth is changed after the picture was built, so the header names a depth the decoder
    // does not support.
    bad.depth = 7;
    const std::string path = folder.write("skip.ico", MakeIco({MakeIconDib(bad), MakeIconDib(Picture(2, 2, 8, 2))}));
    ImageList list;
    NewImageFrame(list);
    // The range starts at picture 2, yet the fault in picture 1 ends decoding, so the good picture
    // 2 gets no record.
    DecodeByExtension(path, list, 2, 0);
    EXPECT_TRUE(list->invalid);
    EXPECT_EQ(list->next, nullptr);
}

// The limit of 2^27 pixels holds for the list: a picture that would take it above the limit is a
// fault, and the pictures before it stay.
TEST_F(IcoDecoder, PixelLimitCoversTheWholeList)
{
    // A 1-bit picture of a little over 2^26 pixels, black and opaque.
    IconPicture header;
    header.width = 16384, header.height = 4097, header.depth = 1, header.palette = {0, 0xFFFFFF};
    // An empty picture yields just the 40-byte header and the two table entries. The size is then
    // patched in, low byte first, without building millions of values.
    Bytes big = MakeIconDib(IconPicture{0, 0, 1, 0, header.palette, {}, {}});
    big[4] = 0x00, big[5] = 0x40;               // width 16384
    big[8] = 0x02, big[9] = 0x20;               // stored height 8194
    // 16384 pixels of 1 bit are 2048 bytes a row, already a multiple of 4. One picture has
    // 67,125,248 pixels, so two have 134,250,496, which is 32,768 above 2^27.
    big.resize(40 + 8 + 2 * 2048 * 4097, 0);    // colour rows and mask rows
    Bytes file = MakeIco({big, big, big});
    // Let every entry point at the one stored picture.
    for (int i = 1; i < 3; ++i)
        std::copy_n(file.begin() + 6 + 12, 4, file.begin() + 6 + 16 * i + 12);
    // No entry points at the second and third copy any more, so they are cut off.
    file = Prefix(file, 6 + 48 + big.size());
    auto decoded = decode(file);
    // The second picture is the fault, and the third entry is not reached.
    ASSERT_EQ(decoded->count(), 2);
    EXPECT_FALSE(decoded->at(0).invalid);
    EXPECT_EQ(decoded->at(0).width, 16384);
    EXPECT_TRUE(decoded->at(1).invalid);
}

TEST_F(IcoDecoder, TruncationAtEveryLength)
{
    const Bytes first = MakeIconDib(Picture(4, 4, 8, 1));
    const Bytes second = MakeIconDib(Picture(3, 3, 24, 2));
    const Bytes file = MakeIco({first, second});
    // Directory header, two entries and the first picture: 6 + 32 + 1096 = 1134 bytes. From this
    // length on the first picture is whole and the second is short. The complete file is left out
    // of the loop.
    const size_t firstEnd = 6 + 32 + first.size();
    for (size_t n = 0; n < file.size(); ++n) {
        auto decoded = decode(Bytes(file.begin(), file.begin() + long(n)));
        for (const imageData* r = decoded->first; r; r = r->next) {
            EXPECT_EQ(r->pixels.size(), size_t(r->width) * size_t(r->height)) << n;
        }
        if (n < firstEnd) {
            EXPECT_TRUE(decoded->first->invalid) << n;
        } else {
            ASSERT_EQ(decoded->count(), 2) << n;
            EXPECT_FALSE(decoded->at(0).invalid) << n;
            EXPECT_TRUE(decoded->at(1).invalid) << n;
        }
    }
}

} // namespace
