// Picture files made to cost time: whatever their content, decoding takes time in proportion to their
// size, read at memory speed. The bounds are generous (10 s for work that takes well under a second);
// a reader that makes system calls per chunk, or a list that is walked per frame, takes minutes.
#include <chrono>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

constexpr auto kBound = std::chrono::seconds(10);

// A file of size bytes that starts with head and holds zero bytes after it, made without taking the
// disk space (a hole).
std::string SparseFile(const PictureFolder& folder, const std::string& name, const Bytes& head, int64_t size)
{
    const std::string path = folder.write(name, head);
    const int fd = ::open(path.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
    return path;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HostileSize, LargeFilesOfEmptyStructuresDecodeInLinearTime)
{
    ImageUnitsScope units;
    PictureFolder folder;
    Bytes riff;
    PutText(riff, "RIFF");
    Put32(riff, 0x7FFFFFF0u);
    PutText(riff, "ACON");
    struct Case {
        std::string name;
        Bytes head;
    };
    // An animated cursor of 8-byte empty chunks; a JPEG whose marker scan meets no marker.
    const Case cases[] = {{"empty-chunks.ani", riff}, {"no-marker.jpg", Bytes{0xFF, 0xD8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = SparseFile(folder, c.name, c.head, int64_t(256) << 20);
        const auto start = std::chrono::steady_clock::now();
        const DecodedList decoded(path);
        EXPECT_LT(SecondsSince(start), double(kBound.count()));
        ASSERT_NE(decoded.first, nullptr);
        EXPECT_EQ(decoded.count(), 1);
        EXPECT_EQ(decoded.first->width, 0); // nothing to show, and no error picture
        EXPECT_FALSE(decoded.first->invalid);
    }
}

// Frames beyond what a list may hold end the walk, as the end of the file would: a file of millions of
// empty frames must not take gigabytes.
TEST(HostileSize, ManyFramesAreCollectedAndCopiedInLinearTimeUpToTheListsLimit)
{
    ImageUnitsScope units;
    PictureFolder folder;
    // Each "icon" chunk holds one empty picture: 70 bytes per frame.
    IconPicture empty;
    empty.depth = 24;
    const Bytes icon = Chunk("icon", MakeIco({MakeIconDib(empty)}, 2));
    constexpr int kFrames = int(kMaxImageRecords);
    constexpr int kChunks = kFrames + 1000;
    Bytes body;
    body.reserve(icon.size() * kChunks);
    for (int i = 0; i < kChunks; ++i)
        body.insert(body.end(), icon.begin(), icon.end());
    const std::string path = folder.write("frames.ani", MakeAni({body}));

    const auto start = std::chrono::steady_clock::now();
    const DecodedList decoded(path);
    const ImageList copy = decoded.list;
    EXPECT_LT(SecondsSince(start), double(kBound.count()));

    int frames = 0;
    const imageData* last = nullptr;
    for (const imageData* r = copy.first(); r; r = r->next) {
        EXPECT_EQ(r->prev, last);
        last = r;
        ++frames;
    }
    EXPECT_EQ(frames, kFrames);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->frameNumber, kFrames);
    EXPECT_EQ(decoded.count(), kFrames);
}

TEST(HostileSize, AChunkOfManyPicturesStopsAtTheListsLimit)
{
    ImageUnitsScope units;
    PictureFolder folder;
    IconPicture empty;
    empty.depth = 24;
    const Bytes picture = MakeIconDib(empty);
    // Two records from the first chunk, then a chunk of 65,535 pictures: the last one finds no room.
    std::vector<Bytes> pictures(65535, picture);
    const std::string path = folder.write(
        "full.ani", MakeAni({Chunk("icon", MakeIco({picture, picture}, 2)), Chunk("icon", MakeIco(pictures, 2))}));
    const DecodedList decoded(path);
    EXPECT_EQ(decoded.count(), int(kMaxImageRecords));
    const imageData& last = decoded.at(int(kMaxImageRecords) - 1);
    EXPECT_TRUE(last.loaded);
    EXPECT_FALSE(last.invalid);
    EXPECT_EQ(last.frameNumber, 1);
    EXPECT_EQ(decoded.at(2).frameNumber, 2);
}

} // namespace
