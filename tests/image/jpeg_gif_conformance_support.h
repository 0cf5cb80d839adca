// The conformance corpus for the GIF and JPEG tests: the rows of MANIFEST.tsv and the reference
// decodes (8-bit RGBA PNGs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace conformance_gifjpeg {

struct Row {
    std::string file;     // relative to the conformance folder
    std::string format;   // "gif", "jpeg", ...
    int width = -1;       // -1 when the manifest gives none
    int height = -1;
    std::string expected; // decode, decode-differs, error-picture, nothing, partial
    std::string licence;
    std::string notes;
};

std::string Folder(); // the conformance folder, ending with '/'
std::vector<Row> ReadManifest();

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB
};
// An empty picture (width 0) when the file cannot be read.
Rgba ReadPng(const std::string& path);

} // namespace conformance_gifjpeg
