#include "app/UntMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <charconv>
#include <filesystem>

#include "app/AnswerPanel.h"
#include "app/PictureFrame.h"
#include "app/PictureLinks.h"
#include "app/Transcript.h"
#include "framework/qt/ScreenCursor.h"
#include "framework/qt/SettingsWriteReport.h"
#include "app/UntRichEdit.h"
#include "app/core/CommandLineOptions.h"
#include "app/core/CommandLineQuiz.h"
#include "app/core/MissedQuestions.h"
#include "app/core/MissedSetFile.h"
#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "app/core/QuizScoring.h"
#include "framework/fwkHistory.h"
#include "framework/fwkIni.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "framework/qt/AnchoredLayout.h"
#include "framework/qt/WindowFont.h"
#include "framework/qt/fwkHistoryMenu.h"
#include "framework/qt/fwkIniLayout.h"
#include "framework/qt/fwkPaintBox.h"
#include "framework/qt/fwkScreenText.h"
#include "image/fwkImage.h"
#include "performance/core/PerformanceAppend.h"
#include "dialogs/UntAbout.h"
#include "dialogs/UntExtensionCheck.h"
#include "dialogs/UntManual.h"
#include "performance/UntPerformance.h"
#include "platform/XdgFolders.h"
#include "platform/qt/MessageBox.h"

namespace {
// Designed sizes of the client area; the anchored controls keep their distances to these edges.
constexpr int kDesignedWidth = 605;
constexpr int kDesignedHeight = 371; // pnlResize, above the status bar
constexpr int kStatusBarHeight = 19;
constexpr QRect kQuestionsBounds(7, 7, 364, 221);
constexpr QRect kImageFrameBounds(377, 7, 222, 221);
constexpr QRect kInvalidImageBounds(449, 104, 87, 15);
constexpr QRect kAnswersBounds(7, 234, 592, 131);
constexpr int kAnswerPanelLeft = 7;
constexpr int kAnswerPanelWidth = 579;
constexpr int kAnswerPanelTops[6] = {7, 26, 46, 65, 85, 104};
constexpr int kAnswerPanelHeight = 20;
constexpr int kStatusPanelWidths[4] = {150, 120, 120, 50};

constexpr const char* kAbandonOnLoadText = "You are currently taking a quiz.  If you start a new quiz your performance "
                                           "will not be recorded.\r\rAre you sure you want to start a new quiz?";

QString toDisplay(const std::string& bytes) { return ScreenText(bytes); }

std::string fromLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool parseWholeNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool isQuizFileName(const QString& path) { return IsQuizFileName(path.toStdString()); }

// Beside a picture the question text keeps at least this many average characters, or a third of the
// window where that is less: a window much taller than wide shrinks the frame, not the question.
constexpr int kReadableTextChars = 35;

struct QuestionAreaWidths {
    int frameSide = 0;
    int textWidth = 0;
};

// The frame is a square as tall as the window makes it, with its right edge kept, unless that leaves the
// text area narrower than readableWidth; then the frame is as large as the rest allows. The text area and
// the frame share the width up to the frame's right edge less a gap of textLeft before, between and after.
QuestionAreaWidths QuestionAreaBesidePicture(int frameRight, int frameHeight, int textLeft, int readableWidth)
{
    const int shared = frameRight - 2 * textLeft;
    const int side = std::max(0, std::min(frameHeight, shared - std::max(1, readableWidth)));
    return {side, std::max(0, shared - side)};
}

// The Open dialog starts where the user is likely to find the next quiz: beside the quiz opened last,
// else among the installed samples, else at home.
QString openDialogStartFolder(const std::string& appFolder)
{
    std::error_code error;
    const std::filesystem::path lastFolder = std::filesystem::path(GetHistoryFile(0)).parent_path();
    if (lastFolder.is_absolute() && std::filesystem::is_directory(lastFolder, error))
        return QFile::decodeName(QByteArray::fromStdString(lastFolder.string()));
    const std::string samples = InstalledSamplesFolder(appFolder);
    return QFile::decodeName(QByteArray::fromStdString(samples.empty() ? HomeFolder() : samples));
}

// Shown greyed in the empty transcript until a quiz is opened.
QString noQuizPlaceholder(const std::string& appFolder)
{
    QString text = "To take a quiz, choose File > Open Quiz... (Ctrl+O) or drop a quiz file (.zeb) here.";
    const std::string samples = InstalledSamplesFolder(appFolder);
    if (!samples.empty())
        text += "\n\nThe sample quizzes are in " + QFile::decodeName(QByteArray::fromStdString(samples));
    return text;
}
} // namespace

