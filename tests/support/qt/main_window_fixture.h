// The program's units in a home of their own, as the window tests need them: a scratch home (HOME, the XDG
// folders, an application folder), a PATH without the desktop database tools, the command line of the
// built program, every message box recorded and answered, and every document recorded instead of opened.
// Make one in a test's init() and drop it in cleanup(); ShowMainWindow shows a main window the way the
// program's first activation does.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/MessageBox.h"
#include "support/scratch_support.h"

class ScriptedRandomSource;
class TmainForm;

class WindowTestHome {
public:
    // The default answer to a Yes/No box once `answers` has run out; OK boxes are always answered OK.
    explicit WindowTestHome(MessageAnswer yesNoDefault = MessageAnswer::No,
                            const std::vector<std::string>& parameters = {});
    ~WindowTestHome();
    WindowTestHome(const WindowTestHome&) = delete;
    WindowTestHome& operator=(const WindowTestHome&) = delete;

    ScratchHome scratch;
    QList<MessageBoxRequest> boxes;
    QList<MessageAnswer> answers; // given to the boxes in turn
    QList<QUrl> opened;

private:
    QByteArray savedPath_;
};

// The units the performance window needs (log, utilities, settings) started in a scratch home; every message
// box is recorded, a Yes/No box answered with yesNoAnswer and any other with OK.
class PerformanceTestHome {
public:
    explicit PerformanceTestHome(MessageAnswer yesNoAnswer);
    ~PerformanceTestHome();
    PerformanceTestHome(const PerformanceTestHome&) = delete;
    PerformanceTestHome& operator=(const PerformanceTestHome&) = delete;

    ScratchHome scratch;
    std::vector<MessageBoxRequest> boxes;
    MessageAnswer yesNoAnswer;
};

// The command line of the built program with these parameters.
void SetProgramCommandLine(const std::vector<std::string>& parameters = {});

// Shows the window and waits until its first activation is over, with the association check it starts.
void ShowMainWindow(TmainForm& form);

// Makes `form` a new main window that draws from a scripted random source (every draw 0 until others are
// queued; `random`, when given, is pointed at it) and shows it with ShowMainWindow.
void ShowNewMainWindow(std::unique_ptr<TmainForm>& form, ScriptedRandomSource** random = nullptr);

// Closes a test's main window, if it has one, answering Yes to whatever it asks on the way out, then
// drops the window and the home.
void CloseMainWindowAndHome(std::unique_ptr<TmainForm>& form, std::optional<WindowTestHome>& home);

// The draws that ask one question with its answers in file order: `start` picks where the walk for an
// unsettled question begins, then four exchanges of the first two answers undo each other.
void QueueDrawsInFileOrder(ScriptedRandomSource& random, int32_t start = 0);
