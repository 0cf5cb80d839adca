/*
 * Loads the test corpus: ReadManifest turns the tab-separated manifest in Folder() into rows, and
 * ReadPng turns a reference picture into 32-bit pixels. Neither reports a file that won't open:
 * the caller gets no rows or a picture of width 0.
 */
#include "image/jpeg_gif_conformance_support.h"

#include <QImage>
#include <QString>
#include <fstream>
#include <sstream>

namespace conformance_gifjpeg {

std::string Folder() { return std::string(ZEB_SHARED_DIR) + "/conformance/"; }

std::vector<Row> ReadManifest()
{
    std::vector<Row> rows;
    std::ifstream in(Folder() + "MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        if (fields.size() < 9)
            continue;
        Row row;
        row.file = fields[0];
        row.format = fields[1];
        // An empty size field becomes -1; text that doesn't start with a number makes std::stoi
        // throw.
        row.width = fields[2].empty() ? -1 : std::stoi(fields[2]);
        row.height = fields[3].empty() ? -1 : std::stoi(fields[3]);
        row.expected = fields[5];
        row.licence = fields[7];
        row.notes = fields[8];
        rows.push_back(row);
    }
    return rows;
}

Rgba ReadPng(const std::string& path)
{
    QImage image;
    if (!image.load(QString::fromStdString(path)))
        return {};
    // Whatever the PNG's own layout, this gives unpremultiplied 0xAARRGGBB words, which the
    // uint32_t cast below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    Rgba result;
    result.width = image.width();
    result.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        result.pixels.insert(result.pixels.end(), line, line + image.width());
    }
    return result;
}

} // namespace conformance_gifjpeg
