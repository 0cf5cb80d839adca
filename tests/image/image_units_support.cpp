#include "image_units_support.h"

#include <atomic>
#include <filesystem>

#include <unistd.h>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

ImageUnitsScope::ImageUnitsScope()
{
    static std::atomic<int> scopeCounter{0};
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error) /
                        ("zeb-image-test-" + std::to_string(::getpid()) + "-" + std::to_string(++scopeCounter));
    std::filesystem::create_directories(folder, error);
    dataFolder_ = folder.string() + "/";
    StartDataFileAt(dataFolder_);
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
    std::error_code error;
    std::filesystem::remove_all(dataFolder_, error);
}
