// Drives the performance window offscreen over performance.dat files in a temporary data folder.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>
#include <optional>

#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "performance/UntPerformance.h"
#include "performance/core/PerformanceFile.h"
#include "platform/qt/MessageBox.h"
#include "support/qt/main_window_fixture.h"

namespace {

// One attempt as the history file stores it: four lines, each ended by CR LF, with nothing between
// one record and the next.
std::string Record(const std::string& name, const std::string& date, int correct, int incorrect)
{
    return name + "\r\n" + date + "\r\n" + std::to_string(correct) + "\r\n" + std::to_string(incorrect) + "\r\n";
}

// n attempts of one quiz, dated day 1 to day n, attempt i scoring i correct of n.
std::string Attempts(const std::string& name, int n)
{
    // The scores rise steadily to 100% on the last day: with n = 12, day 7 has 7 correct and 5
    // incorrect, which is 58.3%.
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += Record(name, "day " + std::to_string(i), i, n - i);
    return text;
}

const QRgb white = qRgb(255, 255, 255);
const QRgb blue = qRgb(0, 0, 255);

} // namespace

// QtTest runs the private slots in the order they are declared. initTestCase and cleanupTestCase
// run once around them all, init and cleanup around every test and every data row. Each test thus
// starts with a new window and no history file, writes the history it needs and then shows the
// window, which is when the file is read. The saved layout is not cleared in between, so sizes
// stored by one test are still there for the next.
class PerformanceWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void designedControls();
    void emptyHistory();
    void listAndStatistics();
    void namesInUtf8OrWindows1252();
    void scrollBarFollowsTheAttemptCount_data();
    void scrollBarFollowsTheAttemptCount();
    void graphPixels();
    void clickingDots();
    void scrollingKeepsTheSelectedAttempt();
    void resetAnsweredNo();
    void resetAnsweredYes();
    void resetKeepsWhatCouldNotBeRead();
    void resetTheOnlyQuiz();
    void showModalRereadsTheFile();
    void controlsFollowTheWindowSize();
    void layoutSurvivesCloseAndReopen();
    void minimumSizeKeepsEverythingApart();
    void damagedLayoutIsHeldToTheMinimum();
    void keyboardMovesFromDotToDot();
    void historyTooLargeIsSaid_data();
    void historyTooLargeIsSaid();

private:
    void writeHistory(const std::string& bytes);
    std::string readHistory() const;
    QString label(const char* name) const;
    void showForm();

    // Held as an optional so that it is set up in initTestCase, when the application object
    // exists, and torn down in cleanupTestCase instead of at the end of the program.
    std::optional<PerformanceTestHome> home;
    // The test owns this window. The four pointers below are children of it, deleted along with
    // it, and are fetched again by init.
    TperformanceForm* form = nullptr;
    QListWidget* list = nullptr;
    QScrollBar* scrollBar = nullptr;
    QWidget* graph = nullptr;
    QPushButton* reset = nullptr;
};

// If this check fails, QtTest skips all the test functions, so none of them gets to remove or
// write a history elsewhere. Finding the folder at position 0 with rfind means the path starts
// with it.
void PerformanceWindowTest::initTestCase()
{
    home.emplace(MessageAnswer::No);
    // Never touch a history outside the temporary folder.
    QVERIFY2(PerformanceDataPath().rfind(home->scratch.root().string(), 0) == 0, PerformanceDataPath().c_str());
}

void PerformanceWindowTest::cleanupTestCase() { home.reset(); }

// Runs before the window has read anything, so a test can still write its history afterwards. A
// child that cannot be found fails here, and QtTest then skips the test instead of letting it use
// a null pointer. The answer to yes/no questions is not reset, so a test that presses the reset
// button sets it first.
void PerformanceWindowTest::init()
{
    std::filesystem::remove(PerformanceDataPath());
    home->boxes.clear();
    form = new TperformanceForm;
    list = form->findChild<QListWidget*>("lbQuizzes");
    scrollBar = form->findChild<QScrollBar*>("sbGraph");
    graph = form->findChild<QWidget*>("pbGraph");
    reset = form->findChild<QPushButton*>("btnReset");
    QVERIFY(list && scrollBar && graph && reset);
}

// Also runs after a failed test, which leaves its function early. The window is deleted without
// being closed, and clearing the pointer keeps a later delete harmless.
void PerformanceWindowTest::cleanup()
{
    delete form;
    form = nullptr;
}

// Call this before showing the window. The folder is created first because a stream does not
// create missing folders. The stream is a temporary, so the file is flushed and closed by the end
// of the statement.
void PerformanceWindowTest::writeHistory(const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(PerformanceDataPath()).parent_path());
    std::ofstream(PerformanceDataPath(), std::ios::binary | std::ios::trunc) << bytes;
}

