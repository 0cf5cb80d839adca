// The main window's saved placement on the one offscreen screen: a placement from a larger desktop is
// brought back onto the screen, an ordinary one comes back as it was saved.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>

#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "framework/fwkIni.h"
#include "platform/qt/MessageBox.h"
#include "support/scratch_support.h"

class TestPlacement : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchHome> home;

private slots:
    void init()
    {
        home = std::make_unique<ScratchHome>();
        StartProgramUnits();
        // Any box would wait for a click; none is expected.
        SetMessageBoxHandler([](const MessageBoxRequest& request) {
            qWarning("unexpected message box: %s", qPrintable(request.text));
            return MessageAnswer::Ok;
        });
        WriteIniBool("Extension", "Check", false);
    }

    void cleanup()
    {
        SetMessageBoxHandler({});
        StopProgramUnits();
        home.reset();
    }

    void restoredPlacement_data()
    {
        QTest::addColumn<QStringList>("saved"); // Left, Top, Width, Height; empty means not saved
        QTest::addColumn<QString>("touches");   // the frame's edges that end on the screen's edges
        QTest::addColumn<QSize>("size");        // empty: the window's designed size
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QTest::newRow("ordinary") << QStringList{"40", "50", "640", "480"} << "" << QSize(640, 480);
        QTest::newRow("right of and below the screen")
            << QStringList{"5000", "3000", "", ""} << "right bottom" << QSize();
        QTest::newRow("left of and above the screen")
            << QStringList{"-5000", "-3000", "640", "480"} << "left top" << QSize(640, 480);
        QTest::newRow("past the right edge") << QStringList{"300", "20", "640", "480"} << "right" << QSize(640, 480);
        // As for every window: one larger than the screen is held to its size and put at its top left.
        QTest::newRow("larger than the screen") << QStringList{"100", "100", "5000", "4000"} << "left top" << screen;
        QTest::newRow("extreme numbers") << QStringList{"2147483647", "-2147483648", "2147483647", "-5"}
                                         << "left top" << QSize(screen.width(), 400);
    }

    void restoredPlacement()
    {
        QFETCH(QStringList, saved);
        QFETCH(QString, touches);
        QFETCH(QSize, size);
        const char* keys[] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i)
            if (!saved[i].isEmpty())
                WriteIniString("Size", keys[i], saved[i].toStdString());

        // The settings are there before the window is made, as at a start of the program.
        TmainForm form;
        const QSize designed = form.size();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(!form.firstActivate);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = form.frameGeometry();
        QCOMPARE(form.size(), size.isEmpty() ? designed : size);
        if (touches.isEmpty())
            QCOMPARE(form.geometry().topLeft(), QPoint(saved[0].toInt(), saved[1].toInt()));
        if (size.width() < screen.width() && size.height() < screen.height())
            QVERIFY2(screen.contains(frame), qPrintable(QString("frame at %1, %2, %3 x %4")
                                                            .arg(frame.x())
                                                            .arg(frame.y())
                                                            .arg(frame.width())
                                                            .arg(frame.height())));
        QCOMPARE(frame.left() == screen.left(), touches.contains("left"));
        QCOMPARE(frame.top() == screen.top(), touches.contains("top"));
        QCOMPARE(frame.right() == screen.right(), touches.contains("right"));
        QCOMPARE(frame.bottom() == screen.bottom(), touches.contains("bottom"));
        QVERIFY(form.close());
    }
};

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