TmainForm::TmainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("mainForm");
    setWindowTitle(appTitle);
    setFont(WindowFont());
    setAcceptDrops(true);

    CreateControls();
    CreateMenus();
    FormCreate();
    CreateOtherWindows();
}

void TmainForm::CreateOtherWindows()
{
    aboutForm = new TaboutForm(this);
    performanceForm = new TperformanceForm(this);
    frmExtensionCheck = new TfrmExtensionCheck(this);
}

TmainForm::~TmainForm() = default;

void TmainForm::CreateControls()
{
    pnlResize = new QFrame(this);
    pnlResize->setObjectName("pnlResize");
    pnlResize->setFrameShape(QFrame::NoFrame);
    pnlResize->resize(kDesignedWidth, kDesignedHeight);
    setCentralWidget(pnlResize);

    pbImage = new TPaintBox(pnlResize);
    pbImage->setObjectName("pbImage");
    connect(pbImage, &TPaintBox::paint, this, &TmainForm::pbImagePaint);

    edtQuestions = new QTextEdit(pnlResize);
    edtQuestions->setObjectName("edtQuestions");
    edtQuestions->setGeometry(kQuestionsBounds);
    edtQuestions->setReadOnly(true);
    edtQuestions->setUndoRedoEnabled(false); // the transcript only grows; an undo stack would grow with it
    edtQuestions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtQuestions->setAcceptDrops(false);
    edtQuestions->viewport()->setAcceptDrops(false);
    edtQuestions->setAccessibleName("Questions");
    transcript = std::make_unique<Transcript>(edtQuestions);

    bvlImage = new QFrame(pnlResize);
    bvlImage->setObjectName("bvlImage");
    bvlImage->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bvlImage->setGeometry(kImageFrameBounds);
    bvlImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    bvlImage->hide();

    lblInvalidImage = new QLabel(pnlResize);
    lblInvalidImage->setObjectName("lblInvalidImage");
    lblInvalidImage->setGeometry(kInvalidImageBounds);
    lblInvalidImage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblInvalidImage->setWordWrap(true);
    lblInvalidImage->setTextFormat(Qt::PlainText);
    lblInvalidImage->setAutoFillBackground(true);
    lblInvalidImage->hide();

    pnlAnswers = new QFrame(pnlResize);
    pnlAnswers->setObjectName("pnlAnswers");
    pnlAnswers->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlAnswers->setGeometry(kAnswersBounds);
    for (int i = 0; i < 6; ++i) {
        auto* panel = new TAnswerPanel(pnlAnswers);
        panel->setObjectName(QString("pnlAnswer%1").arg(i + 1));
        panel->setGeometry(kAnswerPanelLeft, kAnswerPanelTops[i], kAnswerPanelWidth, kAnswerPanelHeight);
        connect(panel, &TAnswerPanel::mouseDown, this, &TmainForm::answerPanelMouseDown);
        connect(panel, &TAnswerPanel::mouseUp, this, &TmainForm::answerPanelMouseUp);
        pnlAnswer[size_t(i)] = panel;
    }
    pbImage->lower();
    pnlResize->installEventFilter(this);

    pictureFrame = std::make_unique<PictureFrame>(
        pbImage, bvlImage, lblInvalidImage, pnlResize,
        PictureFields{currentQuiz.imageName, currentQuiz.image, currentQuiz.folder});
    // The character cursor the picture links walk attaches to the transcript.
    SetRichEdit(edtQuestions);
    pictureLinks = std::make_unique<PictureLinks>(
        edtQuestions, [this](const QString& shownName) { pictureFrame->LoadLinkedPicture(shownName); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(kStatusBarHeight);
    const char* captions[4] = {"Question:", "Correct:", "Incorrect:", "Score:"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(captions[i], StatusBar1);
        label->setObjectName(QString("StatusBar1Panel%1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);
        if (i < 3)
            label->setFixedWidth(kStatusPanelWidths[i]);
        else
            label->setMinimumWidth(kStatusPanelWidths[i]);
        StatusBar1->addWidget(label, i < 3 ? 0 : 1);
        statusPanels[size_t(i)] = label;
    }
    setStatusBar(StatusBar1);

    tmrExtensionCheck = new QTimer(this);
    tmrExtensionCheck->setObjectName("tmrExtensionCheck");
    tmrExtensionCheck->setInterval(50);
    connect(tmrExtensionCheck, &QTimer::timeout, this, &TmainForm::tmrExtensionCheckTimer);

    // Keyboard answering: A to F (with or without Shift) and 1 to 6 act as a click on that panel.
    for (int i = 0; i < 6; ++i) {
        for (QKeySequence key : {QKeySequence(Qt::Key_A + i), QKeySequence(Qt::SHIFT | (Qt::Key_A + i)),
                                 QKeySequence(Qt::Key_1 + i)}) {
            auto* shortcut = new QShortcut(key, this);
            connect(shortcut, &QShortcut::activated, this, [this, i] { AnswerByKey(i); });
        }
    }
}

void TmainForm::CreateMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    auto makeAction = [this, file](const char* name, const char* caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        file->addAction(action);
        return action;
    };
    auto makeSeparator = [this, file](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setSeparator(true);
        file->addAction(action);
        return action;
    };
    OpenQuiz1 = makeAction("OpenQuiz1", "&Open Quiz...");
    OpenQuiz1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ReviewMissedQuestions1 = makeAction("ReviewMissedQuestions1", "&Review Missed Questions");
    ReviewMissedQuestions1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ReviewMissedQuestions1->setEnabled(false);
    Performance1 = makeAction("Performance1", "Performance...");
    N1 = makeSeparator("N1");
    AskQuestionsUntilCorrect1 = makeAction("AskQuestionsUntilCorrect1", "&Ask Questions Until Correct");
    AskQuestionsUntilCorrect1->setCheckable(true);
    N2 = makeSeparator("N2");
    CheckFileExtensions1 = makeAction("CheckFileExtensions1", "&Check File Extensions");
    FileHistoryDash = makeSeparator("FileHistoryDash");
    for (int i = 0; i < 4; ++i) {
        FileHistory[size_t(i)] = makeAction("", "");
        FileHistory[size_t(i)]->setObjectName(QString("FileHistory%1").arg(i + 1));
        FileHistory[size_t(i)]->setData(i + 1);
        connect(FileHistory[size_t(i)], &QAction::triggered, this, &TmainForm::FileHistoryClick);
    }
    EndDash = makeSeparator("EndDash");
    Exit1 = makeAction("Exit1", "E&xit");
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    Manual1 = new QAction("&Manual...", this);
    Manual1->setObjectName("Manual1");
    Manual1->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(Manual1);
    About1 = new QAction("&About...", this);
    About1->setObjectName("About1");
    help->addAction(About1);

    connect(OpenQuiz1, &QAction::triggered, this, &TmainForm::OpenQuiz1Click);
    connect(ReviewMissedQuestions1, &QAction::triggered, this, &TmainForm::ReviewMissedQuestions1Click);
    connect(Performance1, &QAction::triggered, this, &TmainForm::Performance1Click);
    // Toggled by hand so that the check mark always follows the option, as the handler sets it.
    connect(AskQuestionsUntilCorrect1, &QAction::triggered, this, &TmainForm::AskQuestionsUntilCorrect1Click);
    connect(CheckFileExtensions1, &QAction::triggered, this, &TmainForm::CheckFileExtensions1Click);
    connect(Exit1, &QAction::triggered, this, &TmainForm::Exit1Click);
    connect(Manual1, &QAction::triggered, this, &TmainForm::Manual1Click);
    connect(About1, &QAction::triggered, this, &TmainForm::About1Click);
}

void TmainForm::FormCreate()
{
    // A quiz named on the command line is relative to the folder the program was started from.
    std::error_code ec;
    const std::filesystem::path startFolder = std::filesystem::current_path(ec);
    commandLineQuiz = CommandLineQuizPath(CommandLineParameters(), ec ? std::string() : startFolder.string());

    appFolder = GetAppFolder();
    if (!appFolder.empty())
        std::filesystem::current_path(appFolder, ec);

    edtQuestions->setPlaceholderText(noQuizPlaceholder(appFolder));

    random = std::make_unique<ClockRandomSource>();
    HideAnswerPanels();

    for (QAction* item : FileHistory)
        AddHistoryMenuItem(item);
    SetHistorySeparator(FileHistoryDash);
    LoadHistory();

    resize(kDesignedWidth, menuBar()->sizeHint().height() + kDesignedHeight + kStatusBarHeight);
    setMinimumSize(600, 400);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    pbImage->setGeometry(0, 0, kDesignedWidth, kDesignedHeight + kStatusBarHeight);

    currentQuiz.hasImages = false;
    FreeImage(currentQuiz.image);
    SetQuestionAreaSizes();

    firstActivate = true;
    reaskUntilCorrect = UpperCaseAscii(ReadIniString("Options", "Reask Questions", "Yes")) == "YES";
    AskQuestionsUntilCorrect1->setChecked(reaskUntilCorrect);
}

void TmainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Some window systems never activate a window that did not ask for focus; the first show counts too.
    if (firstActivate)
        QMetaObject::invokeMethod(this, &TmainForm::FormActivate, Qt::QueuedConnection);
}

void TmainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstActivate)
        QMetaObject::invokeMethod(this, &TmainForm::FormActivate, Qt::QueuedConnection);
}