// Reads in binary so that the CR LF pairs can be compared exactly. A missing file gives an empty
// string, just as an empty file does.
std::string PerformanceWindowTest::readHistory() const
{
    std::ifstream in(PerformanceDataPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing label yields a text such as "<no lblScore>", so the comparison fails with the name in
// its message instead of crashing on a null pointer.
QString PerformanceWindowTest::label(const char* name) const
{
    auto* found = form->findChild<QLabel*>(name);
    return found ? found->text() : QString("<no %1>").arg(name);
}

// A failed QVERIFY leaves only this helper. The failure is recorded, but the calling test goes on.
void PerformanceWindowTest::showForm()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void PerformanceWindowTest::designedControls()
{
    showForm();
    QCOMPARE(form->objectName(), QString("performanceForm"));
    QCOMPARE(form->windowTitle(), QString("Performance History"));
    QCOMPARE(form->size(), QSize(545, 417));
    QCOMPARE(form->font().family(), QString("Calibri"));
    QCOMPARE(form->font().pixelSize(), 13);
    QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // Positions are relative to each control's parent. The graph and its scroll bar sit inside
    // bvGraph, 6 pixels in from its left edge: 170 + 6 = 176. The button and GroupBox2 end on the
    // same line, 390 + 20 = 332 + 78 = 410.
    struct Control {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"lbQuizzes", {7, 20, 154, 364}}, {"btnReset", {7, 390, 154, 20}},  {"bvGraph", {170, 20, 367, 202}},
        {"pbGraph", {176, 26, 353, 163}}, {"sbGraph", {176, 195, 353, 16}}, {"GroupBox1", {170, 228, 367, 98}},
        {"GroupBox2", {170, 332, 367, 78}},
    };
    for (const Control& control : controls) {
        auto* widget = form->findChild<QWidget*>(control.name);
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
    }
    QCOMPARE(label("Label1"), QString("Quiz List"));
    QCOMPARE(reset->text(), QString("Reset Performance"));
    QCOMPARE(form->findChild<QGroupBox*>("GroupBox1")->title(), QString("Overall Summary"));
    QCOMPARE(form->findChild<QGroupBox*>("GroupBox2")->title(), QString("Selected Attempt"));
    QCOMPARE(form->findChild<QLabel*>("lblHighestDate")->pos(), QPoint(171, 39));
    QCOMPARE(form->findChild<QLabel*>("lblHighestDate")->parentWidget()->objectName(), QString("GroupBox1"));
    QCOMPARE(form->findChild<QLabel*>("lblTotal")->pos(), QPoint(7, 59));
    QCOMPARE(form->findChild<QLabel*>("lblTotal")->parentWidget()->objectName(), QString("GroupBox2"));
    QCOMPARE(scrollBar->singleStep(), 1);
    // One less than the ten dots in view, so a page step keeps one dot on screen as a point of
    // reference.
    QCOMPARE(scrollBar->pageStep(), 9);
}

// No history is written here and init has removed any earlier one, so the window opens without a
// file.
void PerformanceWindowTest::emptyHistory()
{
    showForm();
    QCOMPARE(list->count(), 0);
    QVERIFY(!reset->isEnabled());
    QVERIFY(!scrollBar->isEnabled());
    QCOMPARE(label("lblAverage"), QString("Average: "));
    QCOMPARE(label("lblAttempt"), QString("Attempt: "));
    QCOMPARE(label("lblScore"), QString("Score: "));
    const QImage image = graph->grab().toImage();
    // Sampling every seventh pixel each way is enough to notice a line, a dot row or a frame
    // without comparing the whole picture.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            QCOMPARE(image.pixel(x, y), white);
    // A first attempt scoring 100% would have its dot at (1, 1), within reach of this point, so a
    // hand cursor here would mean a dot was found that is not there.
    QTest::mouseMove(graph, QPoint(1, 0));
    QCOMPARE(graph->cursor().shape(), Qt::ArrowCursor);
}

void PerformanceWindowTest::listAndStatistics()
{
    // The three spellings of Capitals count as one quiz, shown as first written, and the list is
    // sorted without regard to case. Its scores are 50, 80 and 50: the average is 60.0%, and the
    // earlier of the two equal lowest scores supplies the date.
    writeHistory(Record("B", "01-Jan-2020", 1, 1) + Record("Capitals", "02-Jan-2020", 1, 1) +
                 Record("a", "03-Jan-2020", 4, 1) + Record("CAPITALS", "04-Jan-2020", 8, 2) +
                 Record("capitals", "05-Jan-2020", 2, 2) + Record("C", "06-Jan-2020", 0, 0));
    showForm();
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    QCOMPARE(names, QStringList({"a", "B", "C", "Capitals"}));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(reset->isEnabled());
    QCOMPARE(label("lblAverage"), QString("Average: 80.0%"));

    list->setCurrentRow(3); // as the keyboard moves it
    QCOMPARE(label("lblAverage"), QString("Average: 60.0%"));
    QCOMPARE(label("lblAttempts"), QString("Quiz Attempts: 3"));
    QCOMPARE(label("lblHighest"), QString("Highest Score: 80.0%"));
    QCOMPARE(label("lblHighestDate"), QString("Highest Score Date: 04-Jan-2020"));
    QCOMPARE(label("lblLowest"), QString("Lowest Score: 50.0%"));
    QCOMPARE(label("lblLowestDate"), QString("Lowest Score Date: 02-Jan-2020"));
    QCOMPARE(label("lblMostRecentScore"), QString("Most Recent Score: 50.0%"));
    QCOMPARE(label("lblMostRecentDate"), QString("Most Recent Date: 05-Jan-2020"));
    QCOMPARE(label("lblAttempt"), QString("Attempt: 3"));
    QCOMPARE(label("lblDate"), QString("Date: 05-Jan-2020"));
    QCOMPARE(label("lblCorrect"), QString("Correct: 2"));
    QCOMPARE(label("lblIncorrect"), QString("Incorrect: 2"));
    QCOMPARE(label("lblTotal"), QString("Total: 4"));
    QCOMPARE(label("lblScore"), QString("Score: 50.0%"));

    // A mouse click on a quiz selects it the same way.
    const QRect cRow = list->visualItemRect(list->item(2));
    // An item view takes its mouse events on the viewport, and visualItemRect is given in the
    // viewport's coordinates. Row 2 is C, whose only attempt has no answers and must read 0.0%
    // rather than fail on a division by zero.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cRow.center());
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(label("lblScore"), QString("Score: 0.0%"));
    QCOMPARE(label("lblTotal"), QString("Total: 0"));
    QCOMPARE(cRow.height(), 15);
}

void PerformanceWindowTest::namesInUtf8OrWindows1252()
{
    // The encoding is settled name by name within one file. The first name is valid UTF-8. The
    // second cannot be, since 0x80 does not start a UTF-8 character, so it is read as
    // Windows-1252, where 0x80 is the euro sign. A hex escape swallows any hex digits that follow
    // it, so take care when changing these names.
    writeHistory(Record("R\xC3\xA9sum\xC3\xA9", "d1", 1, 0) + Record("\x80uro \xE9t\xE9", "d2", 1, 0));
    showForm();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString::fromUtf8("R\u00e9sum\u00e9"));
    QCOMPARE(list->item(1)->text(), QString::fromUtf8("\u20acuro \u00e9t\u00e9"));
}

