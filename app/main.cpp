// Program entry: starts the framework units in their fixed order, creates the windows, runs the message
// loop, and stops the units in reverse order once the main window has closed.
#include <QApplication>
#include <QIcon>
#include <iostream>

#include "app/UntMain.h"
#include "app/core/QuizCheck.h"
#include "framework/fwkDataFile.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

namespace {
void startFrameworkUnits()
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

void stopFrameworkUnits()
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
} // namespace

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    // "--check QUIZ.zeb" checks a quiz for its author without opening a window.
    if (IsQuizCheckCommand(argc, argv))
        return RunQuizCheckCommand(argc, argv, std::cout);

    QApplication app(argc, argv);
    QApplication::setApplicationName(appTitle);
    QApplication::setWindowIcon(QIcon(":/icons/marvoke-zeb-256.png"));
    QGuiApplication::setDesktopFileName("marvoke-zeb");
    startFrameworkUnits();
    int exitCode = 0;
    {
        TmainForm mainForm;
        mainForm.show();
        exitCode = QApplication::exec();
    }
    stopFrameworkUnits();
    return exitCode;
}
