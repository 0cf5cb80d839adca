// The Help menu's pieces: the about box and the manual.
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <vector>

#include "app/UntMain.h"
#include "app/core/CommandLineOptions.h"
#include "dialogs/UntAbout.h"
#include "dialogs/UntManual.h"
#include "framework/fwkDataFile.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "image/fwkImage.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/OpenDocument.h"
#include "support/qt/main_window_fixture.h"

class TestHelp : public QObject {
    Q_OBJECT

    std::vector<QUrl> opened;
    std::vector<MessageBoxRequest> boxes;
    bool openerAnswer = true;

private slots:
    void init()
    {
        opened.clear();
        boxes.clear();
        openerAnswer = true;
        SetDocumentOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openerAnswer;
        });
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return MessageAnswer::Ok;
        });
    }

    void cleanup()
    {
        SetDocumentOpener({});
        SetMessageBoxHandler({});
    }

    void aboutBoxLayout()
    {
        TaboutForm about;
        QCOMPARE(about.windowTitle(), QString("About Marvoke ZEB"));
        QCOMPARE(about.size(), QSize(377, 170));
        QCOMPARE(about.Panel1->size(), QSize(377, 170));
        QCOMPARE(about.btnOK->geometry(), QRect(312, 144, 60, 20));
        QCOMPARE(about.btnOK->text(), QString("OK"));
        QVERIFY(about.mmoChanges->isHidden());
        QVERIFY(about.Label4->isHidden());
        QCOMPARE(about.Label1->text(), QString("Marvoke ZEB"));
        QCOMPARE(about.Label1->font().pixelSize(), 16);
        QVERIFY(about.Label1->font().bold());
        QCOMPARE(about.Label3->text(), QString("Version: 1.1"));
        // The same version as --version prints (and the package carries).
        QCOMPARE("Marvoke ZEB " + about.Label3->text().mid(QString("Version: ").size()) + "\n",
                 QString::fromStdString(VersionText()));
        QCOMPARE(about.Label3->pos(), QPoint(60, 105));
        QCOMPARE(about.Label6->pos(), QPoint(60, 80));
        QCOMPARE(about.Label6->text(), QString(kMakerWebAddress));
        QVERIFY(about.Label6->font().underline());
        QCOMPARE(about.Label6->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!about.Label2->text().isEmpty());
        QVERIFY(!about.Label5->text().isEmpty());

        // The icon comes from the resources compiled into the static windows library.
        QCOMPARE(about.Image1->geometry(), QRect(7, 7, 48, 48));
        QCOMPARE(about.Image1->pixmap().size(), QSize(48, 48));
    }

    void linkCursorIsTheHand()
    {
        TaboutForm about;
        const QCursor cursor = about.Label6->cursor();

        ImageList picture;
        LoadImage(ZEB_SOURCE_DIR "/resources/cursors/aboutfinger.cur", picture);
        const bool decoderReadsCursors = picture && !picture->invalid && picture->width == 32;
        if (!decoderReadsCursors) {
            QCOMPARE(cursor.shape(), Qt::PointingHandCursor);
            return;
        }
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);            // outside the hand
        QCOMPARE(image.pixel(5, 0), qRgba(0, 0, 0, 255));   // the fingertip's outline
        QCOMPARE(image.pixel(5, 1), qRgba(255, 255, 255, 255)); // inside the finger
    }

    // With -logLow the log lists the data files the program opened. The about box decodes its cursor
    // from the program's own bytes, so starting the program and showing the box opens none: no log.
    void aboutBoxWithLogLowWritesNoLog()
    {
        WindowTestHome home(MessageAnswer::No, {"-logLow"});
        const QString log = QString::fromStdString(LogFilePath());
        {
            TmainForm form;
            ShowMainWindow(form);
            QTimer::singleShot(0, form.aboutForm, &QDialog::accept);
            form.About1->trigger();
            QVERIFY(form.aboutForm->isHidden());
        }
        QVERIFY2(!QFile::exists(log), qPrintable(log));

        // The switch is on: a data file that is opened is logged.
        const std::string picture = home.scratch.file("picture.bmp");
        std::ofstream(picture) << "BM";
        const int32_t handle = OpenDataFile(picture);
        QVERIFY(handle > 0);
        CloseDataFile(handle);
        QVERIFY(QFile::exists(log));
    }

    void linkOpensTheWebAddress()
    {
        TaboutForm about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(about.Label6, Qt::RightButton);
        QVERIFY(opened.empty());
        openerAnswer = false; // a failure is not reported
        QTest::mouseClick(about.Label6, Qt::LeftButton);
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0], QUrl(kMakerWebAddress));
        QVERIFY(boxes.empty());
    }

    void okClosesTheBox()
    {
        TaboutForm about;
        QTimer::singleShot(0, &about, [&] { QTest::mouseClick(about.btnOK, Qt::LeftButton); });
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }

    void missingManualShowsTheMessage_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<bool>("message");
        QTest::newRow("missing") << false << true << true;
        QTest::newRow("opened") << true << true << false;
        QTest::newRow("viewer refused") << true << false << true;
    }

    void missingManualShowsTheMessage()
    {
        QFETCH(bool, present);
        QFETCH(bool, openerAnswer);
        QFETCH(bool, message);
        this->openerAnswer = openerAnswer;

        QTemporaryDir folder;
        const std::string path = folder.path().toStdString() + "/Manual.pdf";
        if (present)
            std::ofstream(path) << "%PDF-1.4\n";
        QMainWindow window;
        window.setWindowTitle("Marvoke ZEB - Capitals"); // the title while a quiz is loaded

        OverrideAppFolder(folder.path().toStdString());
        OpenManual(&window);
        OverrideAppFolder("");

        QCOMPARE(opened.size(), size_t(present ? 1 : 0));
        if (present)
            QCOMPARE(opened[0], QUrl::fromLocalFile(QString::fromStdString(path)));
        QCOMPARE(boxes.size(), size_t(message ? 1 : 0));
        if (message) {
            QCOMPARE(boxes[0].parent, &window);
            QCOMPARE(boxes[0].caption, QString("Marvoke ZEB - Capitals"));
            QCOMPARE(boxes[0].text, QString("Unable to open \"Manual.pdf\".  The file may not exist or may be in use "
                                            "by another application."));
            QCOMPARE(boxes[0].icon, MessageIcon::Information);
            QCOMPARE(boxes[0].buttons, MessageButtons::Ok);
        }
    }

    // The real desktop opener with a stand-in xdg-open first on PATH: one that finds a viewer, one that
    // finds none (as xdg-open does when no PDF viewer is installed), and none at all.
    void manualThroughTheDesktopOpener_data()
    {
        QTest::addColumn<QString>("opener"); // the stand-in's last line; empty for no xdg-open
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("waits"); // the stand-in runs on after the verdict, like a viewer kept open
        QTest::newRow("viewer found") << QString("exit 0") << false << false;
        QTest::newRow("no viewer") << QString("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3")
                                   << true << false;
        QTest::newRow("no opener") << QString() << true << false;
        // A verdict within the 3 seconds counts, even when it comes late in them.
        QTest::newRow("no viewer, after a while") << QString("/bin/sleep 1.5; exit 3") << true << false;
        // xdg-open without a recognised desktop runs the viewer and waits for it: it is not killed, and
        // how it ends later is not reported.
        QTest::newRow("opener waits for the viewer") << QString("/bin/sleep 5; : > \"${0%/*}/closed\"; exit 1")
                                                     << false << true;
    }

    void manualThroughTheDesktopOpener()
    {
        QFETCH(QString, opener);
        QFETCH(bool, message);
        QFETCH(bool, waits);
        SetDocumentOpener({});

        QTemporaryDir bin;
        const QString record = bin.filePath("arguments");
        if (!opener.isEmpty())
            QVERIFY(writeStandInOpener(bin, opener));
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path())); // the stand-in uses shell built-ins only

        // Blanks, quotes and shell syntax in the path reach the opener as one unchanged argument.
        QTemporaryDir app(QDir::tempPath() + "/zeb manual 'x' $(false); *-XXXXXX");
        const QString path = app.filePath("Manual.pdf");
        std::ofstream(QFile::encodeName(path).toStdString()) << "%PDF-1.4\n";
        QMainWindow window;
        window.setWindowTitle("Marvoke ZEB");
        OverrideAppFolder(QFile::encodeName(app.path()).toStdString());
        OpenManual(&window);
        OverrideAppFolder("");
        qputenv("PATH", savedPath);

        if (!opener.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.filePath("ended")), 20000);
            QTest::qWait(300); // lets the opener's end reach the window
            QFile recorded(record);
            QVERIFY(recorded.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(recorded.readAll()), "1\n" + path + "\n");
        }
        QCOMPARE(boxes.size(), size_t(message ? 1 : 0));
        if (message) {
            QCOMPARE(boxes[0].caption, QString("Marvoke ZEB"));
            QCOMPARE(boxes[0].text, QString("Unable to open \"Manual.pdf\".  The file may not exist or may be in use "
                                            "by another application."));
        }
        if (waits) {
            QVERIFY(QFile::exists(bin.filePath("closed")));
            QTest::qWait(500); // lets the finished opener's process object go
            QVERIFY(boxes.empty());
        }
    }

    // While the opener decides, the window runs: a key typed meanwhile reaches it at once, not after
    // the opener's verdict, and a refusal that follows still gives the message. The stand-in refuses
    // only once the key has arrived, so a window that waited for it would hear no refusal in time.
    void windowRunsWhileTheOpenerDecides()
    {
        SetDocumentOpener({});
        QTemporaryDir bin;
        QVERIFY(writeStandInOpener(bin, "while [ ! -e \"${0%/*}/typed\" ]; do /bin/sleep 0.05; done; exit 3"));
        const QString typed = bin.filePath("typed");
        QTemporaryDir app;
        std::ofstream(QFile::encodeName(app.filePath("Manual.pdf")).toStdString()) << "%PDF-1.4\n";

        QMainWindow window;
        window.setWindowTitle("Marvoke ZEB - Capitals");
        auto* field = new QLineEdit(&window);
        window.setCentralWidget(field);
        size_t boxesWhenTyped = 99;
        connect(field, &QLineEdit::textChanged, this, [&] {
            boxesWhenTyped = boxes.size();
            QFile(typed).open(QIODevice::WriteOnly);
        });
        // Typed just as the manual is asked for.
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));

        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        OverrideAppFolder(QFile::encodeName(app.path()).toStdString());
        OpenManual(&window);
        OverrideAppFolder("");
        qputenv("PATH", savedPath);

        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), size_t(1), 10000);
        QCOMPARE(field->text(), QString("b"));
        QCOMPARE(boxesWhenTyped, size_t(0));
        QCOMPARE(boxes[0].parent, &window);
        QCOMPARE(boxes[0].caption, QString("Marvoke ZEB - Capitals"));
        QCOMPARE(boxes[0].text, QString("Unable to open \"Manual.pdf\".  The file may not exist or may be in use "
                                        "by another application."));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.filePath("ended")), 10000);
    }

    // A window closed before the opener's refusal gets no message (and nothing touches it).
    void closedWindowHearsNoVerdict()
    {
        SetDocumentOpener({});
        QTemporaryDir bin;
        QVERIFY(writeStandInOpener(bin, "while [ ! -e \"${0%/*}/go\" ]; do /bin/sleep 0.05; done; exit 3"));
        QTemporaryDir app;
        std::ofstream(QFile::encodeName(app.filePath("Manual.pdf")).toStdString()) << "%PDF-1.4\n";

        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        OverrideAppFolder(QFile::encodeName(app.path()).toStdString());
        auto* window = new QMainWindow;
        OpenManual(window);
        OverrideAppFolder("");
        qputenv("PATH", savedPath);

        delete window;
        QFile(bin.filePath("go")).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.filePath("ended")), 10000);
        QTest::qWait(300);
        QVERIFY(boxes.empty());
    }

private:
    // An executable xdg-open in bin that records its arguments, runs body, and marks its end with a file
    // "ended" beside it.
    static bool writeStandInOpener(const QTemporaryDir& bin, const QString& body)
    {
        QFile script(bin.filePath("xdg-open"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(("#!/bin/sh\ntrap ': > \"${0%/*}/ended\"' EXIT\nprintf '%s\\n' \"$#\" \"$1\" > '" +
                      bin.filePath("arguments") + "'\n" + body + "\n")
                         .toUtf8());
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