void TmainForm::FormActivate()
{
    if (!firstActivate)
        return;
    firstActivate = false;

    // Left and top are the window's own position and Width and Height its own size (the window
    // manager's frame is not reliably reported), so what is written on closing comes back unchanged.
    // A placement from a larger desktop, or a damaged one, is brought back onto this desktop.
    SavedPlacement saved;
    int value = 0;
    if (parseWholeNumber(ReadIniString("Size", "Left", ""), value))
        saved.left = value;
    if (parseWholeNumber(ReadIniString("Size", "Top", ""), value))
        saved.top = value;
    if (parseWholeNumber(ReadIniString("Size", "Width", ""), value))
        saved.width = value;
    if (parseWholeNumber(ReadIniString("Size", "Height", ""), value))
        saved.height = value;
    PlaceOnDesktop(this, saved, PlacementCorner::Client);
    if (ReadIniString("Size", "Window State", "Normal") == "Maximize")
        setWindowState(windowState() | Qt::WindowMaximized);

    if (!commandLineQuiz.empty())
        LoadQuizFile(commandLineQuiz);

    if (ExtensionCheckWantedAtStart())
        tmrExtensionCheck->start();
}

bool TmainForm::FormCloseQuery()
{
    if (!QuizRunInProgress())
        return true;
    const std::string text = std::string("You are currently taking a quiz.  If you close the application your "
                                         "performance will not be recorded.\r\rAre you sure you want to exit ") +
                             appTitle + "?";
    return ShowMessageBox(this, appTitle, QString::fromStdString(text), MessageIcon::Question,
                          MessageButtons::YesNo) == MessageAnswer::Yes;
}

