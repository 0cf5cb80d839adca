// Drives the real main window offscreen: loads fixture quizzes, presses the answer panels and reads the
// transcript, the status bar, the caption and the files written.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "app/core/RandomSource.h"
#include "framework/fwkDataFile.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"
#include "performance/core/PerformanceAppend.h"
#include "platform/qt/MessageBox.h"
#include "support/qt/main_window_fixture.h"

namespace {
// Ends in a slash so that fixture names can be appended directly; the picture test also compares
// the image's folder with it as it stands.
const std::string kFixtures = std::string(ZEB_FIXTURES_DIR) + "/quiz/";

// Binary mode keeps the CR LF pairs that the performance record is compared by. A file that can't
// be opened reads as an empty string, so the comparison fails instead of the test throwing.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode writes the bytes unchanged, NUL and invalid UTF-8 included. The stream is a
// temporary, so the file is flushed and closed before the next statement loads it.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

} // namespace

// Each test starts with a fresh home from init() and builds the window itself, so settings,
// command line and program folder can be set up first. Draws are queued ahead of the load or click
// that uses them: one QueueDrawsInFileOrder call serves one question, its number choosing among
// the questions left. Answers in file order put the right one of three-questions.zeb on panel A,
// so click(0) is right and click(1) wrong. What closing writes is read after the form is gone, and
// a second form stands for the next start.
class TestMainForm : public QObject {
    Q_OBJECT

private:
    // Optional so that init() and cleanup() can build and drop it around each test. Declared
    // before the form, so the form would also be destroyed first.
    std::optional<WindowTestHome> home; // boxes are answered in turn from home->answers, then Ok / No
    // Tests reset it themselves to act out the end of the program and may leave it null for
    // cleanup().
    std::unique_ptr<TmainForm> form;
    // Not owned: the source belongs to the form, so this pointer is good only until form.reset()
    // and has to be set again by makeForm(). Tests that build the form by hand leave it alone.
    ScriptedRandomSource* random = nullptr;

    // Asked for at each call, because the user data folder belongs to the home of the running
    // test.
    std::string performanceFile() const { return GetUserDataFolder() + "performance.dat"; }

    // For tests that can queue their draws after the window is up. Where showing the window
    // already loads a quiz, the form is built by hand with its draws queued before show().
    void makeForm() { ShowNewMainWindow(form, &random); }

    // 0 to 5 for the panels A to F, whether the current question uses them or not.
    TAnswerPanel* panel(int i) const { return form->pnlAnswer[size_t(i)]; }
    // toPlainText() joins the paragraphs with '\n', which is why the expected texts hold no CR.
    QString transcript() const { return form->edtQuestions->toPlainText(); }
    // The folder the Open dialog shows when it opens; the dialog is then cancelled.
    QString openDialogFolder()
    {
        // Filled from inside the dialog's own event loop; capturing it by reference works because
        // trigger() returns only once the dialog has closed.
        QString folder;
        // Has to be set before trigger(), which blocks while the dialog is open: the zero timer
        // then fires in the dialog's event loop, when it is the active modal widget.
        QTimer::singleShot(0, this, [&folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The canonical path resolves links, so a scratch folder reached through one still
            // compares equal to the expected folder.
            folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
            // Ends the modal loop; without it trigger() would never return.
            dialog->reject();
        });
        form->OpenQuiz1->trigger();
        return folder;
    }
    // Lays out the program's folder as an install does, with or without the sample quizzes beside it;
    // gives the samples' folder.
    std::string installProgram(bool withSamples)
    {
        // The two folders keep the relation of an installed tree: from usr/lib/marvoke-zeb the
        // samples are reached through usr/share.
        const std::string programFolder = home->scratch.file("usr/lib/marvoke-zeb");
        const std::string samples = home->scratch.file("usr/share/marvoke-zeb/examples");
        std::filesystem::create_directories(programFolder);
        if (withSamples)
            std::filesystem::create_directories(samples);
        // Has to come before the form is built, since the placeholder text of the new window
        // already depends on it.
        OverrideAppFolder(programFolder);
        // The path is returned even if the folder was not made, so a test can check that it is not
        // mentioned. The slash matches the way the placeholder writes it.
        return samples + '/';
    }
    // The texts in display order: 0 question, 1 correct, 2 incorrect, 3 score. Tests index the
    // list by these positions.
    QStringList status() const
    {
        QStringList texts;
        for (QLabel* label : form->statusPanels)
            texts << label->text();
        return texts;
    }
    void click(int i, Qt::MouseButton button = Qt::LeftButton)
    {
        // Press and release fall on the same point inside the panel. Both are needed, because the
        // answer counts on release and only if the mouse is still over the panel.
        QTest::mousePress(panel(i), button, {}, QPoint(3, 3));
        QTest::mouseRelease(panel(i), button, {}, QPoint(3, 3));
    }
    // The character format of the first fragment that holds `text`.
    QTextCharFormat formatOf(const QString& text) const
    {
        // A fragment is a run of one format, so text that crosses a change of format is not found.
        // The match is case-sensitive: "Correct - Two" can't match inside an "Incorrect" line.
        for (QTextBlock block = form->edtQuestions->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text().contains(text))
                    return it.fragment().charFormat();
        // No single fragment holds the text: a default format with no properties set.
        return {};
    }

private slots:
    // With No as the fallback, a test that forgets to queue an answer leaves a run in progress as
    // it was; those that want to go on put Yes in home->answers.
    void init() { home.emplace(MessageAnswer::No); }

