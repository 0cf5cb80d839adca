// GIF decoder: the first image of a GIF87a/GIF89a file into the caller's imageData record.
#pragma once

#include "image/fwkImage.h"

void StartImageGIF();
void StopImageGIF();
void DecodeGIF(const std::string& fileName, imageData*& list);
