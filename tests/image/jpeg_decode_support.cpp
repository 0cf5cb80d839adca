/*
 * Decodes a JPEG from memory or from a file and copies the record into a plain value that outlives
 * its list.
 */
#include "image/jpeg_decode_support.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageJPG.h"

namespace jpeg_test {

namespace {

Decoded Result(const ImageList& list)
{
    return Decoded{list->width, list->height, list->invalid, list->bitsPerPixel,
                   std::vector<uint32_t>(list->pixels.begin(), list->pixels.end())};
}

} // namespace

void StartJpegUnit()
{
    static std::once_flag started;
    std::call_once(started, [] { StartImageJPG(); });
}

Decoded DecodeJpegBytes(const std::vector<uint8_t>& bytes, uint32_t leftover)
{
    StartJpegUnit();
    ImageList list;
    NewImageFrame(list);
    // Fills 256 * 256 pixels, more than the tests' 45 x 37 pictures need, so stale values would
    // show wherever the decoder fails to write.
    if (leftover != 0)
        list->pixels.assign(size_t(256) * 256, leftover);
    ImageReader in(bytes);
    DecodeJPEG(in, list);
    return Result(list);
}

Decoded DecodeJpegFile(const std::string& path)
{
    StartJpegUnit();
    ImageList list;
    LoadImage(path, list);
    return Result(list);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace jpeg_test
