/*
 * Starts the units in order and stops them in reverse; the data folder, being a member, outlives
 * the stop.
 */
#include "image_units_support.h"

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

ImageUnitsScope::ImageUnitsScope()
{
    StartDataFileAt(dataFolder_.folder());
    StartImageJPG();
    StartImageGIF();
    StartImage();
}

ImageUnitsScope::~ImageUnitsScope()
{
    StopImage();
    StopImageGIF();
    StopImageJPG();
    StopDataFile();
}
