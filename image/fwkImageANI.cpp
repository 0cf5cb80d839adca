// Animated cursors (".ANI"): the pictures of every "icon" chunk become records of the list, the first
// one in the list's first record.
#include <cstdint>
#include <string_view>

#include "framework/fwkText.h"
#include "image/fwkImageBMP.h"
#include "image/fwkImageBMPBody.h"

namespace {

constexpr uint32_t kAniTransparent = 0x01000000u;

bool SameId(const uint8_t* id, const char* text)
{
    return EqualsIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(id), 4), text);
}

enum class ChunkResult { Done, Fault };

// The icon file inside an ANI "icon" chunk: its pictures are read one after another, without the
// directory's offsets. The chunk's own record receives the first picture; further pictures are appended.
ChunkResult DecodeIconChunk(ImageReader& reader, ImageList& list, imageData& chunkRecord, int64_t& allPixels)
{
    uint8_t directory[6];
    if (!reader.readExact(directory, 6)) {
        MarkError(chunkRecord, allPixels);
        return ChunkResult::Fault;
    }
    const int pictures = LoadU16le(directory + 4);
    if (!reader.skip(int64_t(pictures) * 16)) {
        MarkError(chunkRecord, allPixels);
        return ChunkResult::Fault;
    }
    for (int i = 0; i < pictures; ++i) {
        imageData& record = i == 0 ? chunkRecord : *NewImageFrame(list);
        uint8_t header[40];
        if (!reader.readExact(header, 40)) {
            MarkError(record, allPixels);
            return ChunkResult::Fault;
        }
        if (IsPngSignature(header)) {
            // A compressed picture has no size of its own here, so the rest of the chunk is dropped.
            MarkError(record, allPixels);
            return ChunkResult::Done;
        }
        if (!DecodeIconPicture(reader, header, record, kAniTransparent, allPixels)) {
            MarkError(record, allPixels);
            return ChunkResult::Fault;
        }
        record.loaded = true;
    }
    return ChunkResult::Done;
}

} // namespace

void DecodeANI(ImageReader& reader, ImageList& list, int32_t, int32_t)
{
    imageData& caller = *list;
    int64_t allPixels = ListPixelCount(list.first());

    uint8_t riff[8];
    if (!reader.readExact(riff, 8) || !SameId(riff, "RIFF")) {
        MarkError(caller, allPixels);
        return;
    }
    const int64_t fileSize = reader.size();
    int32_t iconChunks = 0;
    // A flat walk: a list is entered by reading on inside it, so nested or looping lists cannot recurse,
    // and every step moves forward.
    for (;;) {
        uint8_t id[4];
        if (!reader.readExact(id, 4))
            break;
        if (SameId(id, "ACON") || SameId(id, "FRAM") || SameId(id, "INFO"))
            continue; // list and form types carry no size
        uint8_t sizeBytes[4];
        if (!reader.readExact(sizeBytes, 4))
            break;
        const int32_t size = LoadS32le(sizeBytes);
        if (size < 0 || reader.position() + size > fileSize)
            break;
        const int64_t chunkEnd = reader.position() + size + (size & 1);
        if (SameId(id, "LIST"))
            continue;
        if (SameId(id, "ICON")) {
            ++iconChunks;
            imageData& record = iconChunks == 1 ? caller : *NewImageFrame(list);
            record.frameNumber = iconChunks;
            if (DecodeIconChunk(reader, list, record, allPixels) == ChunkResult::Fault)
                return;
            // Drop what is left of the chunk; pictures that ran past its end leave nothing to drop.
            if (reader.position() < chunkEnd && !reader.skip(chunkEnd - reader.position()))
                break;
            continue;
        }
        if (!reader.skip(chunkEnd - reader.position()))
            break;
    }
}
