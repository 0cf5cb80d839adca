#include "image/fwkImageGIF.h"

void StartImageGIF() {}
void StopImageGIF() {}
void DecodeGIF(const std::string&, imageData*&) {}