// Ten dots fit in the graph, so the rows lie around that limit: 10 attempts still need no
// scrolling, while 11 leave one position to scroll. The column names and types must match the
// QFETCH lines of the test.
void PerformanceWindowTest::scrollBarFollowsTheAttemptCount_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("dots");
    QTest::newRow("3") << 3 << false << 0 << 3;
    QTest::newRow("10") << 10 << false << 0 << 10;
    QTest::newRow("11") << 11 << true << 1 << 10;
    QTest::newRow("12") << 12 << true << 2 << 10;
}

void PerformanceWindowTest::scrollBarFollowsTheAttemptCount()
{
    QFETCH(int, attempts);
    QFETCH(bool, enabled);
    QFETCH(int, maximum);
    QFETCH(int, dots);
    writeHistory(Attempts("Quiz", attempts));
    showForm();
    QCOMPARE(scrollBar->isEnabled(), enabled);
    QCOMPARE(scrollBar->minimum(), 0);
    QCOMPARE(scrollBar->maximum(), maximum);
    // The window opens scrolled to the end, with the most recent attempts in view.
    QCOMPARE(scrollBar->value(), maximum);
    QCOMPARE(int(form->Dots().size()), dots);
    // Columns are 352 / 9 = 39.1 apart and cut to whole pixels, so the third dot is at 78.
    // Multiples of 39 no longer fit the tenth slot, which would come out at 351 instead of 352,
    // hence the separate case.
    QCOMPARE(form->Dots().back().x, dots == 10 ? 352 : 39 * (dots - 1));
    QCOMPARE(label("lblAttempt"), QString("Attempt: %1").arg(attempts));
    QCOMPARE(label("lblDate"), QString("Date: day %1").arg(attempts));
}