    // Runs after failed tests too, and has to accept a form that the test has already reset.
    void cleanup() { CloseMainWindowAndHome(form, home); }

    void createdWindow()
    {
        makeForm();
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB"));
        QCOMPARE(form->pnlResize->size(), QSize(605, 371));
        QCOMPARE(form->StatusBar1->height(), 19);
        QCOMPARE(form->font().family(), QString("Calibri"));
        QCOMPARE(form->font().pixelSize(), 13);
        QVERIFY(form->AskQuestionsUntilCorrect1->isChecked());
        // The recent entries exist from the start and are only hidden while the list is empty.
        for (QAction* item : form->FileHistory)
            QVERIFY(!item->isVisible());
        QVERIFY(!form->FileHistoryDash->isVisible());
        for (int i = 0; i < 6; ++i)
            QVERIFY(panel(i)->isHidden());
        QCOMPARE(status(), (QStringList{"Question:", "Correct:", "Incorrect:", "Score:"}));
        QVERIFY(form->bvlImage->isHidden());
        // The height of 371 less 150 for the answer strip and its gaps gives 221; with no picture
        // the text takes the full width.
        QCOMPARE(form->edtQuestions->geometry(), QRect(7, 7, 591, 221));
        QCOMPARE(form->pnlAnswers->geometry(), QRect(7, 234, 592, 131));

        QStringList captions;
        // Walks the bar in order, each menu's caption followed by its items. Hidden actions are
        // listed too, so the unused recent entries show up as the four empty captions, with their
        // hidden separator among the dashes.
        for (QAction* action : form->menuBar()->actions()) {
            captions << action->text();
            if (action->menu())
                for (QAction* item : action->menu()->actions())
                    captions << (item->isSeparator() ? QString("-") : item->text());
        }
        QCOMPARE(captions, (QStringList{"&File", "&Open Quiz...", "&Review Missed Questions", "Performance...", "-",
                                        "&Ask Questions Until Correct", "-", "&Check File Extensions", "-", "", "",
                                        "", "", "-", "E&xit", "&Help", "&Manual...", "&About..."}));
        QVERIFY(form->tmrExtensionCheck->interval() == 50);
    }

    // With the option off a wrong answer is not asked again, so the run ends after exactly three
    // answers.
    void threeQuestionsOptionOff()
    {
        makeForm();
        // The option starts checked, so one trigger turns it off. It is done before the load, so
        // the whole run goes by it.
        form->AskQuestionsUntilCorrect1->trigger();
        QVERIFY(!form->reaskUntilCorrect);
        QVERIFY(!form->AskQuestionsUntilCorrect1->isChecked());
        // One set of draws for each of the three questions; 0 takes the first of those left each
        // time, which keeps file order.
        for (int32_t start : {0, 0, 0})
            QueueDrawsInFileOrder(*random, start);
        const std::string path = kFixtures + "three-questions.zeb";
        form->LoadQuizFile(path);
        QVERIFY(home->boxes.isEmpty());
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - three-questions"));
        QCOMPARE(panel(0)->text(), QString("    A) Two"));
        QCOMPARE(panel(1)->text(), QString("    B) Three"));
        QVERIFY(panel(2)->isHidden());
        // The strip is 131 high; less 7 above and below that leaves 117, shared by whole division:
        // 117 / 2 = 58. Panel B therefore starts at 7 + 58.
        QCOMPARE(panel(0)->height(), 58);
        QCOMPARE(panel(1)->geometry().top(), 7 + 58);
        QCOMPARE(panel(0)->accessibleName(), QString("Answer A: Two"));
        // The score stays blank until something has been answered.
        QCOMPARE(status(), (QStringList{"Question: 1/3", "Correct: 0", "Incorrect: 0", "Score: "}));

        click(0);                   // right
        click(1, Qt::RightButton);  // wrong, with the other button
        click(0);                   // right
        // The result line names the right answer even after a wrong one: panel B was pressed for
        // question 2, yet the line says Blue. 2 of 3 is 66.7% to one decimal.
        QCOMPARE(transcript(), QString("1) What is 1 + 1?\n  Correct - Two\n\n"
                                       "2) What colour is the sky?\n  Incorrect - Blue\n\n"
                                       "3) How many legs has a spider?\n  Correct - Eight\n\n"
                                       "Test Complete\nYou answered 2 out of 3 correctly.\n66.7%"));
        // Red marks a wrong answer; a right one keeps the black of the question.
        QCOMPARE(formatOf("Incorrect - Blue").foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatOf("Correct - Two").foreground().color(), QColor(0, 0, 0));
        QCOMPARE(status(), (QStringList{"Question: 3/3", "Correct: 2", "Incorrect: 1", "Score: 66.7%"}));
        for (int i = 0; i < 6; ++i)
            QVERIFY(panel(i)->isHidden());
        // One record is four CR LF lines: quiz name without extension, date, number right, number
        // wrong. Comparing as QString makes a failure print both texts.
        QCOMPARE(QString::fromStdString(fileBytes(performanceFile())),
                 QString::fromStdString("three-questions\r\n" + TodayPerformanceDateText() + "\r\n2\r\n1\r\n"));
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - three-questions"));
        // The quiz just opened stands first in the history, and its menu entry takes number 1.
        QCOMPARE(GetHistoryFile(0), path);
        QVERIFY(form->FileHistory[0]->isVisible());
        QCOMPARE(form->FileHistory[0]->text(), QString("&1. three-questions"));

        // No run is in progress: closing asks nothing.
        QVERIFY(form->close());
        QVERIFY(home->boxes.isEmpty());
        form.reset();
    }

