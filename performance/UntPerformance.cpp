/*
 * Shows stored quiz histories in a modal window where the user picks a quiz, steps through its
 * attempts or resets it. Each showing rereads the file, fills the list and ends in SelectQuiz,
 * which sets the scroll range and the selected attempt before it calls RefreshGraph. Later input
 * changes the list row, the scroll value or selectedAttempt and goes through RefreshGraph too;
 * that lays out the graph and sets the labels, while pbGraphPaint only draws the stored layout. A
 * list row is also an index into quizzes, so the two must change together.
 */
#include "performance/UntPerformance.h"

#include "framework/qt/AnchoredLayout.h"
#include "framework/qt/SettingsWriteReport.h"
#include "framework/qt/WindowFont.h"
#include "framework/qt/fwkIniLayout.h"
#include "framework/qt/fwkPaintBox.h"
#include "framework/qt/fwkScreenText.h"
#include "platform/qt/MessageBox.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStyleOptionFocusRect>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr QSize designedClientSize(545, 417);
constexpr int designedListWidth = 154;
constexpr int designedGraphHeight = 163;
// The window shrinks no further than the quiz list and its button keep room for their texts and the graph
// for its dots: everything else keeps its designed size, so nothing then overlaps.
constexpr int minimumListWidth = 100;
constexpr int minimumGraphHeight = 60;
constexpr int listItemHeight = 15;
const QColor graphBlue(0, 0, 255);

const char* const resetQuestion =
    "Resetting performance will discard all performance history for the selected quiz.  Once this is done you "
    "will not be able to view the history for that quiz anymore.\r\rAre you sure you want to reset the quiz "
    "performance?";

// Object names of the labels, in the order of PerformanceLabel.
const char* const labelNames[performanceLabelCount] = {
    "lblAverage", "lblAttempts", "lblHighest", "lblHighestDate", "lblLowest", "lblLowestDate", "lblMostRecentScore",
    "lblMostRecentDate", "lblAttempt", "lblDate", "lblCorrect", "lblIncorrect", "lblTotal", "lblScore",
};

// Gives list rows the height listItemHeight whatever the font asks for; the width still comes from
// the base class, so it follows the text.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), listItemHeight};
    }
};

// Windows draws an ellipse inside left..right-1 and top..bottom-1; a one-pixel Qt outline of a rectangle
// of width w covers w + 1 pixels.
QRect windowsEllipse(int left, int top, int right, int bottom)
{
    // For left 47 and right 53 the width is 5, and the outline then covers the six pixels 47 to
    // 52, which is left to right - 1.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

} // namespace

TperformanceForm::TperformanceForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("performanceForm");
    setWindowTitle("Performance History");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    createControls();
    // Has to follow createControls, because it measures btnReset, sets up sbGraph and refreshes
    // the labels.
    FormCreate();
}