void TmainForm::FormClose()
{
    FreeImage(currentQuiz.image);
    // The window closes all the same when the settings are refused; the user is told what was not saved.
    WriteSettingsOrReport(this, [this] {
        // The normal placement is known while maximised, so the window need not be restored first.
        const QRect normal = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
        // One rewrite for the whole placement: the settings file may be large.
        WriteIniStrings("Size", {{"Window State", isMaximized() ? "Maximize" : "Normal"},
                                 {"Left", std::to_string(normal.x())},
                                 {"Top", std::to_string(normal.y())},
                                 {"Width", std::to_string(normal.width())},
                                 {"Height", std::to_string(normal.height())}});
        WriteIniString("Options", "Reask Questions", reaskUntilCorrect ? "Yes" : "No");
        SaveHistory();
    });
}

void TmainForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TmainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlResize && event->type() == QEvent::Resize) {
        LayoutAnchoredControls();
        FormResize();
    }
    return QMainWindow::eventFilter(watched, event);
}

// The controls keep their designed distances to the edges they are anchored to. The question area's width,
// the picture frame's width and the answer panels' tops and heights are set for the question shown
// (SetQuestionAreaSizes, ShowAnswerPanel), so the anchors leave them as they are.
void TmainForm::LayoutAnchoredControls()
{
    const QSize designed(kDesignedWidth, kDesignedHeight);
    PlaceAnchored(pbImage, QRect(0, 0, kDesignedWidth, kDesignedHeight + kStatusBarHeight), designed,
                  AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    PlaceAnchored(edtQuestions, kQuestionsBounds, designed, AnchorLeft | AnchorTop | AnchorBottom);
    PlaceAnchored(bvlImage, kImageFrameBounds, designed, AnchorTop | AnchorRight | AnchorBottom);
    // Before the answer panels, which are anchored inside it.
    PlaceAnchored(pnlAnswers, kAnswersBounds, designed, AnchorLeft | AnchorRight | AnchorBottom);
    for (TAnswerPanel* panel : pnlAnswer)
        PlaceAnchored(panel, QRect(kAnswerPanelLeft, panel->y(), kAnswerPanelWidth, panel->height()),
                      kAnswersBounds.size(), AnchorLeft | AnchorTop | AnchorRight);
}

void TmainForm::FormResize() { SetQuestionAreaSizes(); }

void TmainForm::SetQuestionAreaSizes()
{
    const int textLeft = edtQuestions->x();
    if (currentQuiz.hasImages) {
        const QRect frame = bvlImage->geometry();
        const int right = frame.x() + frame.width();
        const int readable = std::min(kReadableTextChars * edtQuestions->fontMetrics().averageCharWidth(),
                                      pnlResize->width() / 3);
        // As tall as the anchors make it, whatever an earlier layout squared it to.
        const int anchoredHeight = kImageFrameBounds.height() + pnlResize->height() - kDesignedHeight;
        const QuestionAreaWidths widths = QuestionAreaBesidePicture(right, anchoredHeight, textLeft, readable);
        bvlImage->setGeometry(right - widths.frameSide, frame.y(), widths.frameSide, widths.frameSide);
        bvlImage->show();
        edtQuestions->resize(widths.textWidth, edtQuestions->height());
        DrawImageToWindow();
    } else {
        edtQuestions->resize(std::max(0, pnlResize->width() - 2 * textLeft), edtQuestions->height());
        bvlImage->hide();
    }
}

bool TmainForm::QuizRunInProgress() const { return !pnlAnswer[0]->isHidden(); }

void TmainForm::SetRandomSource(std::unique_ptr<RandomSource> source)
{
    if (source)
        random = std::move(source);
}

// ---- Loading ------------------------------------------------------------------------------------------

void TmainForm::OpenQuiz1Click()
{
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this, "Open Quiz");
        OpenDialog1->setObjectName("OpenDialog1");
        OpenDialog1->setNameFilter("Zebworks (*.zeb)");
        OpenDialog1->setDefaultSuffix("zeb");
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    }
    OpenDialog1->setDirectory(openDialogStartFolder(appFolder));
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    LoadQuizFile(fromLocalPath(OpenDialog1->selectedFiles().first()));
}