void PerformanceWindowTest::graphPixels()
{
    writeHistory(Record("Quiz", "d1", 1, 0) + Record("Quiz", "d2", 0, 1));
    showForm();
    QCOMPARE(graph->size(), QSize(353, 163));
    const std::vector<GraphPoint> expected = {{1, 1}, {39, 162}};
    QCOMPARE(form->Dots(), expected);
    // Pixels of the image match positions in the widget only at a device pixel ratio of 1.
    const QImage image = graph->grab().toImage();
    QCOMPARE(image.pixel(1, 1), blue);       // dot of the 100% attempt
    QCOMPARE(image.pixel(39, 162), blue);    // dot of the 0% attempt
    // The line runs from (1, 1) to (39, 162), so at column 20 it is halfway, at row 81.5, and
    // rounding may put it on either row.
    QVERIFY(image.pixel(20, 81) == blue || image.pixel(20, 82) == blue); // the line between them
    // Row 161 is used because the dot's centre is on 162, the last row of the graph. Dot and ring
    // are an even number of pixels wide and so reach one pixel further left than right: the ring's
    // edges are at 34 and 43, the dot covers 36 to 41.
    QCOMPARE(image.pixel(39 - 5, 161), blue); // ring around the most recent attempt, its left edge
    QCOMPARE(image.pixel(39 - 3, 161), blue); // the dot spans x - 3 to x + 2
    QCOMPARE(image.pixel(39 + 2, 161), blue);
    QCOMPARE(image.pixel(39 + 3, 161), white);
    QCOMPARE(image.pixel(39 + 4, 161), blue);
    QCOMPARE(image.pixel(39 - 4, 161), white); // between dot and ring
    QCOMPARE(image.pixel(39 - 6, 161), white);
    QCOMPARE(image.pixel(200, 40), white);
    // The place of a tenth attempt scoring 100%, which must stay empty with only two attempts.
    QCOMPARE(image.pixel(352, 1), white);
}

void PerformanceWindowTest::clickingDots()
{
    writeHistory(Attempts("Quiz", 12));
    showForm();
    QCOMPARE(scrollBar->value(), 2);
    // At scroll position 2 the first dot is attempt 3, so the dot with index 4 is attempt 7, whose
    // index is 6.
    const GraphPoint dot = form->Dots().at(4); // attempt 7
    QCOMPARE(label("lblAttempt"), QString("Attempt: 12"));

    // The three clicks that must change nothing come first, while attempt 12 is still selected:
    // the wrong button, then 4 pixels too far right, then 4 too far up. Three pixels off both ways
    // still counts as a hit.
    QTest::mouseClick(graph, Qt::RightButton, {}, QPoint(dot.x, dot.y));
    QCOMPARE(label("lblAttempt"), QString("Attempt: 12"));
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(dot.x + 4, dot.y));
    QCOMPARE(label("lblAttempt"), QString("Attempt: 12"));
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(dot.x, dot.y - 4));
    QCOMPARE(label("lblAttempt"), QString("Attempt: 12"));
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(dot.x + 3, dot.y - 3));
    QCOMPARE(label("lblAttempt"), QString("Attempt: 7"));
    QCOMPARE(form->SelectedAttempt(), 6);
    QCOMPARE(label("lblDate"), QString("Date: day 7"));
    QCOMPARE(label("lblCorrect"), QString("Correct: 7"));
    QCOMPARE(label("lblIncorrect"), QString("Incorrect: 5"));
    QCOMPARE(label("lblTotal"), QString("Total: 12"));
    QCOMPARE(label("lblScore"), QString("Score: 58.3%"));
    // The overall summary goes on describing the whole quiz when an older attempt is selected.
    QCOMPARE(label("lblMostRecentDate"), QString("Most Recent Date: day 12"));
    const QImage image = graph->grab().toImage();
    QCOMPARE(image.pixel(dot.x - 5, dot.y - 1), blue);

    QTest::mouseMove(graph, QPoint(dot.x - 3, dot.y + 3));
    // The cursor may change only once the move has passed through the event loop, so the check is
    // retried until it holds.
    QTRY_COMPARE(graph->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(graph, QPoint(dot.x - 4, dot.y + 3));
    QTRY_COMPARE(graph->cursor().shape(), Qt::ArrowCursor);

    // Choosing the quiz again selects its most recent attempt and scrolls back to the end.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(label("lblAttempt"), QString("Attempt: 12"));
}

