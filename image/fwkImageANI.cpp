// Animated cursors (".ANI"): the pictures of every "icon" chunk become records of the list, the first
// one in the list's first record.
#include <cstdint>

#include "framework/fwkText.h"
#include "image/fwkImageANI.h"
#include "image/fwkImageBMPBody.h"

namespace {

constexpr uint32_t kAniTransparent = 0x01000000u;

// A chunk or list identifier in upper case, as one number: the chunk walk compares it with a handful
// of known identifiers per chunk, and files of millions of empty chunks must cost no more than reading.
uint32_t UpperId(const uint8_t* id)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | uint8_t(UpperAscii(char(id[i])));
    return value;
}

constexpr uint32_t Id(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

enum class ChunkResult { Done, Fault, ListFull };

// A record appended to the list, or null when the list already holds as many records as one file may
// give (records counts them).
imageData* AppendFrame(ImageList& list, int64_t& records)
{
    if (records >= kMaxImageRecords)
        return nullptr;
    ++records;
    return NewImageFrame(list);
}

// The icon file inside an ANI "icon" chunk: its pictures are read one after another, without the
// directory's offsets. The chunk's own record receives the first picture; further pictures are appended.
ChunkResult DecodeIconChunk(ImageReader& reader, ImageList& list, imageData& chunkRecord, int64_t& allPixels,
                            int64_t& records)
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
        imageData* const appended = i == 0 ? &chunkRecord : AppendFrame(list, records);
        if (!appended)
            return ChunkResult::ListFull;
        imageData& record = *appended;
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
    int64_t records = 0;
    for (const imageData* r = list.first(); r; r = r->next)
        ++records;

    uint8_t riff[8];
    if (!reader.readExact(riff, 8) || UpperId(riff) != Id("RIFF")) {
        MarkError(caller, allPixels);
        return;
    }
    const int64_t fileSize = reader.size();
    int32_t iconChunks = 0;
    // A flat walk: a list is entered by reading on inside it, so nested or looping lists cannot recurse,
    // and every step moves forward.
    for (;;) {
        uint8_t idBytes[4];
        if (!reader.readExact(idBytes, 4))
            break;
        const uint32_t id = UpperId(idBytes);
        if (id == Id("ACON") || id == Id("FRAM") || id == Id("INFO"))
            continue; // list and form types carry no size
        uint8_t sizeBytes[4];
        if (!reader.readExact(sizeBytes, 4))
            break;
        const int32_t size = LoadS32le(sizeBytes);
        if (size < 0 || reader.position() + size > fileSize)
            break;
        const int64_t chunkEnd = reader.position() + size + (size & 1);
        if (id == Id("LIST"))
            continue;
        if (id == Id("ICON")) {
            ++iconChunks;
            imageData* const record = iconChunks == 1 ? &caller : AppendFrame(list, records);
            if (!record)
                return; // the list is full: the walk ends as at the end of the file
            record->frameNumber = iconChunks;
            if (DecodeIconChunk(reader, list, *record, allPixels, records) != ChunkResult::Done)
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
