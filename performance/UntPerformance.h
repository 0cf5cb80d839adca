// The performance window: the quizzes of performance.dat, the statistics of the selected one, a graph
// of its attempts ten at a time and the details of one selected attempt. Created once, shown modally
// with ShowModal, which rereads the file every time; reading, grouping, statistics and the graph's
// geometry live in performance/core, this class only shows them and forwards the user's input.
#pragma once

#include "performance/core/PerformanceGraph.h"
#include "performance/core/PerformanceStats.h"

#include <QDialog>
#include <array>
#include <vector>

class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class QScrollBar;
class TPaintBox;

class TperformanceForm : public QDialog {
    Q_OBJECT
public:
    explicit TperformanceForm(QWidget* parent = nullptr);

    // Shows the window modally (from the main window's "Performance..." command); returns when closed.
    int ShowModal();

    void LoadPerformance();
    void RefreshQuizList();
    void SelectQuiz();
    void CalcStats();
    void RefreshGraph();
    int32_t GetDotIndex(int32_t x, int32_t y) const;

    const std::vector<quizHistory>& Quizzes() const { return quizzes; }
    int32_t QuizCount() const { return quizCount; }
    int32_t SelectedAttempt() const { return selectedAttempt; }
    const std::vector<GraphPoint>& Dots() const { return dots; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

public slots:
    void done(int result) override;

private slots:
    void btnResetClick();
    void lbQuizzesClick();
    void sbGraphScroll();
    void pbGraphPaint(QPainter& painter);
    void pbGraphMouseMove(int x, int y);
    void pbGraphMouseUp(Qt::MouseButton button, int x, int y);

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void createControls();
    const quizHistory* selectedQuiz() const;
    void selectAttempt(int32_t index);
    bool graphKeyPressed(int key);
    void tellHistoryCannotBeShown(HistoryReadState state);

    std::vector<quizHistory> quizzes;
    int32_t quizCount = 0;
    int32_t selectedAttempt = 0;
    std::vector<GraphPoint> dots;
    GraphPicture graph;       // what the latest RefreshGraph laid out, painted by pbGraphPaint
    bool layoutPending = false; // the saved layout is restored on the first activation of each showing

    QListWidget* lbQuizzes = nullptr;
    QPushButton* btnReset = nullptr;
    TPaintBox* pbGraph = nullptr;
    QScrollBar* sbGraph = nullptr;
    std::array<QLabel*, performanceLabelCount> labels{};
};
