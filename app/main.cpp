// Program entry: starts the framework units in their fixed order, creates the windows, runs the message
// loop, and stops the units in reverse order once the main window has closed.
#include <QApplication>
#include <QIcon>
#include <iostream>

#include "app/UntMain.h"
#include "app/core/CommandLineOptions.h"
#include "app/core/ProgramUnits.h"
#include "app/core/QuizCheck.h"
#include "framework/fwkUtilities.h"

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    // "--check QUIZ.zeb" checks a quiz for its author without opening a window.
    if (IsQuizCheckCommand(argc, argv))
        return RunQuizCheckCommand(argc, argv, std::cout);
    // "--help" and "--version" answer on the terminal; a mistyped "--" option ends with a one-line error.
    if (const std::optional<int> status = RunTerminalOption(CommandLineParameters(), std::cout, std::cerr))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(appTitle);
    QApplication::setWindowIcon(QIcon(":/icons/marvoke-zeb-256.png"));
    QGuiApplication::setDesktopFileName("marvoke-zeb");
    StartProgramUnits();
    int exitCode = 0;
    {
        TmainForm mainForm;
        mainForm.show();
        exitCode = QApplication::exec();
    }
    StopProgramUnits();
    return exitCode;
}
