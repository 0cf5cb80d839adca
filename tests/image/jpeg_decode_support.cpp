#include "image/jpeg_decode_support.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageJPG.h"

namespace jpeg_test {

namespace {

Decoded Run(const std::string& name)
{
    imageData* list = nullptr;
    NewImageFrame(list);
    DecodeJPEG(name, list);
    Decoded result{list->width, list->height, list->invalid, list->bitsPerPixel, list->pixels};
    FreeImage(list);
    return result;
}

} // namespace

void StartJpegUnit()
{
    static std::once_flag started;
    std::call_once(started, [] { StartImageJPG(); });
}

Decoded DecodeJpegBytes(const std::vector<uint8_t>& bytes)
{
    StartJpegUnit();
    AddMemoryFile("decode-test.jpg", bytes);
    Decoded result = Run("decode-test.jpg");
    ClearMemoryFiles();
    return result;
}

Decoded DecodeJpegFile(const std::string& path)
{
    StartJpegUnit();
    return Run(path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace jpeg_test
