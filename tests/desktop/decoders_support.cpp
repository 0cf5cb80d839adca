/*
 * Registers a Google Test environment that starts the data file and picture units before the first
 * test and stops them in reverse order after the last. DecoderReady loads one corpus file through
 * those units, so call it from a running test, not from a static initialiser.
 */
#include "decoders_support.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

namespace {
class PictureUnits : public ::testing::Environment {
public:
    void SetUp() override
    {
        StartDataFile();
        StartImageJPG();
        StartImageGIF();
        StartImage();
    }
    void TearDown() override
    {
        StopImage();
        StopImageGIF();
        StopImageJPG();
        StopDataFile();
    }
};

// Google Test takes ownership of the environment and deletes it, so nothing here does.
[[maybe_unused]] ::testing::Environment* const pictureUnits = ::testing::AddGlobalTestEnvironment(new PictureUnits);
} // namespace

bool DecoderReady(const std::string& upperCaseExtension)
{
    // The lookup is exact: ".bmp" or ".PNG" finds no probe and counts as not ready.
    static const std::map<std::string, std::string> probes = {
        {".BMP", "bmp/bmpsuite_g_rgb24.bmp"},  {".ICO", "ico/imagers_bmp-24bpp-mask.ico"},
        {".CUR", "cur/sdl_sample.cur"},        {".ANI", "ani/kde_test.ani"},
        {".GIF", "gif/pygif_255-codes.gif"},   {".JPG", "jpeg/zigimg_subsampling_420.jpg"},
        {".PCX", "pcx/zigimg_test-bpp24.pcx"}, {".TGA", "tga/pillow_200x32_rgb_bl_rle.tga"},
    };
    const auto probe = probes.find(upperCaseExtension);
    if (probe == probes.end())
        return false;
    imageData* picture = nullptr;
    LoadImage(std::string(ZEB_SHARED_DIR) + "/conformance/" + probe->second, picture);
    const bool ready = picture && !picture->invalid && picture->width > 0;
    FreeImage(picture);
    return ready;
}