void TperformanceForm::createControls()
{
    auto* panel = new TAnchorPanel(designedClientSize, this);
    panel->setObjectName("pnlMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    auto* label1 = new QLabel("Quiz List", panel);
    label1->setObjectName("Label1");
    panel->place(label1, QRect(7, 7, 154, 13), AnchorLeft | AnchorTop);

    lbQuizzes = new QListWidget(panel);
    lbQuizzes->setObjectName("lbQuizzes");
    // The view does not take ownership of a delegate; the list as its parent frees it.
    lbQuizzes->setItemDelegate(new FixedHeightDelegate(lbQuizzes));
    lbQuizzes->setUniformItemSizes(true);
    lbQuizzes->setSelectionMode(QAbstractItemView::SingleSelection);
    panel->place(lbQuizzes, QRect(7, 20, 154, 364), AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);

    btnReset = new QPushButton("Reset Performance", panel);
    btnReset->setObjectName("btnReset");
    btnReset->setAutoDefault(false); // Enter must not start a reset
    panel->place(btnReset, QRect(7, 390, 154, 20), AnchorLeft | AnchorRight | AnchorBottom);

    auto* bvGraph = new QFrame(panel);
    bvGraph->setObjectName("bvGraph");
    bvGraph->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->place(bvGraph, QRect(170, 20, 367, 202), AnchorTop | AnchorRight | AnchorBottom);

    pbGraph = new TPaintBox(panel);
    pbGraph->setObjectName("pbGraph");
    pbGraph->setAttribute(Qt::WA_OpaquePaintEvent); // the graph paints every pixel of the box
    // Reached by Tab; the arrow keys then move from dot to dot (eventFilter).
    pbGraph->setFocusPolicy(Qt::StrongFocus);
    pbGraph->setAccessibleName("Graph of the attempts");
    pbGraph->installEventFilter(this);
    panel->place(pbGraph, QRect(176, 26, 353, 163), AnchorTop | AnchorRight | AnchorBottom);

    sbGraph = new QScrollBar(Qt::Horizontal, panel);
    sbGraph->setObjectName("sbGraph");
    sbGraph->setRange(0, 0);
    sbGraph->setEnabled(false);
    panel->place(sbGraph, QRect(176, 195, 353, 16), AnchorRight | AnchorBottom);

    auto* groupBox1 = new QGroupBox("Overall Summary", panel);
    groupBox1->setObjectName("GroupBox1");
    panel->place(groupBox1, QRect(170, 228, 367, 98), AnchorRight | AnchorBottom);
    auto* groupBox2 = new QGroupBox("Selected Attempt", panel);
    groupBox2->setObjectName("GroupBox2");
    panel->place(groupBox2, QRect(170, 332, 367, 78), AnchorRight | AnchorBottom);

    // One entry per label, in the order of labelNames: the first eight belong to the summary
    // group, the other six to the attempt group, and odd indexes go in the right column. Index 9,
    // lblDate, thus lands in groupBox2 at x 171, y 20.
    const int rows[] = {20, 20, 39, 39, 59, 59, 78, 78, 20, 20, 39, 39, 59, 59};
    for (size_t i = 0; i < performanceLabelCount; ++i) {
        QGroupBox* group = i < 8 ? groupBox1 : groupBox2;
        const bool rightColumn = i % 2 == 1;
        labels[i] = new QLabel(group);
        labels[i]->setObjectName(labelNames[i]);
        labels[i]->setGeometry(rightColumn ? 171 : 7, rows[i], rightColumn ? 189 : 160, 16);
    }

    connect(btnReset, &QPushButton::clicked, this, &TperformanceForm::btnResetClick);
    connect(lbQuizzes, &QListWidget::currentRowChanged, this, &TperformanceForm::lbQuizzesClick);
    // A click can change whether the current item is selected without changing the current row.
    // selectedQuiz looks at both, so the row signal alone would miss it.
    connect(lbQuizzes, &QListWidget::clicked, this, &TperformanceForm::lbQuizzesClick);
    connect(sbGraph, &QScrollBar::valueChanged, this, &TperformanceForm::sbGraphScroll);
    connect(pbGraph, &TPaintBox::paint, this, &TperformanceForm::pbGraphPaint);
    connect(pbGraph, &TPaintBox::mouseMoved, this, &TperformanceForm::pbGraphMouseMove);
    connect(pbGraph, &TPaintBox::mouseReleased, this, &TperformanceForm::pbGraphMouseUp);
    // The layout depends on the size of the box, so a resize needs a new layout and not just a
    // repaint.
    connect(pbGraph, &TPaintBox::resized, this, &TperformanceForm::RefreshGraph);
}

int TperformanceForm::ShowModal() { return exec(); }

void TperformanceForm::FormCreate()
{
    // Set before any saved layout is restored, which then cannot make the window smaller.
    const int listWidth = std::max(minimumListWidth, btnReset->sizeHint().width());
    // Takes the designed size and swaps only the list width and the graph height for their
    // minimums. With a list width of 100 this gives 545 - 154 + 100 = 491 by 417 - 163 + 60 = 314.
    setMinimumSize(designedClientSize.width() - designedListWidth + listWidth,
                   designedClientSize.height() - designedGraphHeight + minimumGraphHeight);
    resize(designedClientSize);
    sbGraph->setSingleStep(1);
    sbGraph->setPageStep(graphLargeStep);
    quizzes.clear();
    dots.clear();
    quizCount = 0;
    RefreshGraph();
}

void TperformanceForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) // the window system restoring the window is no new showing
        return;
    FormShow();
    layoutPending = true;
    // A window that is already active gets no further activation change, so the layout is restored
    // here; otherwise changeEvent does it later.
    if (isActiveWindow())
        FormActivate();
}

void TperformanceForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The pending flag lets only the first activation through. Without it, coming back from
    // another window would put the saved layout over a size the user has just chosen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && layoutPending)
        FormActivate();
}

void TperformanceForm::done(int result)
{
    // Accepting, rejecting and closing from the title bar all end in done, so this one call covers
    // them. It comes before QDialog::done, which hides the window.
    FormClose();
    QDialog::done(result);
}

void TperformanceForm::FormShow()
{
    LoadPerformance();
    RefreshQuizList();
    {
        const QSignalBlocker blocker(lbQuizzes);
        if (lbQuizzes->count() > 0)
            lbQuizzes->setCurrentRow(0);
    }
    // Stands in for the blocked row signals, and also runs for an empty list, so nothing of an
    // earlier showing stays in the graph.
    SelectQuiz();
}

void TperformanceForm::FormActivate()
{
    layoutPending = false;
    LoadFormLayout(this);
}

void TperformanceForm::FormClose()
{
    // The window closes all the same when its layout cannot be stored.
    WriteSettingsOrReport(this, [this] { SaveFormLayout(this); });
}

void TperformanceForm::LoadPerformance()
{
    PerformanceReading reading = ReadPerformanceFile(PerformanceDataPath());
    quizzes = std::move(reading.quizzes);
    // What could not be read stays in the file and goes with the reading: a reset moves it aside from the
    // file as it is then.
    quizCount = static_cast<int32_t>(quizzes.size());
    // Works on the quizzes just moved in, so it has to follow the move and come before anything
    // shows their statistics.
    CalcStats();
    btnReset->setEnabled(quizCount > 0);
    if (reading.state != HistoryReadState::Read)
        tellHistoryCannotBeShown(reading.state);
}

namespace {
const char* const tooLargeText = "The performance history is too large to read.  It has been left as it is.";
const char* const noMemoryText =
    "There is not enough memory to read the performance history.  It has been left as it is.";
} // namespace

void TperformanceForm::tellHistoryCannotBeShown(HistoryReadState state)
{
    // Said once the window is up, so the empty list it explains is in view behind the message.
    const char* const text = state == HistoryReadState::TooLarge ? tooLargeText : noMemoryText;
    // The timer is tied to this window, so the call is dropped if the window is destroyed first.
    // The captured text points to a string constant and stays valid until then.
    QTimer::singleShot(0, this, [this, text] {
        ShowMessageBox(this, windowTitle(), text, MessageIcon::Information, MessageButtons::Ok);
    });
}

// The leading :: picks the free function; without it the name would find this member.
void TperformanceForm::CalcStats() { ::CalcStats(quizzes); }

void TperformanceForm::RefreshQuizList()
{
    // quizzes already holds the new reading while the list still has its old rows. A row signal
    // during the rebuild would run SelectQuiz on a list that does not match.
    const QSignalBlocker blocker(lbQuizzes);
    lbQuizzes->clear();
    try {
        for (const quizHistory& quiz : quizzes)
            lbQuizzes->addItem(ScreenText(quiz.name));
    } catch (const std::bad_alloc&) {
        // A list position is a position in quizzes: a list that could not be filled shows nothing.
        lbQuizzes->clear();
        quizzes = {};
        quizCount = 0;
        btnReset->setEnabled(false);
        tellHistoryCannotBeShown(HistoryReadState::NoMemory);
    }
    if (lbQuizzes->count() > 0)
        lbQuizzes->setCurrentRow(0);
}

const quizHistory* TperformanceForm::selectedQuiz() const
{
    const int row = lbQuizzes->currentRow();
    // Gives null for no current row, a row outside quizzes, or an item that is current but not
    // selected. The range is tested first because item(row) is dereferenced after it. The pointer
    // returned holds only until quizzes is reloaded or erased from.
    if (row < 0 || row >= quizCount || !lbQuizzes->item(row)->isSelected())
        return nullptr;
    return &quizzes[size_t(row)];
}

