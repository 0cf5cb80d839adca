/*
 * Brings the framework units up one after another and takes them down in exactly the reverse
 * order, so each stops only after those started later have stopped, the log last.
 */
#include "app/core/ProgramUnits.h"

#include "framework/fwkDataFile.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

void StartProgramUnits()
{
    StartLog();
    StartDataFile();
    StartUtilities();
    StartImageJPG();
    StartImageGIF();
    StartImage();
    StartIni();
    StartHistory();
}

void StopProgramUnits()
{
    StopHistory();
    StopIni();
    StopImage();
    StopImageGIF();
    StopImageJPG();
    StopUtilities();
    StopDataFile();
    StopLog();
}
