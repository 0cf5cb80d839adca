// Animated cursors: the flat chunk walk, "icon" chunks in file order, and the quiet end on damaged chunk
// structure.
#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

// Gives each test its own units and folder. decode writes the bytes under one fixed name and
// builds a DecodedList from what the write returns, so a later call in the same test reuses that
// name.
class AniDecoder : public ::testing::Test {
protected:
    // Declared first, so it is built before the folder and destroyed after it; the lists a test
    // holds are locals of its body and are gone before both.
    ImageUnitsScope units;
    PictureFolder folder;
    std::unique_ptr<DecodedList> decode(const Bytes& bytes)
    {
        return std::make_unique<DecodedList>(folder.write("cursor.ani", bytes));
    }
};

// The size must be at least 1, because the first mask value is set without a check. At size 1 the
// only pixel is the masked one.
IconPicture Solid(int size, uint32_t colour)
{
    IconPicture p;
    p.width = p.height = size;
    p.depth = 24;
    p.values.assign(size_t(size) * size_t(size), colour);
    p.mask.assign(size_t(size) * size_t(size), 0);
    p.mask[0] = 1;
    return p;
}

Bytes Icon(int size, uint32_t colour) { return Chunk("icon", MakeIco({MakeIconDib(Solid(size, colour))}, 2)); }

// Only the leading size field is filled in. The frame count stays 0, so the tests that still find
// pictures show that records come from the icon chunks and not from this header.
Bytes Header()
{
    Bytes data(36, 0);
    data[0] = 36;
    return Chunk("anih", data);
}

// Unlike Chunk, this writes the declared size independently of the data and adds no pad byte. A
// size of -8 is stored as 0xFFFFFFF8.
Bytes RawChunk(const std::string& id, int32_t size, const Bytes& data)
{
    Bytes out;
    PutText(out, id);
    Put32(out, uint32_t(size));
    return Concat({out, data});
}

// The file without the pad byte that closes the RIFF chunk.
Bytes WithoutPad(Bytes riff)
{
    riff.pop_back();
    return riff;
}

// Widths of the records in list order (the error picture shows as 16, an empty record as 0).
std::vector<int> Widths(const DecodedList& list)
{
    std::vector<int> out;
    // An invalid record gives -16 whatever its width, so it cannot be mistaken for a valid picture
    // 16 pixels wide.
    for (const imageData* r = list.first; r; r = r->next)
        out.push_back(r->invalid ? -16 : r->width);
    return out;
}