void TmainForm::LoadQuizFile(const std::string& fileName)
{
    if (QuizRunInProgress() &&
        ShowMessageBox(this, appTitle, kAbandonOnLoadText, MessageIcon::Question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
        return;

    BusyCursor busy;
    ClearImageArea();
    // The old run is over whatever happens next; no panel may answer a question that is gone.
    HideAnswerPanels();
    reviewRun = false;
    wholeQuestions.clear();
    missedInRun.clear();
    SetReviewQuestions({});
    bool opened = false;
    const std::string error = LoadQuizRecords(fileName, currentQuiz, opened);
    if (opened) {
        currentQuizFile = fileName;
        edtQuestions->setPlaceholderText(QString());
        transcript->Clear();
        SetQuestionAreaSizes();
        currentQuiz.name = GetHistoryDisplayName(fileName);
        setWindowTitle(QString(appTitle) + " - " + toDisplay(currentQuiz.name));
        busy.Restore();
        currentQuestion = 0;
        if (error.empty()) {
            AddHistoryFile(fileName);
            SetReviewQuestions(QuestionsWithLines(currentQuiz, currentQuiz.questions,
                                                  ReadMissedSet(MissedQuestionsPath(), MissedSetName())));
            AskQuestion();
            return;
        }
    }
    busy.Restore();
    ShowMessageBox(this, appTitle, QString::fromStdString(error), MessageIcon::Information, MessageButtons::Ok);
    RemoveHistoryFile(fileName);
}

// A review is a new run over the questions missed in the quiz's last completed run.
void TmainForm::ReviewMissedQuestions1Click()
{
    if (reviewQuestions.empty())
        return;
    if (QuizRunInProgress() &&
        ShowMessageBox(this, appTitle, kAbandonOnLoadText, MessageIcon::Question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
        return;
    HideAnswerPanels();
    ClearImageArea();
    if (!reviewRun)
        wholeQuestions = currentQuiz.questions;
    reviewRun = true;
    StartReviewRun(currentQuiz, wholeQuestions, reviewQuestions);
    missedInRun.clear();
    transcript->Clear();
    setWindowTitle(QString(appTitle) + " - " + toDisplay(currentQuiz.name) + " (review)");
    currentQuestion = 0;
    AskQuestion();
}

void TmainForm::SetReviewQuestions(std::vector<int32_t> numbers)
{
    reviewQuestions = std::move(numbers);
    ReviewMissedQuestions1->setEnabled(!reviewQuestions.empty());
}

// The quiz's sets are found by the name its attempts are recorded under.
std::string TmainForm::MissedSetName() const { return PerformanceRecordName(currentQuiz.name, currentQuizFile); }

void TmainForm::FileHistoryClick()
{
    const auto* item = qobject_cast<QAction*>(sender());
    if (item)
        LoadQuizFile(GetHistoryFile(item->data().toInt()));
}

void TmainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile() &&
        isQuizFileName(data->urls().first().toLocalFile()))
        event->acceptProposedAction();
}

void TmainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile() || !isQuizFileName(urls.first().toLocalFile()))
        return;
    event->acceptProposedAction();
    // Loaded after the drop has finished: the loader may ask a question in a modal box.
    const std::string path = fromLocalPath(urls.first().toLocalFile());
    QMetaObject::invokeMethod(this, [this, path] { LoadQuizFile(path); }, Qt::QueuedConnection);
}