    void threeQuestionsOptionOn()
    {
        makeForm();
        QVERIFY(form->reaskUntilCorrect);
        // Four sets for three questions, because the one answered wrongly is drawn a second time.
        for (int32_t start : {0, 0, 0, 0})
            QueueDrawsInFileOrder(*random, start);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        QStringList progress{status()[0]};
        click(0);
        progress << status()[0];
        click(1); // question 2 wrong: it comes back after question 3
        progress << status()[0];
        click(0);
        progress << status()[0];
        QVERIFY(transcript().endsWith("4) What colour is the sky?"));
        click(0);
        // The total grows from 3 to 4 as soon as question 2 is missed, so the third question
        // already reads 3/4.
        QCOMPARE(progress, (QStringList{"Question: 1/3", "Question: 2/3", "Question: 3/4", "Question: 4/4"}));
        // Answers are counted, not distinct questions: three right and one wrong give 3 / 4 =
        // 75.0%, and the record below holds 3 and 1 as well.
        QVERIFY(transcript().endsWith("You answered 3 out of 4 correctly.\n75.0%"));
        QCOMPARE(QString::fromStdString(fileBytes(performanceFile())),
                 QString::fromStdString("three-questions\r\n" + TodayPerformanceDateText() + "\r\n3\r\n1\r\n"));
    }

