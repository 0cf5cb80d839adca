// Every window and timer that writes settings, against a settings store that refuses every write (a
// folder or a read-only file where settings.ini should be): each shows the general error box and the
// program goes on, with a quiz in progress kept.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/UntMain.h"
#include "dialogs/UntAbout.h"
#include "dialogs/UntExtensionCheck.h"
#include "framework/fwkFile.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "framework/fwkUtilities.h"
#include "performance/UntPerformance.h"
#include "platform/qt/MessageBox.h"
#include "support/qt/main_window_fixture.h"

namespace fs = std::filesystem;

namespace {
const std::string kQuiz = std::string(ZEB_FIXTURES_DIR) + "/quiz/three-questions.zeb";
const std::string kStoredSettings = "[Size]\r\nLeft=10\r\n";

// Presses Escape in the modal window once it shows; the window must have come up by then.
void escapeWhenShown(QWidget* window)
{
    QTimer::singleShot(0, window, [window] {
        QVERIFY(window->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
    });
}
} // namespace

class SettingsRefusedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(appTitle);
    }

    void init() { home.emplace(MessageAnswer::Yes); }

    void cleanup()
    {
        if (form)
            form->close();
        form.reset();
        home.reset();
    }

    void performanceWindowClose_data() { refusals(); }
    void performanceWindowClose()
    {
        makeForm();
        form->LoadQuizFile(kQuiz);
        QVERIFY(form->QuizRunInProgress());
        refuseSettings();
        escapeWhenShown(form->performanceForm);
        form->Performance1Click();
        QVERIFY(!form->performanceForm->isVisible());
        checkOneRefusal(form->performanceForm);
        QVERIFY(form->isVisible());
        QVERIFY(form->QuizRunInProgress());
        checkSettingsUnchanged();
    }

    // The main window's placement, option and recent file list: one box, and the window closes.
    void mainWindowClose_data() { refusals(); }
    void mainWindowClose()
    {
        makeForm();
        form->LoadQuizFile(kQuiz);
        QCOMPARE(HistoryFileCount(), 1);
        refuseSettings();
        QVERIFY(form->close());
        QVERIFY(!home->boxes.isEmpty());
        QCOMPARE(home->boxes.takeFirst().buttons, MessageButtons::YesNo); // leaving the quiz in progress
        checkOneRefusal(form.get());
        QVERIFY(!form->isVisible());
        checkSettingsUnchanged();
    }

    // The association prompt's check box is stored when the prompt is answered; refused, the check ends
    // there, from the timer that ran it.
    void associationPrompt_data() { refusals(); }
    void associationPrompt()
    {
        makeOtherProgramHoldTheQuizType();
        makeForm();
        refuseSettings();
        answerPromptWhenShown();
        form->CheckFileExtensions1Click();
        QTRY_VERIFY(promptAnswered);
        QTRY_VERIFY(!form->tmrExtensionCheck->isActive());
        checkOneRefusal(form.get());
        QVERIFY(!form->frmExtensionCheck->isVisible());
        checkSettingsUnchanged();
    }

    // Every window of the program opened and closed in turn, the option turned over, and the main window
    // closed last: one box for each settings write, and the program is there to the end.
    void everyWindowCloses()
    {
        makeOtherProgramHoldTheQuizType();
        makeForm();
        form->LoadQuizFile(kQuiz);
        refuseSettings();
        const QString refusal = QString::fromStdString("Unable to write to " + IniFilePath());

        escapeWhenShown(form->performanceForm);
        form->Performance1Click();
        QCOMPARE(home->boxes.size(), 1);

        escapeWhenShown(form->aboutForm);
        form->About1Click();
        QVERIFY(!form->aboutForm->isVisible());
        QCOMPARE(home->boxes.size(), 1); // the about box stores nothing

        answerPromptWhenShown();
        form->CheckFileExtensions1Click();
        QTRY_VERIFY(promptAnswered);
        QTRY_VERIFY(!form->tmrExtensionCheck->isActive());
        QCOMPARE(home->boxes.size(), 2);

        const bool reask = form->reaskUntilCorrect;
        form->AskQuestionsUntilCorrect1->trigger();
        QCOMPARE(form->reaskUntilCorrect, !reask);
        QCOMPARE(home->boxes.size(), 2); // stored when the main window closes
        QVERIFY(form->QuizRunInProgress());

        QVERIFY(form->close());
        // The confirmation to leave the quiz in progress, then the refusal.
        QCOMPARE(home->boxes.size(), 4);
        QCOMPARE(home->boxes[2].buttons, MessageButtons::YesNo);
        for (int i : {0, 1, 3}) {
            QCOMPARE(home->boxes[i].text, refusal);
            QCOMPARE(home->boxes[i].icon, MessageIcon::Error);
        }
        checkSettingsUnchanged();
        QVERIFY(QCoreApplication::instance());
        QTest::qWait(10); // the event loop still runs
    }