// ---- Asking -------------------------------------------------------------------------------------------

void TmainForm::AskQuestion()
{
    PresentedQuestion shown;
    if (!PresentNextQuestion(currentQuiz, currentQuestion, *random, shown))
        return;
    currentQuiz.imageName.clear();
    ClearImageArea();
    currentQuestion = shown.number;
    edtQuestions->setProperty("tag", currentQuestion);

    transcript->AppendQuestionLine(shown.line);
    if (shown.line.hasTag)
        LoadQuestionPicture(std::string(shown.line.pictureName()));

    const int height = AnswerPanelHeight(pnlAnswers->height(), pnlAnswer[0]->x(), shown.answerCount);
    int top = kAnswerPanelTops[0];
    for (int p = 0; p < 6; ++p) {
        if (p >= shown.answerCount) {
            pnlAnswer[size_t(p)]->hide();
            continue;
        }
        ShowAnswerPanel(p, shown.displayTexts[size_t(p)], shown.displayReadings[size_t(p)], shown.tags[size_t(p)],
                        top, height);
        top += height;
    }
    transcript->ScrollToEnd();
    UpdateStatusBar();
}

// No panel can show more than kMaxShownAnswerChars, nor any reader want them in a tooltip: a longer answer
// is cut there with "…". The presentation has already cut its bytes where that cannot change the result.
void TmainForm::ShowAnswerPanel(int position, const std::string& displayText, ByteReading reading, int32_t tag,
                                int32_t top, int32_t height)
{
    TAnswerPanel* panel = pnlAnswer[size_t(position)];
    QString text = ScreenText(displayText, reading, displayText.size());
    constexpr qsizetype kMaxChars = qsizetype(kMaxShownAnswerChars);
    if (text.size() > kMaxChars)
        text = text.left(kMaxChars - (text.at(kMaxChars - 1).isHighSurrogate() ? 1 : 0)) + QChar(0x2026);
    panel->setGeometry(panel->x(), top, panel->width(), height);
    panel->SetCaption(QString::fromStdString(PanelCaptionPrefix(position + 1)) + text);
    panel->setToolTip(text);
    panel->setAccessibleName(QString("Answer %1: ").arg(QChar('A' + position)) + text);
    panel->tag = tag;
    panel->SetLowered(false);
    panel->show();
}

