#include "image/fwkImage.h"

#include <algorithm>
#include <utility>

#include "framework/fwkDataFile.h"
#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "image/ImageReader.h"
#include "image/fwkImageANI.h"
#include "image/fwkImageBMP.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageICO.h"
#include "image/fwkImageJPG.h"
#include "image/fwkImagePCXTGA.h"
#include "platform/PathPieces.h"

std::string imageClipboardFormat;

namespace {

constexpr const char* kClipboardFormatName = "Lomvey Interactive Image Data";

// The extension of the file name part only: a dot inside a folder name does not count. A backslash
// separates folders as well, since names written on Windows reach us unchanged.
std::string UpperExtension(const std::string& fileName)
{
    return UpperCaseAscii(std::string(ExtensionOf(fileName, PathSeparators::slashOrBackslash)));
}

} // namespace

void StartImage()
{
    RegisterVersion("fwkImage - Version Alpha.0");
    imageClipboardFormat = kClipboardFormatName;
}

void StopImage() { imageClipboardFormat.clear(); }

void LoadImage(const std::string& fileName, ImageList& list)
{
    if (!list)
        NewImageFrame(list);
    DecodeByExtension(fileName, list, 0, 0);
}

namespace {

// The decoder for an upper-cased extension. AVI files are recognised but have nothing to decode, so,
// like unknown extensions, they are never opened (and never logged as read).
ImageDecoder DecoderFor(const std::string& ext)
{
    if (ext == ".ANI")
        return DecodeANI;
    if (ext == ".BMP")
        return DecodeBMP;
    if (ext == ".CUR" || ext == ".ICO")
        return DecodeICO;
    if (ext == ".GIF")
        return DecodeGIF;
    if (ext == ".JPG")
        return DecodeJPEG;
    if (ext == ".PCX")
        return DecodePCX;
    if (ext == ".TGA")
        return DecodeTGA;
    return nullptr; // ".AVI", ".BBM", ".IFF", ".LBM" and everything else
}

// An open data file, closed on every way out.
class OpenedDataFile {
public:
    explicit OpenedDataFile(const std::string& name) : handle_(OpenDataFile(name)) {}
    ~OpenedDataFile()
    {
        if (handle_ > 0)
            CloseDataFile(handle_);
    }
    OpenedDataFile(const OpenedDataFile&) = delete;
    OpenedDataFile& operator=(const OpenedDataFile&) = delete;
    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
};

} // namespace

bool HasPictureDecoder(const std::string& fileName) { return DecoderFor(UpperExtension(fileName)) != nullptr; }

void DecodeByExtension(const std::string& fileName, ImageList& list, int32_t firstPicture, int32_t lastPicture)
{
    const ImageDecoder decode = DecoderFor(UpperExtension(fileName));
    if (!decode || !list)
        return;
    const OpenedDataFile file(fileName);
    if (file.handle() <= 0)
        return; // a file that cannot be opened leaves the record as it was
    ImageReader in = ImageReader::overDataFile(file.handle());
    decode(in, list, firstPicture, lastPicture);
}

ImageList::~ImageList() { FreeImage(*this); }

ImageList::ImageList(const ImageList& other)
{
    for (const imageData* from = other.first_; from; from = from->next) {
        imageData* const copy = NewImageFrame(*this);
        imageData* const prev = copy->prev;
        *copy = *from;
        copy->prev = prev;
        copy->next = nullptr;
    }
}

imageData* NewImageFrame(ImageList& list)
{
    auto* record = new imageData;
    if (!list.first_) {
        list.first_ = record;
    } else {
        imageData* last = list.last_ ? list.last_ : list.first_;
        while (last->next)
            last = last->next;
        last->next = record;
        record->prev = last;
    }
    list.last_ = record;
    return record;
}

void FreeImage(ImageList& list)
{
    while (list.first_) {
        imageData* first = list.first_;
        list.first_ = first->next;
        delete first;
    }
    list.last_ = nullptr;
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