private:
    void refusals()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("settings.ini is a folder") << true;
        QTest::newRow("settings.ini is read-only") << false;
    }

    void makeForm()
    {
        form = std::make_unique<TmainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!form->firstActivate);
        // The check the first activation starts: nothing holds the quiz type, or another program does
        // and the prompt is answered.
        if (form->frmExtensionCheck->isVisible() || form->tmrExtensionCheck->isActive()) {
            answerPromptWhenShown();
            QTRY_VERIFY(!form->tmrExtensionCheck->isActive());
            QTRY_VERIFY(!form->frmExtensionCheck->isVisible());
        }
        home->boxes.clear();
    }

    // From now on every settings write is refused: a folder in the file's place, or a read-only file
    // (refused even for root).
    void refuseSettings()
    {
        const bool folder = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()).contains("folder") : true;
        const std::string path = IniFilePath();
        std::error_code ignored;
        fs::remove(path, ignored);
        if (folder) {
            QVERIFY(fs::create_directories(fs::path(path) / "inside"));
        } else {
            QVERIFY(ReplaceFile(path, kStoredSettings));
            QCOMPARE(::chmod(path.c_str(), 0444), 0);
        }
    }

    void checkSettingsUnchanged()
    {
        const std::string path = IniFilePath();
        if (fs::is_directory(path)) {
            QVERIFY(fs::exists(fs::path(path) / "inside"));
            return;
        }
        std::string bytes;
        QCOMPARE(ReadWholeFile(path, 1 << 20, bytes), FileReadResult::Ok);
        QCOMPARE(bytes, kStoredSettings);
    }

    void checkOneRefusal(QWidget* parent)
    {
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].caption, QString("Marvoke ZEB"));
        QCOMPARE(home->boxes[0].text, QString::fromStdString("Unable to write to " + IniFilePath()));
        QCOMPARE(home->boxes[0].icon, MessageIcon::Error);
        QCOMPARE(home->boxes[0].buttons, MessageButtons::Ok);
        QCOMPARE(home->boxes[0].parent, parent);
    }

    void makeOtherProgramHoldTheQuizType()
    {
        const fs::path config = home->scratch.configHome();
        fs::create_directories(config);
        std::ofstream(config / "mimeapps.list", std::ios::binary)
            << "[Default Applications]\napplication/x-marvoke-zeb=other-quiz-program.desktop\n";
    }

    // Answers the association prompt with No once it shows, after clearing its check box.
    void answerPromptWhenShown()
    {
        promptAnswered = false;
        auto* watch = new QTimer(form.get());
        watch->setInterval(10);
        connect(watch, &QTimer::timeout, watch, [this, watch] {
            TfrmExtensionCheck* prompt = form->frmExtensionCheck;
            if (!prompt->isVisible())
                return;
            watch->stop();
            watch->deleteLater();
            prompt->chkAlways->setChecked(false);
            QTest::mouseClick(prompt->btnNo, Qt::LeftButton);
            promptAnswered = true;
        });
        watch->start();
    }

    std::optional<WindowTestHome> home;
    std::unique_ptr<TmainForm> form;
    bool promptAnswered = false;
};

QTEST_MAIN(SettingsRefusedTest)
#include "tst_settings_refused.moc"
