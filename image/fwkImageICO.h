// Icons and cursors (".ICO", ".CUR"): each picture of the file asked for becomes a record of the list,
// the first of them in the list's first record, the others appended behind it.
//
// Failure shows in the records, never in a result. A directory that is short or names fewer pictures
// than firstPicture turns the first record into the error picture (invalid). A picture that cannot be
// reached or decoded (short header, depth other than 1, 2, 4, 8, 16, 24 or 32, impossible size, file
// too short for its colour table, rows and mask) becomes the error picture and ends the decode: the
// pictures before it stay, none after it is added. When that picture is one skipped before firstPicture,
// the first record takes the error picture. A PNG-compressed picture becomes the error picture and the
// decode goes on with the next one.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

// Pictures firstPicture to lastPicture (1-based; below 1 means the first, and 0 or past the count the
// last); the first of them fills the list's first record.
void DecodeICO(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
