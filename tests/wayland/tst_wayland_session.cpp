// The main window on whatever platform the run was started with (offscreen in the suite; a Wayland
// compositor under wayland-session.sh): the sample quiz opened, every question answered with the keyboard,
// the attempt recorded in performance.dat, and the window closed without a question.
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "performance/core/PerformanceFile.h"
#include "support/qt/main_window_fixture.h"

class TestWaylandSession : public QObject {
    Q_OBJECT

private slots:
    void sampleQuizAnsweredWithTheKeyboard()
    {
        // The script reads this line to know the run was not quietly moved to another platform.
        qInfo("platform: %s", qPrintable(QGuiApplication::platformName()));
        WindowTestHome home(MessageAnswer::No);
        const std::filesystem::path recorded = PerformanceDataPath();
        QVERIFY(!std::filesystem::exists(recorded));
        {
            TmainForm form;
            ShowMainWindow(form);
            // A compositor without input devices never gives a window the keyboard focus; the answer keys
            // work in the active window only, so the window is made active on Qt's side there.
            if (!form.isActiveWindow())
                QApplication::setActiveWindow(&form);
            QTRY_VERIFY(form.isActiveWindow());
            form.LoadQuizFile(ZEB_SOURCE_DIR "/examples/general-knowledge.zeb");
            QVERIFY(home.boxes.isEmpty());
            QVERIFY(form.QuizRunInProgress());
            // The letter of the right answer, so the run ends whether or not wrong answers are asked again.
            for (int asked = 0; asked < 100 && form.QuizRunInProgress(); ++asked) {
                int right = 0;
                while (right + 1 < int(form.pnlAnswer.size()) && form.pnlAnswer[size_t(right)]->tag != 1)
                    ++right;
                QTest::keyClick(&form, Qt::Key(Qt::Key_A + right));
            }
            QVERIFY(!form.QuizRunInProgress());
            QVERIFY(form.close());
        }
        std::ifstream in(recorded, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        QVERIFY2(text.str().find("general-knowledge") != std::string::npos, text.str().c_str());
    }
};

QTEST_MAIN(TestWaylandSession)
#include "tst_wayland_session.moc"