void TmainForm::HideAnswerPanels()
{
    for (TAnswerPanel* panel : pnlAnswer)
        panel->hide();
}

void TmainForm::UpdateStatusBar()
{
    const auto texts = StatusBarTexts(currentQuiz);
    for (size_t i = 0; i < texts.size(); ++i)
        statusPanels[i]->setText(QString::fromStdString(texts[i]));
}

// ---- Answering ----------------------------------------------------------------------------------------

void TmainForm::answerPanelMouseDown(TAnswerPanel* panel) { panel->SetLowered(true); }

void TmainForm::answerPanelMouseUp(TAnswerPanel* panel, Qt::MouseButton, int x, int y)
{
    panel->SetLowered(false);
    if (x >= 0 && x < panel->width() && y >= 0 && y < panel->height())
        AnswerWith(panel);
}

void TmainForm::AnswerByKey(int position)
{
    if (QuizRunInProgress() && !pnlAnswer[size_t(position)]->isHidden())
        AnswerWith(pnlAnswer[size_t(position)]);
}

void TmainForm::AnswerWith(TAnswerPanel* panel)
{
    if (!QuizRunInProgress() || panel->isHidden())
        return;
    const AnswerOutcome outcome = MarkAnswer(currentQuiz, currentQuestion, panel->tag == 1, reaskUntilCorrect);
    if (!outcome.counted)
        return;
    if (!outcome.correct)
        missedInRun.push_back(currentQuestion);
    using Ink = Transcript::Ink;
    transcript->AppendLine(outcome.resultLine, outcome.correct ? Ink::Plain : Ink::Incorrect);
    transcript->AppendLine("");
    if (outcome.complete)
        CompleteQuiz();
    else
        AskQuestion();
}

void TmainForm::CompleteQuiz()
{
    UpdateStatusBar();
    for (const std::string& line : CompletionLines(currentQuiz))
        transcript->AppendLine(line);
    transcript->ScrollToEnd();
    // A review is practice: the history keeps measuring the whole quiz.
    if (!reviewRun)
        RecordQuizAttempt(currentQuiz.name, currentQuizFile, currentQuiz.correctCount, currentQuiz.incorrectCount);
    RememberMissedQuestions();
    HideAnswerPanels();
    ClearImageArea();
}

// The quiz's missed set becomes the questions this run missed, possibly none. The next review asks them
// even when the set could not be stored.
void TmainForm::RememberMissedQuestions()
{
    const std::vector<std::string_view> lines = MissedQuestionLines(currentQuiz, std::move(missedInRun));
    missedInRun.clear();
    StoreMissedSet(MissedQuestionsPath(), MissedSetName(), lines);
    SetReviewQuestions(QuestionsWithLines(currentQuiz, reviewRun ? wholeQuestions : currentQuiz.questions, lines));
}

void TmainForm::AskQuestionsUntilCorrect1Click()
{
    reaskUntilCorrect = !reaskUntilCorrect;
    AskQuestionsUntilCorrect1->setChecked(reaskUntilCorrect);
}

// ---- Picture area -------------------------------------------------------------------------------------
// Decoding is LoadImage's and drawing (scaling, the invalid-picture label) is PictureFrame's; the window
// forwards to its frame.

void TmainForm::ClearImageArea() { pictureFrame->ClearImageArea(); }

void TmainForm::DrawImageToWindow() { pictureFrame->DrawImageToWindow(); }

void TmainForm::pbImagePaint(QPainter& painter) { pictureFrame->paint(painter); }

void TmainForm::LoadQuestionPicture(const std::string& pictureName) { pictureFrame->LoadPicture(pictureName); }

// ---- Commands of other windows ------------------------------------------------------------------------

void TmainForm::Performance1Click() { performanceForm->ShowModal(); }

void TmainForm::CheckFileExtensions1Click() { tmrExtensionCheck->start(); }

void TmainForm::Manual1Click() { OpenManual(this); }

void TmainForm::About1Click() { aboutForm->exec(); }

void TmainForm::tmrExtensionCheckTimer()
{
    if (!frmExtensionCheck)
        return; // not made yet: the next tick tries again
    tmrExtensionCheck->stop();
    WriteSettingsOrReport(this, [this] { RunExtensionCheck(*frmExtensionCheck); });
}

void TmainForm::Exit1Click() { close(); }