TEST_F(AniDecoder, IconChunksBecomeRecordsInFileOrder)
{
    const Bytes rate = Chunk("rate", Bytes(20, 10));
    // Five 32-bit steps naming the frames 4 to 0, the reverse of the file order. If they were
    // applied, the first record would be 5 wide instead of 1.
    const Bytes seq = Chunk("seq ", {4, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    const Bytes file = MakeAni({ListChunk("INFO", {Chunk("INAM", Bytes(5, 'a'))}), Header(), rate, seq,
                                ListChunk("fram", {Icon(1, 0x010101), Icon(2, 0x020202), Icon(3, 0x030303),
                                                   Icon(4, 0x040404), Icon(5, 0x050505)})});
    auto decoded = decode(file);
    ASSERT_EQ(decoded->count(), 5);
    for (int i = 0; i < 5; ++i) {
        const imageData& r = decoded->at(i);
        EXPECT_EQ(r.frameNumber, i + 1);
        EXPECT_EQ(r.width, i + 1);
        EXPECT_TRUE(r.loaded);
        EXPECT_EQ(r.bitsPerPixel, 24);
        // Mask bit 1 (the top left pixel) puts 1 in bits 24-31.
        EXPECT_EQ(r.pixels[0], 0x01000000u | (0x010101u * uint32_t(i + 1)));
        // A picture 1 wide has no unmasked pixel. For width 3 the index is 3 * 2 = 6, the start of
        // the bottom row, which must be 0x030303 with a clear top byte; this would catch a mask
        // read upside down.
        if (r.width > 1) {
            EXPECT_EQ(r.pixels[size_t(r.width) * size_t(r.height - 1)], 0x010101u * uint32_t(i + 1));
        }
    }
}

TEST_F(AniDecoder, FurtherPicturesOfOneChunkAreAppendedWithFrameNumberOne)
{
    // Both pictures of this chunk get frame number 1, and the next chunk gets 2 although it
    // supplies the third record: the number does not follow the position in the list.
    const Bytes twoPictures = Chunk("icon", MakeIco({MakeIconDib(Solid(2, 7)), MakeIconDib(Solid(3, 8))}, 2));
    auto decoded = decode(MakeAni({twoPictures, Icon(4, 9)}));
    ASSERT_EQ(decoded->count(), 3);
    EXPECT_EQ(decoded->at(0).frameNumber, 1);
    EXPECT_EQ(decoded->at(1).frameNumber, 1);
    EXPECT_EQ(decoded->at(1).width, 3);
    EXPECT_EQ(decoded->at(2).frameNumber, 2);
    EXPECT_EQ(decoded->at(2).width, 4);
}

TEST_F(AniDecoder, SignatureAndEmptyFiles)
{
    {
        auto decoded = decode(MakeAni({Header(), Chunk("rate", Bytes(4, 1))}));
        EXPECT_EQ(Widths(*decoded), std::vector<int>{0}); // no icon chunk: the record stays empty
        EXPECT_FALSE(decoded->first->invalid);
    }
    {
        Bytes file = MakeAni({Icon(2, 1)});
        file[0] = 'r', file[1] = 'i', file[2] = 'f', file[3] = 'f';
        auto decoded = decode(file);
        EXPECT_EQ(Widths(*decoded), std::vector<int>{2});
    }
    // A wrong fourth letter, a size field cut after two bytes and an empty file each give one
    // error picture, whereas a valid signature without icons gives an empty record.
    for (const Bytes& bad : {Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0}, Bytes{'R', 'I', 'F', 'F', 1, 0}, Bytes{}}) {
        auto decoded = decode(bad);
        EXPECT_EQ(Widths(*decoded), std::vector<int>{-16});
    }
}

TEST_F(AniDecoder, ChunkWalkEndsQuietlyOnDamagedStructure)
{
    // The widths 2 and 3 tell the two icons apart, so an expected list shows which of them the
    // walk reached.
    const Bytes a = Icon(2, 1);
    const Bytes b = Icon(3, 2);
    struct Case {
        const char* what;
        Bytes file;
        std::vector<int> widths;
    };
    // Where the walk ends early the records found so far stay and no error picture is added: after
    // the size of -8, icon b is not reached and the result is {2}, not {2, 3}.
    const Case cases[] = {
        {"negative chunk size", MakeAni({a, RawChunk("junk", -8, Bytes(16, 0)), b}), {2}},
        {"chunk size past the end", MakeAni({a, RawChunk("junk", 1000, Bytes(16, 0)), b}), {2}},
        {"icon size past the end", MakeAni({a, RawChunk("icon", 5000, Bytes(8, 0))}), {2}},
        {"odd size with its pad byte", MakeAni({a, Chunk("junk", Bytes(3, 0)), b}), {2, 3}},
        {"odd size without a pad byte at the end", WithoutPad(MakeAni({a, b, RawChunk("junk", 3, Bytes(3, 0))})), {2, 3}},
        {"identifier cut short", Concat({MakeAni({a}), Bytes{'i', 'c'}}), {2}},
        {"size cut short", Concat({MakeAni({a}), Bytes{'i', 'c', 'o', 'n', 9}}), {2}},
        {"unknown chunks are skipped", MakeAni({Chunk("junk", Bytes(7, 'j')), a, Chunk("LIST", Bytes(0, 0)), b}), {2, 3}},
        {"nested lists are walked", MakeAni({ListChunk("fram", {ListChunk("fram", {a}), b})}), {2, 3}},
        {"a list covering the rest of the file", MakeAni({RawChunk("LIST", 0x7FFFFFFF, {}), a}), {0}},
        {"chunks after the RIFF size are walked too", Concat({MakeAni({ListChunk("INFO", {})}), a}), {2}},
    };
    for (const Case& c : cases) {
        auto decoded = decode(c.file);
        EXPECT_EQ(Widths(*decoded), c.widths) << c.what;
    }
}

TEST_F(AniDecoder, ListSizeTooLargeStillFindsTheNextChunk)
{
    // The INFO list claims two bytes more than it holds; the walk reads on inside it and resyncs.
    Bytes info = ListChunk("INFO", {Chunk("INAM", Bytes(4, 'n'))});
    // Byte 4 is the lowest byte of the list's size. It goes from 16 (4 for the type, 12 for INAM)
    // to 18, so there is no carry into byte 5 and the data itself is unchanged.
    info[4] += 2;
    auto decoded = decode(MakeAni({info, Header(), Icon(2, 5), Icon(3, 6)}));
    EXPECT_EQ(Widths(*decoded), (std::vector<int>{2, 3}));
}

// In contrast to damaged chunk structure, a fault inside an icon adds an error picture behind the
// good records. Where a second copy of icon a follows, its absence from the widths shows that
// decoding stopped.
TEST_F(AniDecoder, FaultsInsideAnIconChunkStopDecoding)
{
    const Bytes a = Icon(2, 1);
    IconPicture odd = Solid(2, 3);
    odd.depth = 5;
    const Bytes ico = MakeIco({MakeIconDib(Solid(2, 1))}, 2);
    struct Case {
        const char* what;
        Bytes file;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"unsupported depth", MakeAni({a, Chunk("icon", MakeIco({MakeIconDib(odd)}, 2)), a}), {2, -16}},
        {"short directory", MakeAni({a, Chunk("icon", Bytes{0, 0, 2}), a}), {2, -16}},
        {"entries past the chunk and file", MakeAni({a, Chunk("icon", Bytes{0, 0, 2, 0, 200, 0})}), {2, -16}},
        {"picture cut short", Concat({MakeAni({a}), RawChunk("icon", 10, Bytes(ico.begin(), ico.end() - 10))}), {2, -16}},
        {"picture above the pixel limit",
         [&] {
             // The stored height counts picture and mask rows together, so 131076 means 65538
             // rows. Times 81920 that is more than 2^32 pixels. Only the header is changed; the
             // data stay those of a 2x2 picture.
             Bytes big = MakeIconDib(Solid(2, 3));
             big[4] = 0x00, big[5] = 0x40, big[6] = 0x01; // width 81920
             big[10] = 0x02;                 // stored height 131076
             return MakeAni({a, Chunk("icon", MakeIco({big}, 2)), a});
         }(),
         {2, -16}},
    };
    for (const Case& c : cases) {
        auto decoded = decode(c.file);
        EXPECT_EQ(Widths(*decoded), c.widths) << c.what;
    }
}

