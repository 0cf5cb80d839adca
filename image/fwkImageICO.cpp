// Icons and cursors (".ICO", ".CUR"): every picture of the file asked for becomes a record of the
// list, the first one in the list's first record.
#include <cstdint>
#include <memory>
#include <vector>

#include "image/fwkImageBMPBody.h"
#include "image/fwkImageICO.h"

namespace {

constexpr uint32_t kIcoTransparent = 0xFF000000u;

} // namespace

void DecodeICO(ImageReader& reader, ImageList& list, int32_t firstPicture, int32_t lastPicture)
{
    imageData& caller = *list;
    int64_t allPixels = ListPixelCount(list.first());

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
    std::unique_ptr<imageData> scratch;
    for (int32_t p = 1; p <= lastPicture; ++p) {
        imageData* record;
        if (p < firstPicture) {
            if (!scratch)
                scratch = std::make_unique<imageData>();
            record = scratch.get();
        } else if (p == firstPicture) {
            record = &caller;
        } else {
            record = NewImageFrame(list);
        }
        imageData& faultRecord = record == scratch.get() ? caller : *record;
        record->frameNumber = p;

        uint8_t header[40];
        const uint32_t offset = LoadU32le(entries.data() + size_t(p - 1) * 16 + 12);
        if (!reader.seek(offset) || !reader.readExact(header, 40)) {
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
}
