// Icons and cursors (".ICO", ".CUR") and animated cursors (".ANI"): every picture of the file becomes a
// record of the caller's list, the first one in the caller's record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/fwkText.h"
#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageBMPBody.h"

namespace {

constexpr uint32_t kIcoTransparent = 0xFF000000u;
constexpr uint32_t kAniTransparent = 0x01000000u;

void MarkError(imageData& record, int64_t& allPixels)
{
    allPixels -= int64_t(record.pixels.size());
    SetErrorImage(&record);
    allPixels += int64_t(record.pixels.size());
}

bool SameId(const uint8_t* id, const char* text)
{
    return EqualsIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(id), 4), text);
}

enum class ChunkResult { Done, Fault };

// The icon file inside an ANI "icon" chunk: its pictures are read one after another, without the
// directory's offsets. The chunk's own record receives the first picture; further pictures are appended.
ChunkResult DecodeIconChunk(ImageReader& reader, imageData*& list, imageData& chunkRecord, int64_t& allPixels)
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

void DecodeICO(const std::string& fileName, imageData*& list, int32_t firstPicture, int32_t lastPicture)
{
    ImageReader reader(fileName);
    if (!reader.opened())
        return;
    imageData& caller = *list;
    int64_t allPixels = ListPixelCount(list);

    uint8_t directory[6];
    if (!reader.readExact(directory, 6)) {
        MarkError(caller, allPixels);
        return;
    }
    const int32_t pictures = LoadU16le(directory + 4);
    std::vector<uint8_t> entries(size_t(pictures) * 16);
    if (!reader.readExact(entries.data(), int32_t(entries.size()))) {
        MarkError(caller, allPixels);
        return;
    }
    if (firstPicture < 1)
        firstPicture = 1;
    if (lastPicture < 1 || lastPicture > pictures)
        lastPicture = pictures;
    if (pictures < firstPicture) {
        MarkError(caller, allPixels);
        return;
    }

    // Pictures before firstPicture are decoded into a scratch record that is dropped at the end.
    imageData* scratch = nullptr;
    for (int32_t p = 1; p <= lastPicture; ++p) {
        imageData* record;
        if (p < firstPicture) {
            if (!scratch)
                scratch = new imageData;
            record = scratch;
        } else if (p == firstPicture) {
            record = &caller;
        } else {
            record = NewImageFrame(list);
        }
        imageData& faultRecord = record == scratch ? caller : *record;
        record->frameNumber = p;

        uint8_t header[40];
        const uint32_t offset = LoadU32le(entries.data() + size_t(p - 1) * 16 + 12);
        if (!reader.seekTo(offset) || !reader.readExact(header, 40)) {
            MarkError(faultRecord, allPixels);
            break;
        }
        if (IsPngSignature(header)) {
            MarkError(*record, allPixels);
            continue;
        }
        if (!DecodeIconPicture(reader, header, *record, kIcoTransparent, allPixels)) {
            MarkError(faultRecord, allPixels);
            break;
        }
        record->loaded = true;
    }
    delete scratch;
}

void DecodeANI(const std::string& fileName, imageData*& list, int32_t, int32_t)
{
    ImageReader reader(fileName);
    if (!reader.opened())
        return;
    imageData& caller = *list;
    int64_t allPixels = ListPixelCount(list);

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
