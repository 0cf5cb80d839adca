#include "decoders_support.h"

#include <map>

#include "image/fwkImage.h"

bool DecoderReady(const std::string& upperCaseExtension)
{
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