    void pressDraggedOffAnswersNothing()
    {
        makeForm();
        QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        QTest::mousePress(panel(0), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(panel(0)->IsLowered());
        // The release goes to the panel that was pressed but at a point 5 pixels below its bottom
        // edge, as when the mouse is dragged off while held. The panel rises again and the
        // question stays open.
        QTest::mouseRelease(panel(0), Qt::LeftButton, {}, QPoint(3, panel(0)->height() + 5));
        QVERIFY(!panel(0)->IsLowered());
        QCOMPARE(status()[1], QString("Correct: 0"));
        QCOMPARE(transcript(), QString("1) What is 1 + 1?"));
    }

    void keyboardAnswers()
    {
        makeForm();
        for (int32_t start : {0, 0})
            QueueDrawsInFileOrder(*random, start);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        form->activateWindow();
        // Key events depend on the focus, so the test waits until the window system reports the
        // window active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The question has two answers, so C has no visible panel to press and must neither count
        // as wrong nor move the run on.
        QTest::keyClick(form.get(), Qt::Key_C); // no panel C: nothing happens
        QCOMPARE(status()[0], QString("Question: 1/3"));
        // Sent to the transcript rather than the form: a letter has to answer even when the text
        // area receives the key.
        QTest::keyClick(form->edtQuestions, Qt::Key_A);
        QCOMPARE(status()[1], QString("Correct: 1"));
        // Digits work like letters, 2 for panel B, which is wrong for the second question.
        QTest::keyClick(form.get(), Qt::Key_2);
        QCOMPARE(status()[2], QString("Incorrect: 1"));
    }

    void pictureTagAndReferences()
    {
        makeForm();
        // Question 1, exchanges giving 3, 1, 4, 2; NONE OF THE ABOVE then moves last: 3, 1, 2, 4.
        for (int32_t draw : {0, 0, 0, 1, 2, 2, 3, 0})
            random->Queue(draw);
        // For question 2, which appears when question 1 is answered below.
        QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(kFixtures + "pictures-lf.zeb");
        QVERIFY(home->boxes.isEmpty());
        QCOMPARE(transcript(), QString("1) Name these colours: [Image:pics\\a.gif] (look closely)"));
        // The tag stays in the transcript as text; only its own characters are blue and
        // underlined, and the words after it return to plain black.
        const QTextCharFormat tag = formatOf("[Image:pics\\a.gif]");
        QCOMPARE(tag.foreground().color(), QColor(0, 0, 255));
        QVERIFY(tag.fontUnderline());
        QCOMPARE(formatOf("(look closely)").foreground().color(), QColor(0, 0, 0));
        QVERIFY(!formatOf("(look closely)").fontUnderline());
        // The name keeps the backslash as written in the quiz, while the image loads all the same
        // and remembers the quiz's folder.
        QCOMPARE(form->currentQuiz.imageName, std::string("pics\\a.gif"));
        QVERIFY(form->currentQuiz.image != nullptr);
        QCOMPARE(form->currentQuiz.image->folder, kFixtures);

        QStringList captions;
        for (int i = 0; i < 4; ++i)
            captions << panel(i)->text();
        // References follow the shuffled places. In the order 3, 1, 2, 4 the first answer sits at
        // B and refers to the second, Red, now at C, and the third, Blue, now at A: "Both C and
        // A".
        QCOMPARE(captions, (QStringList{"    A) Blue", "    B) Both C and A", "    C) Red", "    D) NONE OF THE ABOVE"}));
        // Tag 1 marks the right answer, the first in the file, wherever the shuffle put it; the
        // other panels carry 0.
        QCOMPARE(panel(1)->tag, 1);
        QCOMPARE(panel(0)->tag + panel(2)->tag + panel(3)->tag, 0);
        // Four answers share the 117 pixels: 117 / 4 = 29, the remainder left unused.
        QCOMPARE(panel(3)->height(), 29);

        // The picture frame is square at the right, the text area fills the rest less the gaps.
        QVERIFY(!form->bvlImage->isHidden());
        const QRect frame = form->bvlImage->geometry();
        QCOMPARE(frame.width(), frame.height());
        // QRect::right() is left + width - 1, hence the + 1. The frame ends 6 pixels short of the
        // 605 wide area.
        QCOMPARE(frame.right() + 1, 599);
        // 14 is the 7 pixel left margin plus the 7 pixel gap between text and frame.
        QCOMPARE(form->edtQuestions->width(), frame.left() - 14);

        click(0);
        // In the result the reference is spelled out, one answer to a line with AND between, in
        // the order the answer refers to them and not by panel: Red comes before Blue though Blue
        // is panel A.
        QVERIFY(transcript().endsWith("(look closely)\n  Incorrect - \nRed\nAND\nBlue\n\n2) Pick one"));
        // The red covers the lines that follow the result line too, not just its first.
        QCOMPARE(formatOf("AND").foreground().color(), QColor(255, 0, 0));
        // The second question has no picture, so the name from the first must not linger. The
        // frame itself stays, as the resizing below relies on.
        QVERIFY(form->currentQuiz.imageName.empty());
        // Six answers get 117 / 6 = 19 pixels each.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(panel(i)->geometry().top(), 7 + 19 * i);
        QCOMPARE(panel(5)->text(), QString("    F) f6"));

        // Wider and taller: the frame stays square against the right edge.
        form->resize(form->width() + 200, form->height() + 100);
        // Waits, because the child widgets are laid out when the resize events are handled.
        QTRY_COMPARE(form->pnlResize->width(), 805);
        QCOMPARE(form->bvlImage->geometry().right() + 1, 799);
        QCOMPARE(form->bvlImage->width(), form->bvlImage->geometry().height());
        // Height 371 + 100 less 150 is 321. The extra height goes to the text and the frame; the
        // answer strip below keeps its 131 and moves down by 100.
        QCOMPARE(form->bvlImage->height(), 321);
        QCOMPARE(form->pnlAnswers->geometry(), QRect(7, 334, 792, 131));
        // The panels follow the strip's width less 13: 792 - 13 = 779.
        QCOMPARE(panel(0)->width(), 779);
        // Taller than the designed shape: a frame as tall as the window would leave the text 134 pixels,
        // so the text keeps its readable width and the square frame takes the rest, top and right kept.
        form->resize(form->width() - 200, form->height() + 130);
        QTRY_COMPARE(form->pnlResize->size(), QSize(605, 601));
        // Whichever is smaller: 35 average characters of the font in use, or a third of the width,
        // 605 / 3 = 201. It is computed from the live metrics because fonts differ between
        // machines.
        const int readable = std::min(35 * form->edtQuestions->fontMetrics().averageCharWidth(), 605 / 3);
        QCOMPARE(form->edtQuestions->width(), readable);
        // The right edge stays at 599 and the left one is 14 + readable, so the side is 599 - 14 -
        // readable = 585 - readable. A frame as tall as the text would be 601 - 150 = 451 instead.
        QCOMPARE(form->bvlImage->geometry(), QRect(14 + readable, 7, 585 - readable, 585 - readable));
        // Far taller than wide: the same.
        form->resize(600, 1400);
        QTRY_COMPARE(form->pnlResize->width(), 600);
        // At 600 wide the third is 200, and the right edge moves to 600 - 6 = 594.
        QCOMPARE(form->edtQuestions->width(), std::min(35 * form->edtQuestions->fontMetrics().averageCharWidth(), 200));
        QCOMPARE(form->bvlImage->geometry().right() + 1, 594);
        QCOMPARE(form->bvlImage->width(), form->bvlImage->height());
    }

    // Beside a picture the question keeps 35 average characters, or a third of the window where that is
    // less; only where it would get less does the frame shrink below the window's height.
    void pictureFrameLeavesTheQuestionReadable_data()
    {
        QTest::addColumn<QSize>("size"); // the window's; empty: as designed
        QTest::addColumn<bool>("shrunk");
        // A default QSize is empty, so the test skips the resize and also checks the exact
        // designed rectangles.
        QTest::newRow("designed") << QSize() << false;
        QTest::newRow("wide") << QSize(805, 471) << false;
        QTest::newRow("minimum") << QSize(600, 400) << false;
        QTest::newRow("600x768") << QSize(600, 768) << true;
        QTest::newRow("half a laptop screen") << QSize(683, 768) << true;
        QTest::newRow("half a 1080p screen") << QSize(960, 1050) << true;
    }

    void pictureFrameLeavesTheQuestionReadable()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shrunk);
        makeForm();
        // No draws are queued: the checks look only at the layout, not at which question or order
        // of answers came up.
        form->LoadQuizFile(kFixtures + "pictures-lf.zeb");
        QVERIFY(home->boxes.isEmpty());
        if (!size.isEmpty()) {
            form->resize(size);
            QTRY_COMPARE(form->size(), size);
        }
        const int width = form->pnlResize->width();
        // The height the frame would have without the limit; 150 is what the answer strip and its
        // gaps take below it.
        const int anchoredHeight = form->pnlResize->height() - 150;
        const QFontMetrics metrics = form->edtQuestions->fontMetrics();
        const int readable = std::min(35 * metrics.averageCharWidth(), width / 3);
        const QRect frame = form->bvlImage->geometry();
        const QRect text = form->edtQuestions->geometry();

