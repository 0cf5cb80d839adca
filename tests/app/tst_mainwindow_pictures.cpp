// The main window with its other parts wired in: question pictures in the frame, picture links in the
// transcript, and the menu commands that open the other windows.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/AnswerPanel.h"
#include "app/PictureLinks.h"
#include "framework/qt/ScreenCursor.h"
#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "app/core/RandomSource.h"
#include "dialogs/UntAbout.h"
#include "dialogs/UntExtensionCheck.h"
#include "framework/fwkDataFile.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "framework/qt/fwkPaintBox.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"
#include "performance/UntPerformance.h"
#include "framework/FileAssociation.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/OpenDocument.h"
#include "support/qt/main_window_fixture.h"

namespace fs = std::filesystem;

namespace {
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 160, 0);

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A 2 x 2 picture of one colour as a 24-bit BMP (rows padded to 4 bytes).
std::string bmp24(QRgb colour)
{
    std::string pixels;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x)
            pixels += {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour))};
        pixels += std::string(2, '\0');
    }
    std::string s = "BM";
    put32(s, uint32_t(54 + pixels.size()));
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, 2);
    put32(s, 2);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, uint32_t(pixels.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    return s + pixels;
}

// The same as an uncompressed true-colour TGA.
std::string tga24(QRgb colour)
{
    std::string s = {0, 0, 2, 0, 0, 0, 0, 0};
    put16(s, 0);
    put16(s, 0);
    put16(s, 2);
    put16(s, 2);
    s += {24, 0};
    for (int i = 0; i < 4; ++i)
        s += {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour))};
    return s;
}
} // namespace

class TestMainWindowPictures : public QObject {
    Q_OBJECT

private:
    std::optional<WindowTestHome> home;
    fs::path data, config;
    std::unique_ptr<TmainForm> form;
    ScriptedRandomSource* random = nullptr;

    void makeForm() { ShowNewMainWindow(form, &random); }

    // The colour in the middle of the picture frame as the window shows it.
    QRgb frameCentreColour() const
    {
        const QImage shown = form->pnlResize->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grab has the screen's pixels; the geometry is in the window's.
        return shown.pixel((QPointF(form->bvlImage->geometry().center()) * shown.devicePixelRatio()).toPoint());
    }

    // Where the transcript shows the character `offset` places into the first occurrence of `text`.
    QPoint pointInText(const QString& text, int offset) const
    {
        QTextCursor at = form->edtQuestions->document()->find(text);
        if (at.isNull())
            return {-1, -1};
        at.setPosition(at.selectionStart() + offset);
        return form->edtQuestions->cursorRect(at).center();
    }

    void answerFirst()
    {
        QTest::mousePress(form->pnlAnswer[0], Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(form->pnlAnswer[0], Qt::LeftButton, {}, QPoint(3, 3));
    }

    // Closes the next modal window once it is up; `seen` receives it.
    void closeNextModal(QPointer<QWidget>& seen)
    {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, &seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            seen = modal;
            poll->deleteLater();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll->start(10);
    }

private slots:
    void init()
    {
        home.emplace(MessageAnswer::Yes);
        data = home->scratch.dataHome();
        config = home->scratch.configHome();
        SetHandCursor(false);
    }

    void cleanup()
    {
        if (form) {
            form->close();
            form.reset();
        }
        SetHandCursor(false);
        home.reset();
    }

    void picturesLinksAndTheInvalidMessage()
    {
        const fs::path quizFolder = home->scratch.path() / "quiz";
        writeFile(quizFolder / "red.bmp", bmp24(kRed));
        writeFile(quizFolder / "green.tga", tga24(kGreen));
        writeFile(quizFolder / "pictures.zeb", "Which colour? [Image:red.bmp] (first)\n2\nRed\nBlue\n\n"
                                               "And now? [Image:green.tga]\n2\nGreen\nRed\n\n"
                                               "And this? [Image:Sub Dir\\Lost Pic.BMP]\n2\nNone\nSome\n");
        makeForm();
        for (int i = 0; i < 3; ++i)
            QueueDrawsInFileOrder(*random);
        form->LoadQuizFile((quizFolder / "pictures.zeb").string());
        QVERIFY(home->boxes.isEmpty());

        // The BMP fills the square frame.
        QCOMPARE(form->currentQuiz.imageName, std::string("red.bmp"));
        QVERIFY(!form->bvlImage->isHidden());
        QVERIFY(form->lblInvalidImage->isHidden());
        QTRY_COMPARE(frameCentreColour(), kRed);

        // The hand over the blue tag, the default over black text.
        const QImage shown =
            form->edtQuestions->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPoint onLink(-1, -1);
        for (int y = 0; y < shown.height() && onLink.x() < 0; ++y)
            for (int x = 0; x < shown.width() && onLink.x() < 0; ++x)
                if (shown.pixel(x, y) == kPictureLinkColour)
                    onLink = (QPointF(x, y) / shown.devicePixelRatio()).toPoint();
        QVERIFY2(onLink.x() >= 0, "the tag is drawn in pure blue");
        const QPoint onBlack = pointInText("Which", 2);
        QTest::mouseMove(form->edtQuestions->viewport(), onLink);
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::HandPoint);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QTest::mouseMove(form->edtQuestions->viewport(), onBlack);
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::Default);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        // The TGA of the next question.
        answerFirst();
        QCOMPARE(form->currentQuiz.imageName, std::string("green.tga"));
        QTRY_COMPARE(frameCentreColour(), kGreen);