void TperformanceForm::SelectQuiz()
{
    const quizHistory* quiz = selectedQuiz();
    // The count -1 stands for no quiz and stays distinct from a quiz with 0 attempts.
    const GraphScroll scroll = GraphScrollForQuiz(quiz ? quiz->attemptCount : -1);
    {
        // Setting the range or value would otherwise call RefreshGraph while selectedAttempt still
        // belongs to the previous quiz. The range goes first, since the scroll bar clamps a value
        // to its current range.
        const QSignalBlocker blocker(sbGraph);
        sbGraph->setRange(0, scroll.maximum);
        sbGraph->setEnabled(scroll.enabled);
        sbGraph->setValue(scroll.maximum);
    }
    selectedAttempt = scroll.selectedAttempt;
    RefreshGraph();
}

void TperformanceForm::lbQuizzesClick() { SelectQuiz(); }

void TperformanceForm::RefreshGraph()
{
    const quizHistory* quiz = selectedQuiz();
    if (!quiz) {
        // Unblocked, a change of value would come back into RefreshGraph through sbGraphScroll.
        const QSignalBlocker blocker(sbGraph);
        sbGraph->setValue(0);
        sbGraph->setMaximum(0);
    }
    graph = LayoutGraph(quiz, sbGraph->value(), selectedAttempt, pbGraph->width(), pbGraph->height());
    // GetDotIndex searches this copy, so mouse hits are tested against the same positions that are
    // painted.
    dots = graph.dots;
    const PerformanceLabelTexts texts = PerformanceLabelTextsFor(quiz, selectedAttempt);
    for (size_t i = 0; i < performanceLabelCount; ++i)
        labels[i]->setText(ScreenText(texts[i]));
    QString description;
    // selectedAttempt can lie outside the attempts, for instance when a quiz has none; the
    // description then stays empty.
    if (quiz && selectedAttempt >= 0 && selectedAttempt < quiz->attemptCount) {
        const attempt& selected = quiz->attempts[size_t(selectedAttempt)];
        description = ScreenText(quiz->date(selected)) + ", " + ScreenText(selected.score());
    }
    pbGraph->setAccessibleDescription(description);
    // Only schedules the painting, which happens later from the graph stored above.
    pbGraph->update();
}

void TperformanceForm::pbGraphPaint(QPainter& painter)
{
    // Covers the whole box, because WA_OpaquePaintEvent stops Qt from clearing it.
    painter.fillRect(0, 0, pbGraph->width(), pbGraph->height(), Qt::white);
    if (pbGraph->hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(pbGraph);
        option.backgroundColor = Qt::white;
        pbGraph->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, pbGraph);
    }
    if (!graph.hasQuiz || graph.dots.empty())
        return;
    painter.setPen(QPen(graphBlue, 1));
    painter.setBrush(graphBlue);
    // The first line starts at penStart, which comes from the layout; each later one starts at the
    // dot before it.
    QPoint pen(graph.penStart.x, graph.penStart.y);
    for (const GraphPoint& dot : graph.dots) {
        const QPoint at(dot.x, dot.y);
        painter.drawLine(pen, at);
        pen = at;
        painter.drawEllipse(windowsEllipse(dot.x - graphDotRadius, dot.y - graphDotRadius, dot.x + graphDotRadius,
                                           dot.y + graphDotRadius));
    }
    // ringedDot counts within the dots in view, not within all attempts, and is negative when no
    // ring is to be drawn.
    if (graph.ringedDot >= 0) {
        const GraphPoint& ringed = graph.dots[size_t(graph.ringedDot)];
        // Without a brush the ring is an outline only and leaves the filled dot inside it visible.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(windowsEllipse(ringed.x - graphRingRadius, ringed.y - graphRingRadius,
                                           ringed.x + graphRingRadius, ringed.y + graphRingRadius));
    }
}

int32_t TperformanceForm::GetDotIndex(int32_t x, int32_t y) const { return ::GetDotIndex(dots, x, y); }