void PerformanceWindowTest::scrollingKeepsTheSelectedAttempt()
{
    // Every attempt scores 50%: the line is flat on row 81, so anything blue five rows above or below it
    // belongs to the ring.
    std::string history;
    for (int i = 1; i <= 12; ++i)
        history += Record("Quiz", "day " + std::to_string(i), 1, 1);
    writeHistory(history);
    showForm();
    // Rows 76 and 85 are the top and bottom of a ring centred on row 81. The dots reach only 3
    // pixels from the line, so these rows stay white wherever there is no ring.
    auto ringRows = [this] {
        const QImage image = graph->grab().toImage();
        QList<int> columns;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, 81 - 5) == blue || image.pixel(x, 81 + 4) == blue)
                columns << x;
        return columns;
    };
    // The last dot is at column 352, so the ring's top would span 349 to 354. The graph is 353
    // pixels wide and cuts it off after 352.
    QCOMPARE(ringRows(), QList<int>({349, 350, 351, 352})); // the ring spans x - 3 to x + 2 at its top

    // At position 0 attempts 0 to 9 are in view, so the selected attempt 11 has no dot to ring.
    // The labels must still describe it.
    scrollBar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(scrollBar->value(), 0);
    QCOMPARE(form->SelectedAttempt(), 11);
    QCOMPARE(label("lblAttempt"), QString("Attempt: 12"));
    QCOMPARE(label("lblDate"), QString("Date: day 12"));
    QCOMPARE(ringRows(), QList<int>());

    scrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step of 9 from 0 is held to the maximum of 2.
    QCOMPARE(scrollBar->value(), 2);
    QVERIFY(!ringRows().isEmpty());
}

void PerformanceWindowTest::resetAnsweredNo()
{
    // The quizzes are deliberately out of list order. Saving after a reset writes them sorted, so
    // a file rewritten in spite of the answer No would differ here.
    const std::string history = Record("b", "d1", 1, 1) + Record("a", "d2", 2, 2);
    writeHistory(history);
    showForm();
    // Stands for the user's choice. The box is recorded in home->boxes, so its wording can be
    // checked after the click.
    home->yesNoAnswer = MessageAnswer::No;
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(int(home->boxes.size()), 1);
    QCOMPARE(home->boxes[0].caption, QString("Performance History"));
    QCOMPARE(home->boxes[0].icon, MessageIcon::Question);
    QCOMPARE(home->boxes[0].buttons, MessageButtons::YesNo);
    QCOMPARE(home->boxes[0].text,
             QString("Resetting performance will discard all performance history for the selected quiz.  Once "
                     "this is done you will not be able to view the history for that quiz anymore.\r\rAre you "
                     "sure you want to reset the quiz performance?"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(readHistory(), history);
}

void PerformanceWindowTest::resetAnsweredYes()
{
    writeHistory(Record("C", "d1", 1, 0) + Record("B", "d2", 2, 0) + Record("A", "d3", 3, 0) +
                 Record("B", "d4", 4, 0) + Record("c", "d5", 5, 0) + Record("a", "d6", 6, 0));
    showForm();
    // The list reads A, B, C, so row 1 is B.
    list->setCurrentRow(1);
    home->yesNoAnswer = MessageAnswer::Yes;
    QTest::mouseClick(reset, Qt::LeftButton);
    // The file is rewritten in the order of the list, with each quiz's attempts together and in
    // their old order. Every record takes the quiz's shown spelling, so "a" and "c" become "A" and
    // "C".
    QCOMPARE(readHistory(), Record("A", "d3", 3, 0) + Record("A", "d6", 6, 0) + Record("C", "d1", 1, 0) +
                                Record("C", "d5", 5, 0));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QString("C"));
    // After a reset the first quiz is selected, with its most recent attempt: A now has two, the
    // later dated d6.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(form->QuizCount(), 2);
    QCOMPARE(label("lblMostRecentDate"), QString("Most Recent Date: d6"));
    QCOMPARE(label("lblAttempt"), QString("Attempt: 2"));
    QVERIFY(reset->isEnabled());
}

void PerformanceWindowTest::resetKeepsWhatCouldNotBeRead()
{
    // Reading stops at the first record that does not fit, here because 3.5 is not a whole number.
    // Everything from that record on counts as unread, including the well-formed record of B after
    // it, so B is listed with d2 alone.
    const std::string unread = "x\r\nd9\r\n3.5\r\n1\r\n" + Record("B", "d10", 1, 1);
    writeHistory(Record("A", "d1", 1, 0) + Record("B", "d2", 2, 0) + unread);
    showForm();
    QCOMPARE(list->count(), 2); // what could be read is shown
    home->yesNoAnswer = MessageAnswer::Yes;
    QTest::mouseClick(reset, Qt::LeftButton); // resets A
    QCOMPARE(int(home->boxes.size()), 1);    // only the question
    // The unread rest is kept whole in a file beside the history, which the log names, and the history
    // itself is whole again: an attempt appended now is shown.
    QCOMPARE(readHistory(), Record("B", "d2", 2, 0));
    const std::filesystem::path folder = std::filesystem::path(PerformanceDataPath()).parent_path();
    // The end of the file's name is not fixed, so it is looked for by its beginning. Exactly one
    // match is required before moved[0] is used.
    std::vector<std::filesystem::path> moved;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("performance.dat.unread-", 0) == 0)
            moved.push_back(entry.path());
    QCOMPARE(int(moved.size()), 1);
    std::ifstream in(moved[0], std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), unread);
    std::ifstream log(LogFilePath(), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named logged.
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    QVERIFY2(logged.find(moved[0].string()) != std::string::npos, logged.c_str());
    std::filesystem::remove(moved[0]);

    // Appends a record behind the window's back. Closing and showing the window reads the file
    // again, and C can appear only if the unread part no longer stands in front of it.
    std::ofstream(PerformanceDataPath(), std::ios::binary | std::ios::app) << Record("C", "d11", 1, 0);
    form->close();
    showForm();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QString("C"));
}

