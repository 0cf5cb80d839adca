// The image record and its list operations, dispatch by extension, and the two integer helpers.
#include <filesystem>

#include <gtest/gtest.h>

#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image_builder_support.h"
#include "image_units_support.h"
#include "jpeg_encoder_support.h"

namespace {

// Tests that load files or work on records use this fixture and get a fresh folder each; the
// integer helpers further down need neither and use plain TEST.
class ImageUnit : public ::testing::Test {
protected:
    ImageUnitsScope units;
    PictureFolder folder;
};

TEST_F(ImageUnit, StartKeepsTheClipboardFormatName)
{
    EXPECT_EQ(imageClipboardFormat, "Lomvey Interactive Image Data");
}

// Each call appends at the end of the list and returns the new record, and earlier pointers stay
// valid as the list grows. The creation values are read from the third record, so they hold for
// appended records too.
TEST_F(ImageUnit, NewImageFrameLinksRecordsWithCreationValues)
{
    ImageList list;
    imageData* first = NewImageFrame(list);
    imageData* second = NewImageFrame(list);
    imageData* third = NewImageFrame(list);
    EXPECT_EQ(list.first(), first);
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(second->next, third);
    EXPECT_EQ(third->prev, second);
    EXPECT_EQ(third->next, nullptr);
    EXPECT_FALSE(third->loaded);
    EXPECT_FALSE(third->invalid);
    EXPECT_EQ(third->width, 0);
    EXPECT_EQ(third->bitsPerPixel, 32);
    EXPECT_EQ(third->frameNumber, 1);
    EXPECT_TRUE(third->pixels.empty());
    EXPECT_EQ(third->palette[255], 0u);
    FreeImage(list);
    EXPECT_EQ(list.first(), nullptr);
    FreeImage(list); // an empty list is left alone
    EXPECT_EQ(list.first(), nullptr);
}

// The record starts with another size and a pixel value that is neither red nor white, so the test
// shows what is replaced (size and pixels) and what must be kept (bitsPerPixel and name).
TEST_F(ImageUnit, SetErrorImageDrawsARedCrossInARedFrame)
{
    imageData record;
    record.width = 640;
    record.height = 480;
    record.pixels.assign(640 * 480, 7);
    record.bitsPerPixel = 24;
    record.name = "kept.bmp";
    SetErrorImage(&record);
    EXPECT_TRUE(record.loaded);
    EXPECT_TRUE(record.invalid);
    ASSERT_EQ(record.width, 16);
    ASSERT_EQ(record.height, 16);
    ASSERT_EQ(record.pixels.size(), 256u);
    EXPECT_EQ(record.bitsPerPixel, 24);
    EXPECT_EQ(record.name, "kept.bmp");
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The frame is the outer row or column on each side; the cross is the two diagonals,
            // so (3,3) and (3,12) are red and (3,4) is white.
            const bool red = x == 0 || y == 0 || x == 15 || y == 15 || x == y || x + y == 15;
            EXPECT_EQ(record.pixels[size_t(y * 16 + x)], red ? 0x00FF0000u : 0x00FFFFFFu) << x << "," << y;
        }
    }
}

TEST(ImageHelpers, IntLogAndIntPower)
{
    struct Case {
        int32_t base, value, log;
    };
    // The expected logs match counting divisions by the base until the value is at most 1: 5, 2, 1
    // gives 2, and 999, 99, 9, 0 gives 3 although 1000 is above 999. Base 1 would never get there
    // and must give 0.
    for (const Case& c : {Case{2, 1, 0}, Case{2, 0, 0}, Case{2, 2, 1}, Case{2, 5, 2}, Case{2, 255, 7}, Case{2, 256, 8},
                          Case{10, 999, 3}, Case{1, 50, 0}})
        EXPECT_EQ(IntLog(c.base, c.value), c.log) << c.base << " " << c.value;
    EXPECT_EQ(IntPower(2, 0), 1);
    EXPECT_EQ(IntPower(2, 8), 256);
    EXPECT_EQ(IntPower(3, 3), 27);
}

TEST(ImageHelpers, CheckedPixelCountHoldsTheLimit)
{
    // 2^14 * 2^13 is 2^27, exactly the limit, which is still allowed; one more column is refused
    // with -1.
    EXPECT_EQ(CheckedPixelCount(1 << 14, 1 << 13), kMaxImagePixels);
    EXPECT_EQ(CheckedPixelCount((1 << 14) + 1, 1 << 13), -1);
    // The third argument is a count already used up: 100 x 100 needs 10000 pixels, so 9999 left is
    // too few and 10000 left is just enough.
    EXPECT_EQ(CheckedPixelCount(100, 100, kMaxImagePixels - 9999), -1);
    EXPECT_EQ(CheckedPixelCount(100, 100, kMaxImagePixels - 10000), 10000);
    EXPECT_EQ(CheckedPixelCount(-1, 5), -1);
    // The product is 2^64, beyond 64 bits, where a wrapped result would be 0 and pass as small;
    // the check must hold before multiplying.
    EXPECT_EQ(CheckedPixelCount(65536LL * 65536, 65536LL * 65536), -1);
    // This variant accepts an empty picture as 0 pixels, but a negative side still gives -1.
    EXPECT_EQ(CheckedPixelCountOrEmpty(0, 5), 0);
    EXPECT_EQ(CheckedPixelCountOrEmpty(5, -1), -1);
}