        // A missing picture: the message with the name as the tag has it.
        answerFirst();
        QCOMPARE(form->currentQuiz.imageName, std::string("Sub Dir\\Lost Pic.BMP"));
        QTRY_VERIFY(form->lblInvalidImage->isVisible());
        QCOMPARE(form->lblInvalidImage->text(),
                 QString("The following image is invalid or could not be found: Sub Dir\\Lost Pic.BMP"));

        // A click into the first question's tag shows its picture again.
        const QPoint inFirstTag = pointInText("[Image:red.bmp]", 9);
        QVERIFY(form->edtQuestions->viewport()->rect().contains(inFirstTag));
        QTest::mouseClick(form->edtQuestions->viewport(), Qt::LeftButton, {}, inFirstTag);
        QTRY_COMPARE(form->currentQuiz.imageName, std::string("red.bmp"));
        QTRY_VERIFY(form->lblInvalidImage->isHidden());
        QTRY_COMPARE(frameCentreColour(), kRed);
        // ...and the second's, the TGA.
        QTest::mouseClick(form->edtQuestions->viewport(), Qt::LeftButton, {}, pointInText("[Image:green.tga]", 9));
        QTRY_COMPARE(form->currentQuiz.imageName, std::string("green.tga"));
        QTRY_COMPARE(frameCentreColour(), kGreen);
        QVERIFY(form->QuizRunInProgress()); // the third question is still open
    }

    void menuCommandsOpenTheOtherWindows()
    {
        makeForm();

        QCOMPARE(form->Performance1->text(), QString("Performance..."));
        QPointer<QWidget> seen;
        closeNextModal(seen);
        form->Performance1->trigger();
        QVERIFY(seen);
        QCOMPARE(seen.data(), static_cast<QWidget*>(form->performanceForm));
        QVERIFY(!form->performanceForm->isVisible());

        QCOMPARE(form->About1->text(), QString("&About..."));
        seen = nullptr;
        closeNextModal(seen);
        form->About1->trigger();
        QVERIFY(seen);
        QCOMPARE(seen.data(), static_cast<QWidget*>(form->aboutForm));
        QVERIFY(!form->aboutForm->isVisible());

        // No manual in the (scratch) application folder: the message, and nothing opened.
        QCOMPARE(form->Manual1->text(), QString("&Manual..."));
        form->Manual1->trigger();
        QVERIFY(home->opened.isEmpty());
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].caption, QString("Marvoke ZEB"));
        QCOMPARE(home->boxes[0].text, QString("Unable to open \"Manual.pdf\".  The file may not exist or may be in use "
                                        "by another application."));
        QCOMPARE(home->boxes[0].icon, MessageIcon::Information);

        // With nothing defined the check registers without asking. The start-up check did so already, so
        // its files are removed first.
        fs::remove_all(data / "mime");
        fs::remove_all(data / "applications");
        fs::remove(config / "mimeapps.list");
        QCOMPARE(form->CheckFileExtensions1->text(), QString("&Check File Extensions"));
        form->CheckFileExtensions1->trigger();
        QTRY_VERIFY(fs::exists(data / "mime" / "packages" / kQuizMimePackage));
        QTRY_VERIFY(!form->tmrExtensionCheck->isActive());
        QVERIFY(fs::exists(data / "applications" / kQuizDesktopEntry));
        QVERIFY(fs::exists(config / "mimeapps.list"));
        QCOMPARE(ReadFileAssociation(FileAssociationFoldersFromEnvironment()), FileAssociationState::Ours);
        QCOMPARE(home->boxes.size(), 1);
        QVERIFY(!form->frmExtensionCheck || !form->frmExtensionCheck->isVisible());
    }
};

QTEST_MAIN(TestMainWindowPictures)
#include "tst_mainwindow_pictures.moc"
