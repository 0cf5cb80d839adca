// Baseline JPEG decoder: SOF0 files with Huffman coding into the caller's imageData record. The
// reconstruction follows a fixed integer arithmetic exactly; tables are built by StartImageJPG.
#pragma once

#include "image/fwkImage.h"

void StartImageJPG();
void StopImageJPG();
void DecodeJPEG(const std::string& fileName, imageData*& list);
