// zeb-image FILE OUT.pam: decodes FILE as the program would (LoadImage, dispatch by extension) and
// writes the first record as a PAM file (RGB_ALPHA, bits 24-31 of each pixel as the alpha sample, as
// they stand). Prints one line: width, height, invalid (0 or 1), number of records. An empty record
// writes no file. Exit status: 0 decoded, 1 the output could not be written, 2 wrong arguments.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

namespace {

bool WritePam(const imageData& record, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "P7\nWIDTH " << record.width << "\nHEIGHT " << record.height
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> row(size_t(record.width) * 4);
    for (int32_t y = 0; y < record.height; ++y) {
        const uint32_t* in = record.pixels.data() + size_t(y) * size_t(record.width);
        for (int32_t x = 0; x < record.width; ++x) {
            const uint32_t p = in[x];
            row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(p);
            row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
        }
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    return bool(out);
}

// Decodes fileName, writes its first picture to out and prints the summary line; 1 when out cannot
// be written.
int DecodeAndWrite(const std::string& fileName, const char* out)
{
    ImageList list;
    LoadImage(fileName, list);
    int records = 0;
    for (const imageData* r = list.first(); r; r = r->next)
        ++records;
    const imageData& first = *list;
    const bool hasPixels = first.width > 0 && first.height > 0 &&
                           first.pixels.size() == size_t(first.width) * size_t(first.height);
    int status = 0;
    if (hasPixels && !WritePam(first, out)) {
        std::fprintf(stderr, "zeb-image: cannot write %s\n", out);
        status = 1;
    }
    std::printf("%d %d %d %d\n", first.width, first.height, first.invalid ? 1 : 0, records);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zeb-image FILE OUT.pam\n");
        return 2;
    }
    // Relative names would be looked up in the program's own folder by the data file layer.
    std::error_code error;
    const std::filesystem::path input = std::filesystem::absolute(argv[1], error);
    const std::string fileName = error ? std::string(argv[1]) : input.string();

    StartDataFile();
    StartImageJPG();
    StartImageGIF();
    StartImage();

    const int status = DecodeAndWrite(fileName, argv[2]);
    StopImage();
    StopImageGIF();
    StopImageJPG();
    StopDataFile();
    return status;
}
