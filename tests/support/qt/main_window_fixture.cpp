/*
 * Sets up homes whose lambdas stand in for the message box and document handlers, and drives a
 * main window inside them. Both handlers capture `this`, so each destructor clears them before it
 * stops the units and the recording lists go. A window lives inside its home: it is shown after
 * the home is made and destroyed before it.
 */
#include "support/qt/main_window_fixture.h"

#include <QTest>
#include <QTimer>

#include <utility>

#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "app/core/RandomSource.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "platform/qt/OpenDocument.h"

void SetProgramCommandLine(const std::vector<std::string>& parameters)
{
    SetCommandLine(std::string(ZEB_BINARY_DIR) + "/marvoke-zeb", parameters);
}

WindowTestHome::WindowTestHome(MessageAnswer yesNoDefault, const std::vector<std::string>& parameters)
    : savedPath_(qgetenv("PATH"))
{
    // No desktop database tool runs when a test registers the quiz file type.
    qputenv("PATH", QByteArray::fromStdString(scratch.file("no-tools")));
    // Must follow the construction of `scratch`, whose own constructor sets a command line without
    // parameters.
    SetProgramCommandLine(parameters);
    StartProgramUnits();
    // A queued answer goes to the next box of whatever kind; the defaults apply only to an empty
    // queue.
    SetMessageBoxHandler([this, yesNoDefault](const MessageBoxRequest& request) {
        boxes << request;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.buttons == MessageButtons::YesNo ? yesNoDefault : MessageAnswer::Ok;
    });
    SetDocumentOpener([this](const QUrl& url) {
        opened << url;
        return true;
    });
}

WindowTestHome::~WindowTestHome()
{
    SetDocumentOpener({});
    SetMessageBoxHandler({});
    StopProgramUnits();
    qputenv("PATH", savedPath_);
}

PerformanceTestHome::PerformanceTestHome(MessageAnswer answer) : yesNoAnswer(answer)
{
    // Started in this order and stopped in reverse by the destructor.
    StartLog();
    StartUtilities();
    StartIni();
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return request.buttons == MessageButtons::YesNo ? yesNoAnswer : MessageAnswer::Ok;
    });
}

PerformanceTestHome::~PerformanceTestHome()
{
    SetMessageBoxHandler({});
    StopIni();
    StopUtilities();
    StopLog();
}

void ShowMainWindow(TmainForm& form)
{
    form.show();
    // A failing check returns from this function only, so the caller runs on with the failure
    // recorded.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(!form.firstActivate);
    // The check that runs on start is over before a test asks for anything.
    QTRY_VERIFY(!form.tmrExtensionCheck->isActive());
}

void ShowNewMainWindow(std::unique_ptr<TmainForm>& form, ScriptedRandomSource** random)
{
    form = std::make_unique<TmainForm>();
    auto source = std::make_unique<ScriptedRandomSource>();
    if (random)
        *random = source.get();
    form->SetRandomSource(std::move(source));
    ShowMainWindow(*form);
}

void CloseMainWindowAndHome(std::unique_ptr<TmainForm>& form, std::optional<WindowTestHome>& home)
{
    if (form) {
        // Replaces answers a test left unused, so that the first box met on closing gets Yes.
        home->answers = {MessageAnswer::Yes};
        form->close();
        form.reset();
    }
    home.reset();
}

void QueueDrawsInFileOrder(ScriptedRandomSource& random, int32_t start)
{
    // With `start` 0 the ten draws are 0, 1, 0, 1, 0, 1, 0, 1, 0, 1.
    for (int32_t draw : {start, 1, 0, 1, 0, 1, 0, 1, 0, 1})
        random.Queue(draw);
}
