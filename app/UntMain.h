// The main window: menus, the question transcript, the six answer panels, the picture frame and the
// status bar. It owns the loaded quiz for as long as it is loaded; choosing, shuffling, substituting and
// scoring are done by the quiz core (app/core), and this class shows their results and forwards input.
// The transcript's lines are written by Transcript and the picture is drawn by PictureFrame, each owned
// here. Every message box goes through platform/qt/MessageBox.h.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/core/QuizRecords.h"
#include "app/core/RandomSource.h"
#include "framework/fwkText.h"
#include "framework/qt/ProgramTitle.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QStatusBar;
class QTextEdit;
class QTimer;
class TAnswerPanel;
class TPaintBox;
class TaboutForm;
class TfrmExtensionCheck;
class TperformanceForm;
class PictureFrame;
class PictureLinks;
class Transcript;

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainForm(QWidget* parent = nullptr);
    ~TmainForm() override;

    // The controls and menu items keep the names of the window's design (also their object names): the
    // tests and the history menu find them by these names.
    // The client area between menu bar and status bar; its resize lays out the controls on it.
    QFrame* pnlResize = nullptr;
    // Under every other control of the client area; paints the picture inside bvlImage.
    TPaintBox* pbImage = nullptr;
    // The transcript: the questions asked, the results, the final score.
    QTextEdit* edtQuestions = nullptr;
    // The sunken frame right of the transcript that holds the picture; hidden while the quiz has none.
    QFrame* bvlImage = nullptr;
    // Inside the frame: names a picture that could not be shown.
    QLabel* lblInvalidImage = nullptr;
    // The raised panel under the transcript that holds the answer panels.
    QFrame* pnlAnswers = nullptr;
    std::array<TAnswerPanel*, 6> pnlAnswer{}; // pnlAnswer1 to pnlAnswer6 (panels A to F)
    QStatusBar* StatusBar1 = nullptr;
    // StatusBar1Panel1 to StatusBar1Panel4: the question, correct and incorrect counts, and the score.
    std::array<QLabel*, 4> statusPanels{};
    // Runs the file-extension check on its first tick, so that the window is up before the check asks.
    QTimer* tmrExtensionCheck = nullptr;

    // The File menu, top to bottom.
    QAction* OpenQuiz1 = nullptr; // Open Quiz... (Ctrl+O)
    // Review Missed Questions (Ctrl+R); enabled while the quiz has missed questions to ask again.
    QAction* ReviewMissedQuestions1 = nullptr;
    QAction* Performance1 = nullptr; // Performance...: shows the performance window
    QAction* N1 = nullptr; // separator between Performance... and Ask Questions Until Correct
    QAction* AskQuestionsUntilCorrect1 = nullptr; // checked while reaskUntilCorrect is on
    QAction* N2 = nullptr; // separator between Ask Questions Until Correct and Check File Extensions
    QAction* CheckFileExtensions1 = nullptr; // Check File Extensions: starts tmrExtensionCheck
    QAction* FileHistoryDash = nullptr; // separator above the recent quizzes, shown only while there are any
    std::array<QAction*, 4> FileHistory{}; // FileHistory1 to FileHistory4: the recent quizzes, latest first
    QAction* EndDash = nullptr; // separator between the recent quizzes and Exit
    QAction* Exit1 = nullptr; // Exit (Ctrl+Q): closes the window, asking first while a quiz runs
    // The Help menu.
    QAction* Manual1 = nullptr; // Manual... (F1)
    QAction* About1 = nullptr; // About...: shows the About box

    // The other windows, made once after the main window and shown modally from its menus.
    TaboutForm* aboutForm = nullptr;
    TperformanceForm* performanceForm = nullptr;
    TfrmExtensionCheck* frmExtensionCheck = nullptr;

    std::string appFolder;
    quiz currentQuiz;
    std::string currentQuizFile; // path the quiz was loaded from
    int32_t currentQuestion = 0; // question shown last (1-based, file order), 0 when none
    bool reaskUntilCorrect = true;
    bool reviewRun = false; // the run is over the missed questions only, and is not recorded
    bool firstActivate = true;

    void LoadQuizFile(const std::string& fileName);
    void AskQuestion();
    void UpdateStatusBar();
    void SetQuestionAreaSizes();
    bool QuizRunInProgress() const;

    // Picture area: these forward to pictureFrame, which loads the picture and draws it.
    void ClearImageArea();
    void DrawImageToWindow();
    void LoadQuestionPicture(const std::string& pictureName);

    // Tests script the draws; the program seeds its own generator from the clock.
    void SetRandomSource(std::unique_ptr<RandomSource> source);

public slots:
    void OpenQuiz1Click();
    void ReviewMissedQuestions1Click();
    void Performance1Click();
    void AskQuestionsUntilCorrect1Click();
    void CheckFileExtensions1Click();
    void FileHistoryClick();
    void Exit1Click();
    void Manual1Click();
    void About1Click();
    void tmrExtensionCheckTimer();
    // Press and release on any of the six answer panels; a release inside the panel answers with it.
    void answerPanelMouseDown(TAnswerPanel* panel);
    void answerPanelMouseUp(TAnswerPanel* panel, Qt::MouseButton button, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void FormCreate();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void FormResize();
    void LayoutAnchoredControls();
    // The window needs no paint handler of its own: pbImage lies under every other control, so any
    // repaint of the window repaints it, and this hands the paint to pictureFrame.
    void pbImagePaint(QPainter& painter);

    void AnswerWith(TAnswerPanel* panel);
    void AnswerByKey(int position);
    void CompleteQuiz();
    void RememberMissedQuestions();
    void SetReviewQuestions(std::vector<int32_t> numbers);
    std::string MissedSetName() const;
    void HideAnswerPanels();
    void ShowAnswerPanel(int position, const std::string& displayText, ByteReading reading, int32_t tag, int32_t top,
                         int32_t height);

    void CreateOtherWindows();

    std::unique_ptr<Transcript> transcript;
    std::unique_ptr<PictureFrame> pictureFrame;
    std::unique_ptr<PictureLinks> pictureLinks;
    std::unique_ptr<RandomSource> random;
    std::vector<int32_t> missedInRun;     // questions of the run answered wrongly, once per wrong answer
    std::vector<int32_t> reviewQuestions; // what a review asks, numbered in the whole quiz
    std::vector<question> wholeQuestions; // the whole quiz's records while a review runs over some of them
    std::string commandLineQuiz;
    QFileDialog* OpenDialog1 = nullptr; // the Open Quiz dialog, made on first use
};
