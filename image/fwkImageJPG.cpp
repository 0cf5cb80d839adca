#include "image/fwkImageJPG.h"

#include <algorithm>
#include <vector>

#include "framework/fwkLog.h"
#include "image/ImageReader.h"
#include "image/fwkImagePixels.h"
#include "image/fwkImageJPGHuffman.h"
#include "image/fwkImageJPGScan.h"
#include "image/fwkImageJPGTransform.h"

namespace {

using jpeg::ComponentSpec;
using jpeg::HuffmanTable;

// Nothing to show: the caller's invalid-picture message rather than a black picture.
void LeaveEmpty(imageData& record)
{
    record.width = 0;
    record.height = 0;
    record.pixels.clear();
    record.pixels.shrink_to_fit();
}

// The marker segments of one file, read in order until the scan has been decoded. Handlers return
// false on an error, which ends the decoding with the record as it stands.
class MarkerReader {
public:
    MarkerReader(ImageReader& in, imageData& record) : in_(in), record_(record) {}

    void run()
    {
        while (!in_.eof()) {
            uint8_t b = 0;
            do {
                if (!in_.byte(b))
                    return;
            } while (b != 0xFF);
            uint8_t marker = 0;
            if (!in_.byte(marker))
                return;
            if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
                remaining_ = 0;
            } else {
                uint16_t length = 0;
                if (!in_.u16be(length))
                    return;
                remaining_ = uint16_t(length - 2);
            }
            switch (marker) {
            case 0xC0:
                if (!frame())
                    return;
                break;
            case 0xC4:
                if (!huffmanTables())
                    return;
                break;
            case 0xDB:
                if (!quantisationTables())
                    return;
                break;
            case 0xDD:
                if (!restartInterval())
                    return;
                break;
            case 0xDA:
                scan();
                return;
            case 0xCC: // arithmetic coding conditioning: not supported
                return;
            default:
                break;
            }
            if (!skipRest())
                return;
        }
    }

    // Sizes the pixels of the last frame read, all black, when no scan is decoded into them.
    void layOutPixels()
    {
        if (pendingPixels_ >= 0)
            ZeroFillPixels(record_.pixels, size_t(pendingPixels_));
        pendingPixels_ = -1;
    }

private:
    void leaveEmpty()
    {
        pendingPixels_ = -1;
        LeaveEmpty(record_);
    }

    // The segment length is kept in unsigned 16-bit arithmetic, as the file format has it.
    void take(int count) { remaining_ = uint16_t(remaining_ - count); }

    bool read(uint8_t* buffer, int32_t count)
    {
        take(count);
        return in_.readSome(buffer, count) == count;
    }

    bool skipRest()
    {
        uint8_t skipped[1024];
        while (remaining_ > 0) {
            const int32_t piece = std::min<int32_t>(remaining_, 1024);
            if (in_.readSome(skipped, piece) != piece)
                return false;
            take(piece);
        }
        return true;
    }

    bool frame()
    {
        if (remaining_ < 6)
            return true;
        uint8_t precision = 0;
        uint16_t storedHeight = 0;
        uint16_t storedWidth = 0;
        uint8_t count = 0;
        take(4);
        if (!read(&precision, 1) || !in_.u16be(storedHeight) || !in_.u16be(storedWidth) || !read(&count, 1))
            return false;
        const int32_t height = storedHeight;
        const int32_t width = storedWidth;
        const int64_t pixels = int64_t(width) * height;
        if (pixels > kMaxImagePixels) {
            leaveEmpty();
            return false;
        }
        record_.width = width;
        record_.height = height;
        record_.bitsPerPixel = 24;
        // The black pixels are laid out once, when the scan starts or the decoding ends: a file with
        // many frames of the largest size must not clear that much memory for each of them.
        pendingPixels_ = pixels;

        frameComponents_.clear();
        bool identifiersKnown = true;
        for (int i = 0; i < count; ++i) {
            uint8_t componentBytes[3];
            if (!read(componentBytes, 3))
                return false;
            if (componentBytes[0] < 1 || componentBytes[0] > 5) {
                identifiersKnown = false;
                continue;
            }
            ComponentSpec& component = components_[componentBytes[0]];
            component.h = componentBytes[1] >> 4;
            component.v = componentBytes[1] & 15;
            component.quantTable = componentBytes[2];
            frameComponents_.push_back(componentBytes[0]);
        }
        if (!identifiersKnown || !supportedLayout()) {
            leaveEmpty();
            return false;
        }
        for (uint8_t id : frameComponents_) {
            if (components_[id].quantTable > 3)
                return false;
        }
        frameRead_ = true;
        return true;
    }