void PerformanceWindowTest::resetTheOnlyQuiz()
{
    // Eleven attempts make the scroll bar usable with a maximum of 1, so the checks below show
    // that the reset really turns it off and brings the maximum back to 0.
    writeHistory(Attempts("Quiz", 11));
    showForm();
    home->yesNoAnswer = MessageAnswer::Yes;
    QTest::mouseClick(reset, Qt::LeftButton);
    // This holds whether the file is left empty or is gone, since readHistory gives an empty
    // string for both.
    QCOMPARE(readHistory(), std::string());
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(!reset->isEnabled());
    QVERIFY(!scrollBar->isEnabled());
    QCOMPARE(scrollBar->maximum(), 0);
    QCOMPARE(label("lblAttempts"), QString("Quiz Attempts: "));
    QCOMPARE(label("lblAttempt"), QString("Attempt: "));
    QVERIFY(form->Dots().empty());
    QCOMPARE(graph->grab().toImage().pixel(1, 1), white);
}

void PerformanceWindowTest::showModalRereadsTheFile()
{
    writeHistory(Record("First", "d1", 1, 0));
    QStringList seen;
    auto closeWhenShown = [&] {
        // ShowModal returns only when the window is closed, so the closing has to be queued
        // beforehand. The timer then fires inside the modal event loop. It fires once, so it is
        // set again before each ShowModal. Passing form as the context drops the call if the
        // window is deleted first.
        QTimer::singleShot(0, form, [&] {
            QVERIFY(form->isModal());
            for (int i = 0; i < list->count(); ++i)
                seen << list->item(i)->text();
            form->close();
        });
    };
    closeWhenShown();
    form->ShowModal();
    QCOMPARE(seen, QStringList({"First"}));
    QVERIFY(!form->isVisible());

    // Written while the window is closed but still exists. Seeing both names the second time shows
    // that the file is read at each showing, not just when the window is made.
    std::ofstream(PerformanceDataPath(), std::ios::binary | std::ios::app) << Record("Second", "d2", 1, 0);
    seen.clear();
    closeWhenShown();
    form->ShowModal();
    QCOMPARE(seen, QStringList({"First", "Second"}));
}

void PerformanceWindowTest::controlsFollowTheWindowSize()
{
    showForm();
    // The window grows by 100 by 50 pixels. The list and button take all of the extra width, 154 +
    // 100 = 254, while the graph keeps its 353 columns and takes the extra height, 163 + 50 = 213.
    // The group boxes keep their size and move right and down.
    form->resize(645, 467);
    QTRY_COMPARE(form->size(), QSize(645, 467));
    struct Control {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"Label1", {7, 7, 154, 13}},      {"lbQuizzes", {7, 20, 254, 414}},  {"btnReset", {7, 440, 254, 20}},
        {"bvGraph", {270, 20, 367, 252}}, {"pbGraph", {276, 26, 353, 213}}, {"sbGraph", {276, 245, 353, 16}},
        {"GroupBox1", {270, 278, 367, 98}}, {"GroupBox2", {270, 382, 367, 78}},
    };
    for (const Control& control : controls)
        QCOMPARE(form->findChild<QWidget*>(control.name)->geometry(), control.geometry);
}