TEST_F(AniDecoder, CompressedFrameBecomesTheErrorPictureAndTheWalkGoesOn)
{
    auto decoded = decode(MakeAni({Chunk("icon", MakeIco({PngBlob()}, 2)), Icon(3, 4)}));
    EXPECT_EQ(Widths(*decoded), (std::vector<int>{-16, 3}));
    // The failed frame still uses up number 1.
    EXPECT_EQ(decoded->at(1).frameNumber, 2);
}

TEST_F(AniDecoder, PicturesRunningPastTheirChunkContinueFromWhereTheyEnd)
{
    Bytes shortDeclared = Icon(2, 1);
    // Overwrites the four size bytes with 10, less than the icon really holds. Going on at the
    // declared end would land inside the picture's data; both widths appear because reading
    // continues behind the picture.
    shortDeclared[4] = 10, shortDeclared[5] = shortDeclared[6] = shortDeclared[7] = 0;
    auto decoded = decode(MakeAni({shortDeclared, Icon(3, 2)}));
    EXPECT_EQ(Widths(*decoded), (std::vector<int>{2, 3}));
}

TEST_F(AniDecoder, TruncationAtEveryLength)
{
    const Bytes file = MakeAni({Header(), ListChunk("fram", {Icon(2, 1), Icon(3, 2)})});
    // Stops one byte short of the whole file, so every input here is truncated.
    for (size_t n = 0; n < file.size(); ++n) {
        auto decoded = decode(Bytes(file.begin(), file.begin() + long(n)));
        EXPECT_LE(decoded->count(), 2) << n;
        // Holds for whatever a cut leaves behind: an empty record has 0 pixels for 0x0, and a
        // picture has its full count even if its data ended early.
        for (const imageData* r = decoded->first; r; r = r->next) {
            EXPECT_EQ(r->pixels.size(), size_t(r->width) * size_t(r->height)) << n;
        }
        // Below 8 bytes the RIFF identifier and size are incomplete, which must give the error
        // picture. For longer cuts only the record count and the sizes are fixed.
        if (n < 8) {
            EXPECT_TRUE(decoded->first->invalid) << n;
        }
    }
}

} // namespace
