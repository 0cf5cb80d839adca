// Starts the units a decoder needs (data files on an empty temporary data folder, JPEG, GIF, image) and
// stops them again when it goes out of scope, so a test decodes exactly as the program does.
#pragma once

#include "support/scratch_support.h"

class ImageUnitsScope {
public:
    ImageUnitsScope();
    ~ImageUnitsScope();
    ImageUnitsScope(const ImageUnitsScope&) = delete;
    ImageUnitsScope& operator=(const ImageUnitsScope&) = delete;

private:
    ScratchFolder dataFolder_;
};