void PerformanceWindowTest::layoutSurvivesCloseAndReopen()
{
    writeHistory(Record("Quiz", "d1", 1, 0));
    showForm();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->move(40, 50);
    form->resize(600, 450);
    QTRY_COMPARE(form->size(), QSize(600, 450));
    // Remembers the position actually reached, since a window system need not place the window
    // exactly where it was asked to.
    const QPoint placed = form->pos();
    form->close();
    // The defaults differ from the expected values, so an entry that was not written fails the
    // check too.
    QCOMPARE(ReadIniInt("Layout", "performanceForm Width", 0), 600);
    QCOMPARE(ReadIniInt("Layout", "performanceForm Height", 0), 450);
    QCOMPARE(ReadIniBool("Layout", "performanceForm Maximized", true), false);

    // A window made afresh, as at the next start of the program, comes back where it was left.
    delete form;
    init();
    showForm();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTRY_COMPARE(form->size(), QSize(600, 450));
    QTRY_COMPARE(form->pos(), placed);
    // The saved height is 450 - 417 = 33 more than the designed one.
    QCOMPARE(graph->height(), 163 + 33); // the graph follows the window's height
}

// Nothing overlaps at the smallest size the window takes, and nothing is cut: the list and its button keep
// room for the button's text, the graph for its dots, the groups their designed size inside the window.
void PerformanceWindowTest::minimumSizeKeepsEverythingApart()
{
    writeHistory(Attempts("Quiz", 3));
    showForm();
    // The first size is too small in width only, the others in both directions. expandedTo takes
    // the larger value of each dimension separately, so the check also holds where just one of
    // them is below the minimum.
    for (const QSize asked : {QSize(400, 417), QSize(300, 200), QSize(1, 1)}) {
        form->resize(asked);
        QTRY_COMPARE(form->size(), form->minimumSize().expandedTo(asked));
        QWidget* panel = form->findChild<QWidget*>("pnlMain");
        QCOMPARE(panel->size(), form->size());
        // These controls share pnlMain as their parent, so their rectangles can be compared
        // directly. The graph and scroll bar lie inside bvGraph on purpose and are checked against
        // it further down.
        const QStringList apart = {"Label1", "lbQuizzes", "btnReset", "bvGraph", "GroupBox1", "GroupBox2"};
        for (const QString& name : apart) {
            const QWidget* one = form->findChild<QWidget*>(name);
            QVERIFY2(!one->geometry().isEmpty(), qPrintable(name));
            QVERIFY2(panel->rect().contains(one->geometry()), qPrintable(name));
            for (const QString& otherName : apart) {
                const QWidget* other = form->findChild<QWidget*>(otherName);
                QVERIFY2(one == other || !one->geometry().intersects(other->geometry()),
                         qPrintable(name + " overlaps " + otherName));
            }
        }
        const QRect frame = form->findChild<QWidget*>("bvGraph")->geometry();
        QVERIFY(frame.contains(graph->geometry()));
        QVERIFY(frame.contains(scrollBar->geometry()));
        QVERIFY(!graph->geometry().intersects(scrollBar->geometry()));
        QVERIFY(graph->height() >= 60);
        QVERIFY(reset->width() >= reset->sizeHint().width());
        QCOMPARE(form->findChild<QWidget*>("GroupBox1")->size(), QSize(367, 98));
        QCOMPARE(form->findChild<QWidget*>("GroupBox2")->size(), QSize(367, 78));
    }
    QVERIFY(form->minimumWidth() > 400);
    QCOMPARE(int(form->Dots().size()), 3);
}

// A damaged saved layout cannot open the window below its minimum size, nor is such a size saved back.
void PerformanceWindowTest::damagedLayoutIsHeldToTheMinimum()
{
    // One value is negative and one is positive but far too small. Both are written before the
    // window is shown, since showing it applies the saved layout.
    WriteIniInt("Layout", "performanceForm Width", std::numeric_limits<int32_t>::min());
    WriteIniInt("Layout", "performanceForm Height", 1);
    showForm();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTRY_COMPARE(form->size(), form->minimumSize());
    QVERIFY(form->width() > 400 && form->height() > 300);
    form->close();
    QCOMPARE(ReadIniInt("Layout", "performanceForm Width", 0), form->minimumWidth());
    QCOMPARE(ReadIniInt("Layout", "performanceForm Height", 0), form->minimumHeight());
    // The layout entries outlive this test, so the designed size is put back for the windows that
    // follow.
    WriteIniInt("Layout", "performanceForm Width", 545);
    WriteIniInt("Layout", "performanceForm Height", 417);
}