        QCOMPARE(frame.width(), frame.height());
        QCOMPARE(frame.top(), 7);
        QCOMPARE(frame.right() + 1, width - 6);
        QCOMPARE(text.left(), 7);
        QCOMPARE(text.right() + 1 + 7, frame.left());
        // The text keeps its full height even where the frame has shrunk.
        QCOMPARE(text.height(), anchoredHeight);
        // Shrunk, the text gets exactly the readable width and the frame gives way. Otherwise the
        // frame is as tall as the text, and the text has at least that width.
        if (shrunk) {
            QCOMPARE(text.width(), readable);
            QVERIFY(frame.height() < anchoredHeight);
        } else {
            QVERIFY(text.width() >= readable);
            QCOMPARE(frame.height(), anchoredHeight);
        }
        if (size.isEmpty()) {
            // Worked out: side 371 - 150 = 221, left edge 605 - 6 - 221 = 378, text width 378 - 14
            // = 364.
            QCOMPARE(frame, QRect(378, 7, 221, 221));
            QCOMPARE(text, QRect(7, 7, 364, 221));
        }
        // An ordinary long word fits on one line of the question.
        QVERIFY(form->edtQuestions->viewport()->width() > metrics.horizontalAdvance("Incomprehensibilities") + 8);
    }

    void transcriptFollowsTheLatestQuestion()
    {
        makeForm();
        // More sets than the 31 questions shown, so the draws don't run out on the way.
        for (int i = 0; i < 40; ++i)
            QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        // With the option on, a missed question goes back into the run, so answering wrongly each
        // time never finishes it; 30 answers lead to question 31.
        for (int i = 0; i < 30; ++i)
            click(1); // wrong every time: the run goes on
        QVERIFY(transcript().endsWith("31) What is 1 + 1?") || transcript().endsWith("31) What colour is the sky?") ||
                transcript().endsWith("31) How many legs has a spider?"));
        QTextCursor end(form->edtQuestions->document());
        end.movePosition(QTextCursor::End);
        // cursorRect() is in viewport coordinates, so lying inside the viewport's rectangle means
        // the end of the transcript has been scrolled into view.
        const QRect last = form->edtQuestions->cursorRect(end);
        QTRY_VERIFY(form->edtQuestions->viewport()->rect().contains(last));
    }

    void loadErrors()
    {
        makeForm();
        const std::string bad = kFixtures + "bad-count.zeb";
        // Put into the history first, so that the later check shows the failed load taking it out.
        AddHistoryFile(bad);
        form->LoadQuizFile(bad);
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].caption, QString("Marvoke ZEB"));
        QCOMPARE(home->boxes[0].icon, MessageIcon::Information);
        QCOMPARE(home->boxes[0].buttons, MessageButtons::Ok);
        // The count is quoted as the file writes it, 07 and not 7, and the line number is that of
        // the count.
        QCOMPARE(home->boxes[0].text, QString("Question 2 on line 7 indicates that it has 07 possible answers.  However, "
                                        "questions can only have from 2 to 6 possible answers."));
        // The file could be opened, so its name is already in the title and two questions were
        // counted before the error; the transcript and panels stay empty.
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - bad-count"));
        QCOMPARE(form->currentQuiz.questionCount, 2);
        QCOMPARE(transcript(), QString());
        QCOMPARE(FindHistoryFile(bad), -1);
        QVERIFY(panel(0)->isHidden());
        // The busy cursor must be gone after the error path too.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        home->boxes.clear();
        form->LoadQuizFile(kFixtures + "missing.zeb");
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].text, QString("Unable to start quiz.  Please ensure that the quiz is not currently in use "
                                        "by another application."));
        // A file that can't be opened fails earlier, before the title changes.
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - bad-count")); // unchanged
    }

    void abandoningARun()
    {
        makeForm();
        QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        click(0);
        // Queued before the refused load; the transcript is kept just below, to compare once the
        // question has been answered No.
        QueueDrawsInFileOrder(*random, 0);
        const QString before = transcript();

        // No: nothing changes.
        form->LoadQuizFile(kFixtures + "pictures-lf.zeb");
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].icon, MessageIcon::Question);
        QCOMPARE(home->boxes[0].buttons, MessageButtons::YesNo);
        QCOMPARE(home->boxes[0].text, QString("You are currently taking a quiz.  If you start a new quiz your performance "
                                        "will not be recorded.\r\rAre you sure you want to start a new quiz?"));
        QCOMPARE(transcript(), before);
        QCOMPARE(status()[1], QString("Correct: 1"));

        // Yes, and the new file fails: the old panels go, a key press reaches nothing.
        home->answers = {MessageAnswer::Yes};
        form->LoadQuizFile(kFixtures + "bad-count.zeb");
        QVERIFY(panel(0)->isHidden());
        QVERIFY(!form->QuizRunInProgress());
        // The panels still exist though hidden, so a key that reached one could answer a question
        // of the abandoned run.
        QTest::keyClick(form.get(), Qt::Key_A);
        QCOMPARE(transcript(), QString());
        // An abandoned run leaves no performance record.
        QVERIFY(!QFile::exists(QString::fromStdString(performanceFile())));
    }

    void closingDuringARun()
    {
        makeForm();
        QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        home->answers = {MessageAnswer::No};
        // close() returns false when the close event is refused; the window stays up and the run
        // can go on.
        QVERIFY(!form->close());
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].text, QString("You are currently taking a quiz.  If you close the application your "
                                        "performance will not be recorded.\r\rAre you sure you want to exit Marvoke ZEB?"));
        QVERIFY(form->isVisible());
        QVERIFY(form->QuizRunInProgress());
        home->answers = {MessageAnswer::Yes};
        QVERIFY(form->close());
        form.reset();
        QVERIFY(!QFile::exists(QString::fromStdString(performanceFile())));
    }

    // The rows fix an order of preference: the folder of the last quiz if it still exists, then
    // the samples if installed, then the home folder.
    void openDialogStartFolder_data()
    {
        QTest::addColumn<bool>("samplesInstalled");
        QTest::addColumn<bool>("quizOpenedBefore"); // in an earlier run of the program
        QTest::addColumn<bool>("itsFolderGone");
        QTest::addColumn<QString>("expected"); // "samples", "home" or "last quiz"
        QTest::newRow("first start with samples") << true << false << false << "samples";
        QTest::newRow("first start without samples") << false << false << false << "home";
        QTest::newRow("a quiz opened before") << true << true << false << "last quiz";
        QTest::newRow("its folder gone") << true << true << true << "samples";
        QTest::newRow("its folder gone, no samples") << false << true << true << "home";
    }

    void openDialogStartFolder()
    {
        QFETCH(bool, samplesInstalled);
        QFETCH(bool, quizOpenedBefore);
        QFETCH(bool, itsFolderGone);
        QFETCH(QString, expected);
        const std::string samples = installProgram(samplesInstalled);
        const std::string quizzes = home->scratch.file("quizzes");
        // A copy in the scratch folder, so that the rows where its folder is gone can delete it
        // without touching the fixtures.
        WriteBytes(quizzes + "/Capitals.zeb", fileBytes(kFixtures + "three-questions.zeb"));
        if (quizOpenedBefore) {
            makeForm();
            QueueDrawsInFileOrder(*random, 0);
            form->LoadQuizFile(quizzes + "/Capitals.zeb");
            QVERIFY(form->edtQuestions->placeholderText().isEmpty());
            // The quiz was loaded but not finished, so closing asks for confirmation.
            home->answers = {MessageAnswer::Yes};
            QVERIFY(form->close());
            form.reset();
            // Stopping and starting the units acts out a new run of the program: the last folder
            // has to come back from what was saved, not from memory.
            StopProgramUnits();
            StartProgramUnits();
            if (itsFolderGone)
                std::filesystem::remove_all(quizzes);
        }
        makeForm();

        // Until a quiz is opened the empty transcript says how to open one and where the samples are.
        const QString placeholder = form->edtQuestions->placeholderText();
        QVERIFY(placeholder.contains("File > Open Quiz..."));
        // The samples folder is named only where it exists, so the text never points to a folder
        // that isn't there.
        QCOMPARE(placeholder.contains(QString::fromStdString(samples)), samplesInstalled);
        QCOMPARE(transcript(), QString());

        const std::map<QString, std::string> folders = {
            {"samples", samples}, {"home", home->scratch.home()}, {"last quiz", quizzes}};
        // Both sides are canonical, which also drops the trailing slash of the samples path. at()
        // throws on a name missing from the map rather than adding an empty folder.
        QCOMPARE(openDialogFolder(), QFileInfo(QString::fromStdString(folders.at(expected))).canonicalFilePath());
    }

    void openDialogAndRecentFiles()
    {
        makeForm();
        const std::string first = kFixtures + "three-questions.zeb";
        QueueDrawsInFileOrder(*random, 0);
        // Runs inside the dialog's event loop, as in openDialogFolder(), so it has to be set
        // before trigger().
        QTimer::singleShot(0, this, [first] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Open Quiz"));
            QCOMPARE(dialog->nameFilters(), QStringList{"Zebworks (*.zeb)"});
            QCOMPARE(dialog->defaultSuffix(), QString("zeb"));
            dialog->selectFile(QString::fromStdString(first));
            // QFileDialog declares accept() protected, while it is public in QDialog; being
            // virtual, the call through the base still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        });
        form->OpenQuiz1->trigger();
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - three-questions"));

        // Reopening from the recent list: answer the confirmation, get the first question again.
        home->answers = {MessageAnswer::Yes};
        // 1 draws the second question first, so the transcript below can't be mistaken for a
        // leftover of the first run.
        QueueDrawsInFileOrder(*random, 1);
        form->FileHistory[0]->trigger();
        QCOMPARE(transcript(), QString("1) What colour is the sky?"));
    }

    void dropAQuiz()
    {
        makeForm();
        QueueDrawsInFileOrder(*random, 0);
        // Drag and drop events don't take ownership of the data, so the test deletes it after both
        // have been delivered.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(kFixtures + "three-questions.zeb"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that the acceptance checked below can only come from the window.
        enter.setAccepted(false);
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        // Waits, so the load may also happen after the drop event has returned.
        QTRY_COMPARE(form->windowTitle(), QString("Marvoke ZEB - three-questions"));
        delete data;

        auto* text = new QMimeData;
        // The extension alone decides here; the file need not exist.
        text->setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
        QDragEnterEvent other(QPoint(50, 50), Qt::CopyAction, text, Qt::LeftButton, Qt::NoModifier);
        other.setAccepted(false);
        QApplication::sendEvent(form.get(), &other);
        QVERIFY(!other.isAccepted());
        delete text;
    }

    void commandLineQuiz()
    {
        // A bare name is taken from the folder the program was started in.
        QVERIFY(QDir::setCurrent(QString::fromStdString(kFixtures)));
        // Set before the form is shown, because the quiz named here is loaded on its first
        // activation.
        SetCommandLine(std::string(ZEB_BINARY_DIR) + "/marvoke-zeb", {"three-questions.zeb"});
        // Built by hand instead of by makeForm(): the draws have to be in place before show()
        // starts the load.
        form = std::make_unique<TmainForm>();
        auto source = std::make_unique<ScriptedRandomSource>();
        QueueDrawsInFileOrder(*source, 0);
        form->SetRandomSource(std::move(source));
        form->show();
        QTRY_COMPARE(form->windowTitle(), QString("Marvoke ZEB - three-questions"));
        // The history holds the full path, so the entry still works when the next start is in
        // another folder.
        QCOMPARE(GetHistoryFile(0), kFixtures + "three-questions.zeb");
        QVERIFY(form->tmrExtensionCheck->isActive() || !form->firstActivate);

        // A switch first: nothing is loaded.
        home->answers = {MessageAnswer::Yes};
        QVERIFY(form->close());
        form.reset();
        // The quiz path is valid but comes second, so it isn't taken as the quiz to open.
        SetCommandLine(std::string(ZEB_BINARY_DIR) + "/marvoke-zeb", {"-logLow", kFixtures + "three-questions.zeb"});
        makeForm();
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB"));
    }

    void settingsRoundTrip()
    {
        makeForm();
        QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(kFixtures + "three-questions.zeb");
        // Turns the option off, away from its default, so that the next start can show it was
        // really read back.
        form->AskQuestionsUntilCorrect1->trigger();
        form->setGeometry(40, 50, 640, 480);
        home->answers = {MessageAnswer::Yes};
        QVERIFY(form->close());
        form.reset();
        QCOMPARE(ReadIniString("Size", "Window State", ""), std::string("Normal"));
        QCOMPARE(ReadIniString("Size", "Left", ""), std::string("40"));
        QCOMPARE(ReadIniString("Size", "Top", ""), std::string("50"));
        QCOMPARE(ReadIniString("Size", "Width", ""), std::string("640"));
        QCOMPARE(ReadIniString("Size", "Height", ""), std::string("480"));
        QCOMPARE(ReadIniString("Options", "Reask Questions", ""), std::string("No"));
        // The history is saved along with the window, the newest quiz as File1.
        QCOMPARE(ReadIniString("File History", "File1", ""), kFixtures + "three-questions.zeb");

        // The next start restores all of it.
        StopHistory();
        // Starting it afresh makes the list come from the settings file instead of memory.
        StartHistory();
        makeForm();
        QCOMPARE(form->geometry(), QRect(40, 50, 640, 480));
        QVERIFY(!form->reaskUntilCorrect);
        QVERIFY(!form->AskQuestionsUntilCorrect1->isChecked());
        QCOMPARE(form->FileHistory[0]->text(), QString("&1. three-questions"));
        QVERIFY(form->FileHistoryDash->isVisible());

        // Maximised: the state and the normal bounds are kept, and the next start maximises again.
        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
        QVERIFY(form->close());
        form.reset();
        QCOMPARE(ReadIniString("Size", "Window State", ""), std::string("Maximize"));
        // The width from before maximising, 640 and not that of the screen, so restoring the
        // window later gives its old size.
        QCOMPARE(ReadIniString("Size", "Width", ""), std::string("640"));
        StopHistory();
        StartHistory();
        makeForm();
        QTRY_VERIFY(form->isMaximized());
    }

    void oddSettings()
    {
        // The saved word is "Maximize"; in lower case it is not recognised, and the window opens
        // in its normal state.
        WriteIniString("Size", "Window State", "maximize");
        // Not a whole number, so it is skipped by itself; the good width next to it is still
        // applied.
        WriteIniString("Size", "Left", "12x");
        WriteIniString("Size", "Width", "700");
        WriteIniString("Options", "Reask Questions", "yes");
        // A list that shrank: File1 fails to load, File2 must not come back from the old save.
        WriteIniString("File History", "File1", kFixtures + "missing.zeb");
        WriteIniString("File History", "File2", kFixtures + "three-questions.zeb");
        SetCommandLine(std::string(ZEB_BINARY_DIR) + "/marvoke-zeb", {kFixtures + "three-questions.zeb"});
        form = std::make_unique<TmainForm>();
        auto source = std::make_unique<ScriptedRandomSource>();
        // Queued before show(), since the first activation loads the command-line quiz.
        QueueDrawsInFileOrder(*source, 0);
        form->SetRandomSource(std::move(source));
        form->show();
        QTRY_VERIFY(!form->firstActivate);
        QVERIFY(!form->isMaximized());
        QVERIFY(form->geometry().left() != 12); // the bad number is skipped, the window stays centred
        QCOMPARE(form->width(), 700);
        QVERIFY(form->reaskUntilCorrect);
        // The rest of the first activation ran: the command-line quiz is loaded.
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - three-questions"));
        // The loaded quiz was already in the list, so it is moved or kept rather than listed
        // twice.
        QCOMPARE(HistoryFileCount(), 2);

        // Leaves one entry, so that saving has to clear the old File2 as well as write File1.
        RemoveHistoryFile(kFixtures + "three-questions.zeb");
        home->answers = {MessageAnswer::Yes};
        QVERIFY(form->close());
        form.reset();
        QCOMPARE(ReadIniString("File History", "File1", ""), kFixtures + "missing.zeb");
        QCOMPARE(ReadIniString("File History", "File2", ""), std::string());
    }

    void refusedSettingsWrite()
    {
        makeForm();
        // A folder where the settings file should be: every write is refused.
        QVERIFY(QDir().mkpath(QString::fromStdString(IniFilePath())));
        // A failed save is reported but doesn't keep the window open.
        QVERIFY(form->close());
        form.reset();
        // Several settings are written on closing, yet the refusal is reported once.
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(home->boxes[0].icon, MessageIcon::Error);
        QCOMPARE(home->boxes[0].caption, QString("Marvoke ZEB"));
        QCOMPARE(home->boxes[0].text, QString::fromStdString("Unable to write to " + IniFilePath()));
    }

    void hostileQuizStaysResponsive()
    {
        makeForm();
        const std::string path = home->scratch.file("hostile.zeb");
        // 1 MiB, used both as the question and as the first answer.
        std::string line(1 << 20, 'x');
        // A NUL early in the line: handling it as the end of a C string would cut the line at 100
        // characters and miss the sizes checked below.
        line[100] = '\0';
        writeFile(path, line + "\n2\n" + line + "\n\xff\xfe invalid\n");
        QueueDrawsInFileOrder(*random, 0);
        form->LoadQuizFile(path);
        QVERIFY(home->boxes.isEmpty());
        QVERIFY(form->QuizRunInProgress());
        // The panel cuts the long answer to a short caption instead of laying out a million
        // characters.
        QVERIFY(panel(0)->text().size() < 2000);
        // Wrong, and the option is on by default, so the quiz's only question is asked again right
        // after the result. That makes three long lines of 65,536 characters, hence a length
        // between three and four times that.
        click(1);
        // The question, the result and the question asked again each show their first 64 KB.
        QVERIFY(transcript().size() > 3 * (1 << 16) && transcript().size() < 4 * (1 << 16));
    }
};

// Supplies main() with a QApplication and runs the private slots, init() and cleanup() around each
// and a _data slot before its test. The moc include is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
