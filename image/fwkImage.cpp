#include "image/fwkImage.h"

#include <algorithm>
#include <utility>

#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

std::string imageClipboardFormat;

namespace {

constexpr const char* kClipboardFormatName = "Lomvey Interactive Image Data";

// The extension of the file name part only: a dot inside a folder name does not count. A backslash
// separates folders as well, since names written on Windows reach us unchanged.
std::string UpperExtension(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return UpperCaseAscii(fileName.substr(dot));
}

} // namespace

void StartImage()
{
    RegisterVersion("fwkImage - Version Alpha.0");
    imageClipboardFormat = kClipboardFormatName;
}

void StopImage() { imageClipboardFormat.clear(); }

void LoadImage(const std::string& fileName, imageData*& list)
{
    if (!list)
        NewImageFrame(list);
    DecodeByExtension(fileName, list, 0, 0);
}

void DecodeByExtension(const std::string& fileName, imageData*& list, int32_t firstPicture, int32_t lastPicture)
{
    const std::string ext = UpperExtension(fileName);
    if (ext == ".ANI")
        DecodeANI(fileName, list, firstPicture, lastPicture);
    else if (ext == ".AVI")
        DecodeAVI(fileName, list, firstPicture, lastPicture);
    else if (ext == ".BMP")
        DecodeBMP(fileName, list);
    else if (ext == ".CUR" || ext == ".ICO")
        DecodeICO(fileName, list, firstPicture, lastPicture);
    else if (ext == ".GIF")
        DecodeGIF(fileName, list);
    else if (ext == ".JPG")
        DecodeJPEG(fileName, list);
    else if (ext == ".PCX")
        DecodePCX(fileName, list);
    else if (ext == ".TGA")
        DecodeTGA(fileName, list);
    // ".BBM", ".IFF", ".LBM" and everything else: the file is not touched.
}

void DecodeAVI(const std::string&, imageData*&, int32_t, int32_t) {}

imageData* NewImageFrame(imageData*& list)
{
    auto* record = new imageData;
    if (!list) {
        list = record;
    } else {
        imageData* last = list;
        while (last->next)
            last = last->next;
        last->next = record;
        record->prev = last;
    }
    return record;
}

void FreeImage(imageData*& list)
{
    while (list) {
        imageData* first = list;
        list = first->next;
        delete first;
    }
}

void SetErrorImage(imageData* record)
{
    constexpr uint32_t white = 0x00FFFFFF;
    constexpr uint32_t red = 0x00FF0000;
    record->loaded = true;
    record->invalid = true;
    record->width = 16;
    record->height = 16;
    record->pixels.assign(256, white);
    for (int i = 0; i < 16; ++i) {
        record->pixels[i] = red;            // top row
        record->pixels[240 + i] = red;      // bottom row
        record->pixels[i * 16] = red;       // left column
        record->pixels[i * 16 + 15] = red;  // right column
        record->pixels[i * 17] = red;       // diagonal from the top left
        record->pixels[i * 15 + 15] = red;  // diagonal from the top right
    }
}

int32_t IntLog(int32_t base, int32_t value)
{
    // A base below 2 never brings the value down; answer 0 instead of looping for ever.
    if (base < 2)
        return 0;
    int32_t count = 0;
    while (value > 1) {
        value /= base;
        ++count;
    }
    return count;
}

int32_t IntPower(int32_t base, int32_t exponent)
{
    uint32_t result = 1;
    for (int32_t i = 0; i < exponent; ++i)
        result *= uint32_t(base);
    return int32_t(result);
}