// Tab reaches the graph; the arrow keys then select the attempt before or after, as a click on its dot
// does, scrolling it into view, and the graph describes the selected attempt.
void PerformanceWindowTest::keyboardMovesFromDotToDot()
{
    writeHistory(Attempts("Quiz", 12));
    showForm();
    QVERIFY(QTest::qWaitForWindowActive(form));
    list->setFocus();
    // Each Tab goes to whichever widget has the focus at that moment. The limit of five keeps the
    // loop from running forever if the graph cannot be reached.
    for (int tab = 0; tab < 5 && !graph->hasFocus(); ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(graph->hasFocus());
    QCOMPARE(graph->accessibleDescription(), QString("day 12, 100.0%"));

    QTest::keyClick(graph, Qt::Key_Right); // already the last
    QCOMPARE(form->SelectedAttempt(), 11);
    QTest::keyClick(graph, Qt::Key_Left);
    QCOMPARE(form->SelectedAttempt(), 10);
    QCOMPARE(label("lblAttempt"), QString("Attempt: 11"));
    QCOMPARE(label("lblDate"), QString("Date: day 11"));
    QCOMPARE(graph->accessibleDescription(), QString("day 11, 91.7%"));
    // Positions 2 to 11 are still in view, so moving to attempt index 10 does not scroll.
    QCOMPARE(scrollBar->value(), 2);

    // Nine steps back from index 10 lead to index 1, just left of the view that began at 2, so the
    // bar moves by a single position.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(graph, Qt::Key_Left);
    QCOMPARE(form->SelectedAttempt(), 1);
    QCOMPARE(scrollBar->value(), 1); // scrolled to keep the selected dot in view
    QTest::keyClick(graph, Qt::Key_Home);
    QCOMPARE(form->SelectedAttempt(), 0);
    QCOMPARE(scrollBar->value(), 0);
    QCOMPARE(label("lblScore"), QString("Score: 8.3%"));
    QCOMPARE(graph->accessibleDescription(), QString("day 1, 8.3%"));
    const QImage image = graph->grab().toImage();
    const GraphPoint first = form->Dots().at(0);
    QCOMPARE(image.pixel(first.x, first.y + 4), blue); // the ring's bottom: it is on the first dot
    QTest::keyClick(graph, Qt::Key_End);
    QCOMPARE(form->SelectedAttempt(), 11);
    QCOMPARE(scrollBar->value(), 2);
}

// Two separate limits, each exceeded alone: the size of the file and the number of different
// quizzes in it.
void PerformanceWindowTest::historyTooLargeIsSaid_data()
{
    QTest::addColumn<bool>("overTheCap");
    QTest::newRow("over 1 GiB") << true;
    QTest::newRow("too many quizzes") << false;
}

// A history too large to read is left untouched, and the window says why its list is empty.
void PerformanceWindowTest::historyTooLargeIsSaid()
{
    QFETCH(bool, overTheCap);
    std::string history;
    if (overTheCap) {
        history = Record("Quiz", "d1", 1, 0);
        writeHistory(history);
        // One byte over 1 GiB. The file begins with a good record, so an empty list cannot be put
        // down to its first lines.
        std::filesystem::resize_file(PerformanceDataPath(), (uint64_t(1) << 30) + 1); // sparse
    } else {
        // Every name is different, so each record is a quiz of its own. The text stays below 5 MB,
        // far under the size limit, so the number of quizzes alone is at fault.
        for (int i = 0; i < 200000; ++i)
            history += Record("Quiz " + std::to_string(i), "d1", 1, 0);
        writeHistory(history);
    }
    const auto size = std::filesystem::file_size(PerformanceDataPath());
    showForm();
    // Retried because the message may come up only after the window has been shown.
    QTRY_COMPARE(int(home->boxes.size()), 1);
    QCOMPARE(home->boxes[0].text,
             QString("The performance history is too large to read.  It has been left as it is."));
    QCOMPARE(home->boxes[0].caption, QString("Performance History"));
    QCOMPARE(list->count(), 0);
    QVERIFY(!reset->isEnabled());
    form->close();
    // Checked after closing, so that a write on the way out would be noticed too. The content is
    // compared only for the smaller file, which spares reading a gigabyte back.
    QCOMPARE(std::filesystem::file_size(PerformanceDataPath()), size);
    if (!overTheCap)
        QCOMPARE(readHistory(), history);
    std::filesystem::remove(PerformanceDataPath());
}

// Supplies main with a QApplication and runs the slots. The class with Q_OBJECT is declared in
// this source file, so the moc output has to be included after it.
QTEST_MAIN(PerformanceWindowTest)
#include "tst_performance_window.moc"