void TperformanceForm::pbGraphMouseMove(int x, int y)
{
    pbGraph->setCursor(GetDotIndex(x, y) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TperformanceForm::pbGraphMouseUp(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    const int32_t dot = GetDotIndex(x, y);
    if (dot < 0)
        return;
    // Dots are numbered from the first attempt in view: dot 3 with the scroll bar at 12 is attempt
    // 15.
    const int32_t clicked = dot + sbGraph->value();
    if (clicked != selectedAttempt) {
        selectedAttempt = clicked;
        RefreshGraph();
    }
}

void TperformanceForm::selectAttempt(int32_t index)
{
    const quizHistory* quiz = selectedQuiz();
    // An empty quiz must leave here, since the clamp below would get an upper bound of -1, under
    // its lower bound.
    if (!quiz || quiz->attemptCount == 0)
        return;
    // Callers may pass positions past either end: Left on attempt 0 asks for -1 and stays at 0,
    // and End passes the largest integer to reach the last attempt.
    index = std::clamp(index, 0, quiz->attemptCount - 1);
    if (index == selectedAttempt)
        return;
    selectedAttempt = index;
    // The attempt comes into view first, as the scroll bar would bring it.
    const QSignalBlocker blocker(sbGraph);
    // Scrolls just far enough. If ten attempts are in view from 5, attempt 3 moves the bar to 3,
    // while attempt 15 moves it to 6 and so becomes the last one shown.
    if (index < sbGraph->value())
        sbGraph->setValue(index);
    else if (index >= sbGraph->value() + graphAttemptsInView)
        sbGraph->setValue(index - graphAttemptsInView + 1);
    RefreshGraph();
}

// Returns true for the four keys even when the selection is already at the end and does not move,
// so eventFilter keeps them from going any further.
bool TperformanceForm::graphKeyPressed(int key)
{
    switch (key) {
    case Qt::Key_Left:
        selectAttempt(selectedAttempt - 1);
        return true;
    case Qt::Key_Right:
        selectAttempt(selectedAttempt + 1);
        return true;
    case Qt::Key_Home:
        selectAttempt(0);
        return true;
    case Qt::Key_End:
        selectAttempt(std::numeric_limits<int32_t>::max());
        return true;
    default:
        return false;
    }
}

bool TperformanceForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pbGraph) {
        if (event->type() == QEvent::KeyPress && graphKeyPressed(static_cast<QKeyEvent*>(event)->key()))
            return true;
        // The focus rectangle is part of pbGraphPaint, so gaining or losing focus needs a repaint.
        // The event itself still goes on to the box.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            pbGraph->update();
    }
    return QDialog::eventFilter(watched, event);
}

// Scrolling moves only the view; selectedAttempt stays as it is, even when its dot is no longer
// shown.
void TperformanceForm::sbGraphScroll() { RefreshGraph(); }

namespace {
const char* const resetFailedText = "Unable to reset the performance history.  The file could not be written.";
const char* const resetNoMemoryText = "Unable to reset the performance history.  There is not enough memory.";
} // namespace

void TperformanceForm::btnResetClick()
{
    if (ShowMessageBox(this, windowTitle(), resetQuestion, MessageIcon::Question, MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    // Read after the question is answered, because the message box runs its own event loop. The
    // row then fits the list as it is now.
    const int row = lbQuizzes->currentRow();
    if (row < 0 || row >= quizCount || !lbQuizzes->item(row)->isSelected())
        return;
    // Rewritten from the file as it is now, not from this window's reading: another instance may have
    // added attempts since the window was shown.
    const HistoryRewrite reset = ResetPerformanceQuiz(PerformanceDataPath(), quizzes[size_t(row)].name);
    // On failure the list and quizzes are left untouched, so the window goes on showing the quiz.
    if (!reset) {
        const bool noMemory = reset.outcome == HistoryRewrite::Outcome::NoMemory;
        ShowMessageBox(this, windowTitle(), noMemory ? resetNoMemoryText : resetFailedText, MessageIcon::Information,
                       MessageButtons::Ok);
        return;
    }
    quizzes.erase(quizzes.begin() + row);
    --quizCount;
    {
        // quizzes is already one entry shorter, so row signals wait until the list has lost the
        // same row and a new one is current.
        const QSignalBlocker blocker(lbQuizzes);
        // takeItem hands the item over to the caller, which has to delete it.
        delete lbQuizzes->takeItem(row);
        if (lbQuizzes->count() == 0) {
            lbQuizzes->setCurrentRow(-1);
            btnReset->setEnabled(false);
        } else {
            lbQuizzes->setCurrentRow(0);
        }
    }
    // Makes up for the blocked signals: it shows the first remaining quiz, or an empty graph after
    // the last one is gone.
    SelectQuiz();
}
