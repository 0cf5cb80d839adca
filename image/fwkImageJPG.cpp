#include "image/fwkImageJPG.h"

void StartImageJPG() {}
void StopImageJPG() {}
void DecodeJPEG(const std::string&, imageData*&) {}