    // Components 1, 2 and 3 with sampling factors of at least 1, or one greyscale component.
    bool supportedLayout() const
    {
        for (uint8_t id : frameComponents_) {
            if (components_[id].h == 0 || components_[id].v == 0)
                return false;
        }
        if (frameComponents_.size() == 1)
            return frameComponents_[0] <= 3;
        std::vector<uint8_t> ids = frameComponents_;
        std::sort(ids.begin(), ids.end());
        return ids == std::vector<uint8_t>{1, 2, 3};
    }

    bool huffmanTables()
    {
        while (remaining_ > 0) {
            uint8_t classAndNumber = 0;
            if (!read(&classAndNumber, 1))
                return false;
            const int number = classAndNumber & 15;
            if (number > 3)
                return false;
            uint8_t counts[16];
            if (!read(counts, 16))
                return false;
            int total = 0;
            for (uint8_t c : counts)
                total += c;
            if (total > 256)
                return false;
            uint8_t symbols[256];
            if (!read(symbols, total))
                return false;
            HuffmanTable& table = (classAndNumber & 0x10) ? acTables_[number] : dcTables_[number];
            if (table.defined() || !table.build(counts, symbols))
                return false;
        }
        return true;
    }

    bool quantisationTables()
    {
        while (remaining_ > 0) {
            uint8_t precisionAndNumber = 0;
            if (!read(&precisionAndNumber, 1))
                return false;
            const int number = precisionAndNumber & 15;
            if (number > 3)
                return false;
            uint8_t entries[128];
            if ((precisionAndNumber >> 4) == 0) {
                if (!read(entries, 64))
                    return false;
                for (int i = 0; i < 64; ++i)
                    quantTables_[number][i] = entries[i];
            } else {
                if (!read(entries, 128))
                    return false;
                for (int i = 0; i < 64; ++i)
                    quantTables_[number][i] = uint16_t((entries[2 * i] << 8) | entries[2 * i + 1]);
            }
        }
        return true;
    }

    bool restartInterval()
    {
        take(2);
        return in_.u16be(restartInterval_);
    }

    void scan()
    {
        // A scan before any frame (progressive and other non-baseline files) has nothing to draw on.
        if (!frameRead_)
            return;
        uint8_t count = 0;
        if (!read(&count, 1))
            return;
        std::vector<uint8_t> ids;
        for (int i = 0; i < count; ++i) {
            uint8_t componentBytes[2];
            if (!read(componentBytes, 2))
                return;
            if (componentBytes[0] >= 1 && componentBytes[0] <= 5) {
                components_[componentBytes[0]].dcTable = componentBytes[1] >> 4;
                components_[componentBytes[0]].acTable = componentBytes[1] & 15;
            }
            ids.push_back(componentBytes[0]);
        }
        // One interleaved scan of exactly the frame's components is decoded; anything else (one
        // scan per component, a component the frame lacks) cannot give a whole picture.
        std::sort(ids.begin(), ids.end());
        std::vector<uint8_t> frameIds = frameComponents_;
        std::sort(frameIds.begin(), frameIds.end());
        if (ids != frameIds) {
            leaveEmpty();
            return;
        }
        if (!skipRest())
            return;
        // The scan writes every pixel, black where its data end early, so they are not cleared first.
        if (pendingPixels_ >= 0)
            SizeWithoutClearing(record_.pixels, size_t(pendingPixels_));
        pendingPixels_ = -1;

        jpeg::ScanSetup setup;
        setup.components = components_;
        setup.dcTables = dcTables_;
        setup.acTables = acTables_;
        setup.quantTables = quantTables_;
        setup.restartInterval = restartInterval_;
        setup.greyComponent = frameComponents_.size() == 1 ? frameComponents_[0] : 0;
        jpeg::DecodeScan(in_, setup, record_);
    }

    ImageReader& in_;
    imageData& record_;
    uint16_t remaining_ = 0;
    ComponentSpec components_[6];
    std::vector<uint8_t> frameComponents_;
    bool frameRead_ = false;
    HuffmanTable dcTables_[4];
    HuffmanTable acTables_[4];
    uint16_t quantTables_[4][64] = {};
    uint16_t restartInterval_ = 0;
    int64_t pendingPixels_ = -1; // pixels of a frame not laid out yet
};

} // namespace

void StartImageJPG()
{
    RegisterVersion("fwkImageJPG - Version Alpha.0");
    jpeg::BuildReconstructionTables();
}

void StopImageJPG() {}

void DecodeJPEG(ImageReader& in, ImageList& list, int32_t, int32_t)
{
    if (!list)
        return;
    MarkerReader reader(in, *list);
    reader.run();
    reader.layOutPixels();
}