// Each decoder answers garbage in its own way (error picture); extensions outside the table leave the
// record untouched. That tells which names reach a decoder at all.
TEST_F(ImageUnit, DispatchFollowsTheExtensionTable)
{
    const Bytes garbage(300, 'X');
    struct Case {
        const char* name;
        bool decoded;
    };
    const Case cases[] = {
        {"a.bmp", true},  {"a.BMP", true},  {"a.Bmp", true},  {"a.ico", true},  {"a.cur", true},
        {"a.ani", true},  {"a.pcx", true},  {"a.tga", true},  {"a.gif", true},  {"a.avi", false},
        {"a.bbm", false}, {"a.iff", false}, {"a.lbm", false}, {"a.png", false}, {"a.jpeg", false},
        {"a.tif", false}, {"noext", false}, {"a.bmp.", false}, {"a.", false},
    };
    for (const Case& c : cases) {
        DecodedList decoded(folder.write(c.name, garbage));
        ASSERT_EQ(decoded.count(), 1) << c.name;
        EXPECT_EQ(decoded.first->invalid, c.decoded) << c.name;
        // The flag alone would also be false for a picture that decoded well; width 0 shows that
        // no decoder touched the record, as the error picture is 16 wide.
        if (!c.decoded) {
            EXPECT_EQ(decoded.first->width, 0) << c.name;
        }
    }
}

TEST_F(ImageUnit, ExtensionComesFromTheFileNamePartOnly)
{
    // The only dot meant to matter here is in the folder's name. Had it picked the BMP decoder,
    // the garbage would have produced the error picture.
    std::filesystem::create_directories(folder.folder() + "pics.bmp");
    const std::string path = folder.write("pics.bmp/photo", Bytes(300, 'X'));
    DecodedList decoded(path);
    EXPECT_FALSE(decoded.first->invalid);
    EXPECT_EQ(decoded.first->width, 0);
    // A backslash separates folders too, as in names written on Windows.
    ImageList list;
    // DecodeByExtension is called directly here, so the test adds the record that LoadImage would
    // otherwise create.
    NewImageFrame(list);
    DecodeByExtension(folder.folder() + "x.bmp\\photo", list, 0, 0);
    EXPECT_FALSE(list->invalid);
}

TEST_F(ImageUnit, JpgNamesInAnyCaseReachTheJpegDecoder)
{
    // The sides differ, so swapped dimensions would show, and height 8 tells the result from the
    // 16x16 error picture.
    const Bytes jpeg = jpeg_test::EncodeJpeg(16, 8, jpeg_test::SmoothPicture(16, 8), {});
    for (const char* name : {"picture.jpg", "PICTURE.JPG", "Picture.Jpg"}) {
        DecodedList decoded(folder.write(name, jpeg));
        EXPECT_FALSE(decoded.first->invalid) << name;
        EXPECT_EQ(decoded.first->width, 16) << name;
        EXPECT_EQ(decoded.first->height, 8) << name;
    }
    // The same valid bytes under another extension stay undecoded: the name decides, not the
    // content.
    DecodedList notDispatched(folder.write("picture.jpeg", jpeg));
    EXPECT_EQ(notDispatched.first->width, 0);
}

// A list frees its records itself; a copy holds records of its own, linked the same way.
TEST_F(ImageUnit, ACopiedListHoldsItsOwnRecords)
{
    ImageList list;
    NewImageFrame(list)->width = 1;
    NewImageFrame(list)->width = 2;
    list->pixels.assign(3, 9);
    ImageList copy = list;
    // The original is freed before the copy is read, so the copy cannot pass by sharing its
    // records.
    FreeImage(list);
    ASSERT_NE(copy.first(), nullptr);
    EXPECT_EQ(copy->width, 1);
    EXPECT_EQ(copy->pixels.size(), 3u);
    ASSERT_NE(copy->next, nullptr);
    // The back link must lead to the copy's own first record, not to the freed one it was copied
    // from.
    EXPECT_EQ(copy->next->prev, copy.first());
    EXPECT_EQ(copy->next->width, 2);
    EXPECT_EQ(copy->next->next, nullptr);
    ImageList moved = std::move(copy);
    // A moved-from list must be empty, or two lists would own the same records.
    EXPECT_EQ(copy.first(), nullptr);
    EXPECT_EQ(moved->next->width, 2);
}

TEST_F(ImageUnit, LoadImageReusesTheFirstRecordOrCreatesOne)
{
    const std::string path = folder.write("a.bmp", Bytes(10, 'X'));
    ImageList list;
    LoadImage(path, list);
    ASSERT_NE(list.first(), nullptr);
    EXPECT_EQ(list->next, nullptr);
    imageData* first = list.first();
    // A second load into the same list must overwrite the record in place: same address and still
    // only one record.
    LoadImage(path, list);
    EXPECT_EQ(list.first(), first);
    EXPECT_EQ(list->next, nullptr);
    FreeImage(list);

    // A file that cannot be opened leaves the new record empty.
    LoadImage(folder.folder() + "missing.bmp", list);
    ASSERT_NE(list.first(), nullptr);
    // A missing file is not marked invalid, unlike one with unreadable content; the record just
    // keeps its creation values.
    EXPECT_FALSE(list->invalid);
    EXPECT_EQ(list->width, 0);
}

} // namespace
